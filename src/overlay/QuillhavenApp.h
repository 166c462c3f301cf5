#pragma once

#include "overlay/AppDelegate.h"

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
    // returns 0 at once, showing nothing, when another copy already runs in this session.
    static int main(int argc, char *argv[]);

private:
    AppDelegate m_appDelegate;
};
