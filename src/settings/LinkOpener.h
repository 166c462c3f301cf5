#pragma once

#include <QUrl>

#include <functional>

// Hands a link (web page, mail, download) to the desktop to open, through one replaceable seam.
namespace LinkOpener {

void open(const QUrl &url);

// Tests receive the links here instead of the desktop; an empty handler restores the desktop.
using Handler = std::function<void(const QUrl &url)>;
void setHandler(Handler handler);

} // namespace LinkOpener
