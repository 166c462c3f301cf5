#include "overlay/QuillhavenApp.h"

#include "settings/AppIcon.h"

#include <QApplication>
#include <QTimer>

using namespace Qt::StringLiterals;

QuillhavenApp::QuillhavenApp() = default;

QuillhavenApp::~QuillhavenApp() = default;

int QuillhavenApp::main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(u"Quillhaven"_s);
    QApplication::setApplicationVersion(QStringLiteral(QUILLHAVEN_VERSION));
    QApplication::setWindowIcon(AppIcon::icon());
    QuillhavenApp app;
    // Launching has finished once the event loop runs.
    QTimer::singleShot(0, &app.appDelegate(), &AppDelegate::applicationDidFinishLaunching);
    return QApplication::exec();
}
