#pragma once

#include <QUrl>

#include <functional>

// Hands links (web pages, mail) to the desktop to open. The one seam in front of
// QDesktopServices, so tests can see what would have been opened.
namespace LinkOpener {

void open(const QUrl &url);

using Handler = std::function<void(const QUrl &url)>;
// An empty handler restores the desktop's.
void setHandler(Handler handler);

} // namespace LinkOpener
