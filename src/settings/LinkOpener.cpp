/*
 * Gives each link to the handler if one is set, and to QDesktopServices otherwise, never to both.
 */
#include "settings/LinkOpener.h"

#include <QDesktopServices>

namespace LinkOpener {

namespace {

Handler &handler()
{
    static Handler h;
    return h;
}

} // namespace

void open(const QUrl &url)
{
    if (handler()) {
        handler()(url);
        return;
    }
    QDesktopServices::openUrl(url);
}

void setHandler(Handler newHandler)
{
    handler() = std::move(newHandler);
}

} // namespace LinkOpener
