#pragma once

#include "nowplaying/Lyrics.h"
#include "overlay/AppDelegate.h"

#include <QUrl>

// The application: its delegate, and the run from the process entry until the user quits. It
// has no main window; besides the overlay, its one window is the Settings window, opened on
// request.
class QuillhavenApp final
{
    Q_DISABLE_COPY_MOVE(QuillhavenApp)

public:
    QuillhavenApp();
    ~QuillhavenApp();

    [[nodiscard]] AppDelegate &appDelegate() { return m_appDelegate; }

    // Creates the application object and this structure, and runs until the application quits;
    // returns 0 at once, showing nothing, when another copy already runs in this session. The
    // lyrics come from `lyricsBaseAddress`; the soak points it at a loopback server.
    static int main(int argc, char *argv[],
        const QUrl &lyricsBaseAddress = QUrl(LrclibAPI::defaultBaseAddress.toString()));

private:
    AppDelegate m_appDelegate;
};
