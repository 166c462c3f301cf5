#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace Feedback {

// "mailto:" + address + "?subject=" + the percent-encoded subject; none when that does not
// parse as a link.
[[nodiscard]] std::optional<QUrl> mailLink(const QString &address);

// Opens the feedback mail to the given address; a link that does not parse does nothing.
void send(const QString &address);

} // namespace Feedback
