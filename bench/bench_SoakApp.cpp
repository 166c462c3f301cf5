// The application as its users start it, in a process of its own so that the soak driver can
// measure it alone. Two bench-only additions: the lyrics come from the address given as the
// first argument, and each new line the pill paints is printed as "<microseconds of the
// monotonic clock> <text>". The end of standard input quits.
#include "nowplaying/Lyrics.h"
#include "overlay/NotchRootView.h"
#include "overlay/NotchWindow.h"
#include "overlay/QuillhavenApp.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

class LineReporter final : public QObject
{
public:
    explicit LineReporter(const NotchRootView *view)
        : m_view(view)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_view->currentLineText() != m_printed) {
            m_printed = m_view->currentLineText();
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("%lld %s\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(now).count()),
                m_printed.toUtf8().constData());
            std::fflush(stdout);
        }
        return false;
    }

private:
    const NotchRootView *m_view;
    QString m_printed;
};

// Runs once the application's own launch has made the overlay.
void watchPill()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<NotchWindow *>(widget)) {
            window->rootView().installEventFilter(new LineReporter(&window->rootView()));
            return;
        }
    }
    QTimer::singleShot(0, qApp, &watchPill);
}

void onApplicationCreated()
{
    QTimer::singleShot(0, qApp, &watchPill);
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(input, &QSocketNotifier::activated, qApp, [input] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input->setEnabled(false);
            QCoreApplication::quit();
        }
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(onApplicationCreated)

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_SoakApp <lyrics base address>\n");
        return 2;
    }
    LrclibAPI::setBaseAddressForTesting(QUrl(QString::fromLocal8Bit(argv[1])));
    return QuillhavenApp::main(argc, argv);
}
