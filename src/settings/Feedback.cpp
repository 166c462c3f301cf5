/*
 * Builds a mail link from an address and a fixed subject and hands it to LinkOpener, whose
 * handler, if set, gets it.
 */
#include "settings/Feedback.h"

#include "settings/LinkOpener.h"

using namespace Qt::StringLiterals;

namespace Feedback {

std::optional<QUrl> mailLink(const QString &address)
{
    // The blank becomes %20, since strict parsing takes none.
    const QString subject = QString::fromLatin1(QUrl::toPercentEncoding(u"Quillhaven Feedback"_s));
    const QUrl url(u"mailto:"_s + address + u"?subject="_s + subject, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

void send(const QString &address)
{
    if (const std::optional<QUrl> url = mailLink(address))
        LinkOpener::open(*url);
}

} // namespace Feedback
