// The application as its users start it, in a process of its own so that a driver (bench_Soak,
// bench_Desk) can measure it alone. Bench-only additions: the lyrics come from the address given
// as the first argument; each new line the pill paints is printed as "<microseconds of the
// monotonic clock> <text>"; a line "paints" on standard input is answered with "paints <frames>
// <frames of the play-state glyph alone> <device pixels painted>", counted since the start. The
// end of standard input quits.
#include "nowplaying/Lyrics.h"
#include "overlay/NotchRootView.h"
#include "overlay/NotchWindow.h"
#include "overlay/PillPainter.h"
#include "overlay/QuillhavenApp.h"

#include <QApplication>
#include <QPaintEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

struct PaintCounts {
    long long frames = 0;
    long long glyphFrames = 0;
    long long pixels = 0;
} paints;

void printPaints()
{
    std::printf("paints %lld %lld %lld\n", paints.frames, paints.glyphFrames, paints.pixels);
    std::fflush(stdout);
}

class LineReporter final : public QObject
{
public:
    explicit LineReporter(NotchRootView *view)
        : QObject(view)
        , m_view(view)
    {
        connect(view, &NotchRootView::painted, this, &LineReporter::countPaint);
    }

private:
    void countPaint(const QRegion &area)
    {
        ++paints.frames;
        const QRect glyphs
            = PillPainter::waveformBounds(m_view->width(), m_view->pillFrame().layout)
                  .toAlignedRect();
        if (glyphs.contains(area.boundingRect()))
            ++paints.glyphFrames;
        const qreal ratio = m_view->devicePixelRatioF();
        for (const QRect &rect : area)
            paints.pixels += qRound64(rect.width() * ratio) * qRound64(rect.height() * ratio);
        if (m_view->currentLineText() != m_printed) {
            m_printed = m_view->currentLineText();
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf("%lld %s\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(now).count()),
                m_printed.toUtf8().constData());
            std::fflush(stdout);
        }
    }

    const NotchRootView *m_view;
    QString m_printed;
};

// Runs once the application's own launch has made the overlay.
void watchPill()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<NotchWindow *>(widget)) {
            new LineReporter(&window->rootView());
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
        static QByteArray pending;
        char buffer[256];
        const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input->setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, count);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            if (pending.left(end).trimmed() == "paints")
                printPaints();
            pending.remove(0, end + 1);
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
    return QuillhavenApp::main(argc, argv, QUrl(QString::fromLocal8Bit(argv[1])));
}
