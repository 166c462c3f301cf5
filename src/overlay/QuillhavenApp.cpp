#include "overlay/QuillhavenApp.h"

#include "platform/SingleInstance.h"
#include "platform/SystemLog.h"
#include "settings/AppIcon.h"

#include <QApplication>
#include <QTimer>

using namespace Qt::StringLiterals;

QuillhavenApp::QuillhavenApp() = default;

QuillhavenApp::~QuillhavenApp() = default;

int QuillhavenApp::main(int argc, char *argv[], const QUrl &lyricsBaseAddress)
{
    // A second copy would put a second pill over the first. Asked before the application object
    // connects to the display, so that a second copy leaves no trace there.
    const Platform::SingleInstance instance;
    if (instance.claim() == Platform::SingleInstance::Claim::AlreadyRunning) {
        Platform::writeSystemLog(u"Quillhaven is already running; this copy ends."_s);
        return 0;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(u"Quillhaven"_s);
    QApplication::setApplicationVersion(QStringLiteral(QUILLHAVEN_VERSION));
    QApplication::setWindowIcon(AppIcon::icon());
    QuillhavenApp app;
    app.appDelegate().setLyricsBaseAddress(lyricsBaseAddress);
    // Launching has finished once the event loop runs.
    QTimer::singleShot(0, &app.appDelegate(), &AppDelegate::applicationDidFinishLaunching);
    return QApplication::exec();
}
