// After any sequence of frames the overlay window holds what a full paint of its last frame
// draws. The real window on a private X server with a compositing manager goes through a table
// of sequences; at rest and at a few frames of every animation its pixels, read back from the
// server, are compared with the same frame painted whole once more into a transparent image.
#include "nowplaying/Lyrics.h"
#include "nowplaying/NowPlaying.h"
#include "overlay/HoverMonitor.h"
#include "overlay/NotchRootView.h"
#include "overlay/NotchWindow.h"
#include "overlay/PillGlyphs.h"
#include "platform/CompositorWatch.h"
#include "platform/X11Window.h"
#include "support/FakePlayerProcess.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestImages.h"
#include "support/X11TestClient.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int patience = 20000;
constexpr qint64 frameNs = 16'666'667;

// Ten seconds apart; the position sits one second into a line.
const QStringList lines {
    u"Under the streetlights we were young"_s,
    u"And every single promise that we made beneath the summer rain was never meant to last"_s,
    u"Short one"_s,
    u"Oh the highway goes on and on through the night, past the diner, the motel and the "
    "lights of the town we left behind us, and we never looked back, never, not once, "
    "not even when the sun came up over the hills and the radio played our song again"_s,
    u"Hold on"_s,
    // Laid out and drawn only as far as a window shows it.
    u"la "_s.repeated(33'333) + u"la"_s,
};

QByteArray syncedLyrics()
{
    QString lrc;
    for (qsizetype i = 0; i < lines.size(); ++i)
        lrc += u"[00:%1.00]"_s.arg(i * 10, 2, 10, QChar(u'0')) + lines.at(i) + u"\\n"_s;
    return "{\"syncedLyrics\":\"" + lrc.toUtf8() + "\"}";
}

// The pill's objects, with a wall clock that stands still: the position moves only when the
// player says so.
struct Sources {
    NowPlaying nowPlaying { [] { return std::chrono::system_clock::time_point(); } };
    LyricsStore lyrics;
    HoverMonitor hover;

    PillSources sources() { return { nowPlaying, lyrics, hover }; }
};

// What the X server holds for the window: its own 32-bit pixels, as the compositing manager
// reads them. Asked on the application's own connection, after everything it sent before.
QImage windowPixels(const QWidget &window)
{
    xcb_connection_t *connection = Platform::qtConnection();
    if (connection == nullptr)
        return {};
    const QSize size = window.size() * window.devicePixelRatio();
    xcb_get_image_reply_t *reply = xcb_get_image_reply(connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_drawable_t(window.winId()), 0, 0,
            uint16_t(size.width()), uint16_t(size.height()), ~0u),
        nullptr);
    if (reply == nullptr)
        return {};
    QImage image;
    if (reply->depth == 32) {
        // 32 bits a pixel, blue first: premultiplied ARGB as the backing store wrote it.
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        const uint8_t *data = xcb_get_image_data(reply);
        const int stride = size.width() * 4;
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(image.scanLine(y), data + y * stride, size_t(stride));
    }
    std::free(reply);
    return image;
}

// The window's last frame painted whole over transparent pixels, into an image of its own. By the
// view's own painter, with the line images it keeps: later in a run Qt may draw the same text a
// few levels differently (its glyph caches change with what it drew), so line images made
// afresh could differ from the kept ones without any fault of the repaint.
QImage fullPaint(NotchWindow &window)
{
    NotchRootView &view = window.rootView();
    const qreal dpr = window.devicePixelRatio();
    QImage image(window.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(view.mapTo(&window, QPoint(0, 0)));
    view.paintFrame(painter);
    return image;
}

struct Difference {
    int pixels = 0;
    int worst = 0;
    QRect area;
};

// Pixels whose channels differ by more than one level.
Difference difference(const QImage &a, const QImage &b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        const auto *rowA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rowB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (rowA[x] == rowB[x])
                continue;
            const int most = std::max({ std::abs(qRed(rowA[x]) - qRed(rowB[x])),
                std::abs(qGreen(rowA[x]) - qGreen(rowB[x])),
                std::abs(qBlue(rowA[x]) - qBlue(rowB[x])),
                std::abs(qAlpha(rowA[x]) - qAlpha(rowB[x])) });
            if (most > 1) {
                ++d.pixels;
                d.worst = std::max(d.worst, most);
                d.area |= QRect(x, y, 1, 1);
            }
        }
    }
    return d;
}

// A shadow cast by one outline rises from either end to the middle and falls again in every row;
// where pieces of it meet badly a row dips or bumps. The first row and column that do, if any.
std::optional<QPoint> shadowSeam(const QImage &image, int firstRow, int lastRow)
{
    for (int y = std::max(0, firstRow); y <= std::min(lastRow, image.height() - 1); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int peak = 0;
        for (int x = 1; x < image.width(); ++x)
            if (qAlpha(row[x]) > qAlpha(row[peak]))
                peak = x;
        for (int x = 0; x + 1 < image.width(); ++x) {
            const int step = qAlpha(row[x + 1]) - qAlpha(row[x]);
            if ((x < peak && step < -1) || (x >= peak && step > 1))
                return QPoint(x + 1, y);
        }
    }
    return std::nullopt;
}

// Counts the events of one type that an object receives.
class EventCounter final : public QObject
{
public:
    explicit EventCounter(QEvent::Type type)
        : m_type(type)
    {
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == m_type ? 1 : 0;
        return false;
    }

private:
    QEvent::Type m_type;
};

enum class Act {
    Settle, // frames until the pill rests, compared on the way and at the end
    Frames, // a few frames, compared after the last
    Hover, // the pointer onto the pill's line, and away again
    Unhover,
    TapCover, // a tap on the compact cover, on the large cover, on the grabber
    TapArt,
    TapGrabber,
    Line, // the player moves to line `arg`
    Play,
    Pause,
    GlyphStep, // the glyph's highlight takes a step while nothing else moves
    NewTrack, // another track with another cover, which arrives while time stands still
    HideShow, // the window hidden and shown again
    Expose, // the server says the window came into view: Qt answers from its backing store
};

struct Step {
    Act act;
    int arg = 0;
};

using Steps = QList<Step>;

} // namespace

Q_DECLARE_METATYPE(Steps)

class tst_PaintInvariant final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void windowHoldsAFullPaint_data();
    void windowHoldsAFullPaint();
    void framesGoStraightToTheWindow();

private:
    [[nodiscard]] bool player(const QString &command) { return m_player->command(command) == "ok"; }
    [[nodiscard]] NotchRootView &view() const { return m_window->rootView(); }
    // A point of the pill, on the X server's screen.
    [[nodiscard]] QPoint onScreen(QPointF pillPoint) const;
    [[nodiscard]] QPoint inView(QPointF pillPoint) const;
    void movePointer(QPoint screenPoint);

    // One frame of the window's own clock: its driver ticks once with it, and what was deferred
    // to that time runs.
    bool stepFrame();
    bool settle();
    bool waitForGlyphStep();
    bool tap(QPointF pillPoint);
    // The window's pending updates painted and sent, then its pixels against a full paint.
    void compare(const QString &when);

    LoopbackHttpServer m_server;
    std::unique_ptr<FakePlayerProcess> m_player;
    X11TestClient m_client;
    std::unique_ptr<Sources> m_sources;
    std::unique_ptr<NotchWindow> m_window;
    qint64 m_frameClock = 1'000'000'000;
    qint64 m_glyphClock = 0;
    int m_frames = 0;
    int m_paints = 0;
    int m_comparisons = 0;
    struct Deferred {
        qint64 due;
        std::function<void()> action;
    };
    QList<Deferred> m_deferred;
};

void tst_PaintInvariant::initTestCase()
{
    QVERIFY(m_client.isValid());
    // A window of the default depth beside a window of 32 bits is what a desktop has.
    Platform::CompositorWatch compositor;
    QTRY_VERIFY_WITH_TIMEOUT(compositor.isActive(), patience);

    QVERIFY(m_server.listen());
    const QByteArray coverA
        = encodedImage(gradientImage({ 64, 64 }, QColor(230, 120, 40), QColor(120, 30, 140)));
    const QByteArray coverB
        = encodedImage(gradientImage({ 64, 64 }, QColor(40, 200, 230), QColor(20, 60, 30)));
    const QByteArray lyrics = syncedLyrics();
    m_server.setHandler([=](const LoopbackHttpServer::Request &request) {
        const QString path = request.url().path();
        if (path == u"/a.png"_s || path == u"/b.png"_s)
            return LoopbackHttpServer::Response { .contentType = "image/png",
                .body = path == u"/a.png"_s ? coverA : coverB };
        return LoopbackHttpServer::Response { .body = lyrics };
    });
    m_player = std::make_unique<FakePlayerProcess>();
    QVERIFY(m_player->start());
}

void tst_PaintInvariant::init()
{
    QVERIFY(player(u"track\ttitle=Night Drive\tartist=The Band\talbum=Roads\tlength=215000\tart="_s
        + m_server.baseUrl().toString() + u"/a.png"_s));
    QVERIFY(player(u"pause"_s));
    QVERIFY(player(u"seek 1"_s));
    // Well away from the pill, so that it starts without the pointer.
    movePointer(QPoint(2, m_client.geometry(m_client.root()).height() - 2));

    m_sources = std::make_unique<Sources>();
    m_sources->lyrics.api().setBaseAddress(m_server.baseUrl());
    m_window = std::make_unique<NotchWindow>(m_sources->sources());
    NotchRootView &v = view();
    v.animationDriver().setClock([this] { return m_frameClock; });
    v.setWaveformClock([this] { return m_glyphClock; });
    v.setDeferral([this](std::chrono::milliseconds delay, std::function<void()> action) {
        m_deferred.append({ m_frameClock + qint64(delay.count()) * 1'000'000, std::move(action) });
    });
    connect(&v, &NotchRootView::painted, this, [this] { ++m_paints; });
    m_frames = 0;
    connect(&v.animationDriver(), &AnimationDriver::frame, this, [this] { ++m_frames; });

    m_window->showAtNotch();
    // Its frames come as soon as the clock has moved; in between they advance by nothing.
    v.animationDriver().setFrameInterval(std::chrono::milliseconds(1));
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), patience));
    QTRY_COMPARE_WITH_TIMEOUT(m_client.boundingShapeExtents(xcb_window_t(m_window->winId())).size(),
        m_window->size() * m_window->devicePixelRatio(), patience);
    QTRY_COMPARE_WITH_TIMEOUT(v.currentLineText(), lines.at(0), patience);
    QTRY_VERIFY_WITH_TIMEOUT(!v.coverImage().isNull(), patience);
    QVERIFY(settle());
    m_comparisons = 0;
}

void tst_PaintInvariant::cleanup()
{
    m_window.reset();
    m_sources.reset();
    m_deferred.clear();
}

QPoint tst_PaintInvariant::inView(QPointF pillPoint) const
{
    return pillToView(view().width(), view().pillFrame().layout).map(pillPoint).toPoint();
}

QPoint tst_PaintInvariant::onScreen(QPointF pillPoint) const
{
    return view().mapToGlobal(inView(pillPoint)) * m_window->devicePixelRatio();
}

void tst_PaintInvariant::movePointer(QPoint screenPoint)
{
    m_client.movePointer(screenPoint);
    m_client.sync();
}

bool tst_PaintInvariant::stepFrame()
{
    const bool ticks = view().animationDriver().isRunning();
    const int before = m_frames;
    m_frameClock += frameNs;
    if (ticks && !QTest::qWaitFor([&] { return m_frames > before; }, patience))
        return false;
    while (!m_deferred.isEmpty() && m_deferred.constFirst().due <= m_frameClock)
        m_deferred.takeFirst().action();
    return true;
}

bool tst_PaintInvariant::settle()
{
    for (int frame = 1; view().isAnimating() || !m_deferred.isEmpty(); ++frame) {
        if (frame > 600 || !stepFrame())
            return false;
        if (frame == 1 || frame == 4 || frame == 12)
            compare(u"frame %1"_s.arg(frame));
        if (QTest::currentTestFailed())
            return true;
    }
    compare(u"at rest"_s);
    return true;
}

bool tst_PaintInvariant::waitForGlyphStep()
{
    m_glyphClock += qint64(PillGlyphs::WaveformEffect::stepSeconds * 1e9);
    const int before = m_paints;
    return QTest::qWaitFor([&] { return m_paints > before; }, patience);
}

bool tst_PaintInvariant::tap(QPointF pillPoint)
{
    QTest::mouseClick(&view(), Qt::LeftButton, {}, inView(pillPoint));
    return true;
}

void tst_PaintInvariant::compare(const QString &when)
{
    if (QTest::currentTestFailed())
        return;
    // What the event loop would do next: paint what the updates marked and send it to the server.
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window.get(), &request);
    const QImage held = windowPixels(*m_window);
    QVERIFY2(!held.isNull(), "the window's pixels, 32 bits deep, read from the X server");
    const QImage painted = fullPaint(*m_window);
    const Difference d = difference(held, painted.convertToFormat(held.format()));
    const QString name = u"paint-invariant-%1-%2"_s
                             .arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'))
                             .arg(++m_comparisons);
    if (d.pixels > 0) {
        saveForPeople(held, name + u"-window.png"_s);
        saveForPeople(painted, name + u"-full-paint.png"_s);
    }
    QVERIFY2(d.pixels == 0,
        qPrintable(
            u"%1: %2 pixels differ by up to %3 levels in %4,%5 %6x%7 (device pixels)"_s.arg(when)
                .arg(d.pixels)
                .arg(d.worst)
                .arg(d.area.x())
                .arg(d.area.y())
                .arg(d.area.width())
                .arg(d.area.height())));

    // At rest with the hover shadow, the rows under the pill hold nothing but the shadow.
    const PillLayout &layout = view().pillFrame().layout;
    if (!view().isAnimating() && layout.shadow == 1) {
        const qreal dpr = m_window->devicePixelRatio();
        const QRectF pill = pillToView(view().width(), layout).mapRect(layout.bounds());
        const int below = int(std::ceil((pill.bottom() + 1) * dpr));
        const std::optional<QPoint> seam
            = shadowSeam(held, below, below + int(PillMetrics::shadowRadius * dpr));
        if (seam)
            saveForPeople(held, name + u"-shadow.png"_s);
        QVERIFY2(!seam,
            qPrintable(u"%1: the shadow has a seam at %2,%3 (device pixels)"_s.arg(when)
                           .arg(seam ? seam->x() : 0)
                           .arg(seam ? seam->y() : 0)));
    }
}

void tst_PaintInvariant::windowHoldsAFullPaint_data()
{
    QTest::addColumn<Steps>("steps");
    using enum Act;
    QTest::newRow("art state open and close")
        << Steps { { TapCover }, { Settle }, { TapArt }, { Settle } };
    QTest::newRow("art state closed by its grabber under the pointer") << Steps { { Hover },
        { Settle }, { TapCover }, { Settle }, { TapGrabber }, { Settle }, { Unhover }, { Settle } };
    QTest::newRow("long line to short")
        << Steps { { Line, 1 }, { Settle }, { Line, 2 }, { Settle } };
    QTest::newRow("line wider than the window to short") << Steps { { Line, 3 }, { Settle },
        { Line, 4 }, { Settle }, { Line, 3 }, { Frames, 6 }, { Line, 0 }, { Settle } };
    QTest::newRow("line of 100,000 characters to short and back")
        << Steps { { Line, 5 }, { Settle }, { Line, 4 }, { Settle }, { Line, 5 }, { Settle } };
    QTest::newRow("hover in and out") << Steps { { Hover }, { Settle }, { Unhover }, { Settle } };
    QTest::newRow("pulse, minimise and restore") << Steps { { Play }, { Settle }, { Pause },
        { Settle }, { Play }, { Frames, 3 }, { Pause }, { Settle }, { Play }, { Settle } };
    QTest::newRow("glyph steps while playing")
        << Steps { { Play }, { Settle }, { GlyphStep }, { GlyphStep }, { GlyphStep }, { Hover },
               { Settle }, { GlyphStep }, { GlyphStep }, { GlyphStep } };
    Steps cycles { { Play }, { Settle } };
    // Round the highlight's cycle and on, where a step sends pixels kept from the round before,
    // then the same after the line changed under it.
    for (int round = 0; round < 2; ++round) {
        for (int step = 0; step < PillGlyphs::WaveformEffect::steps + 2; ++step)
            cycles.append({ GlyphStep });
        if (round == 0)
            cycles += Steps { { Line, 2 }, { Settle } };
    }
    QTest::newRow("glyph steps round the highlight's cycle, before and after a line change")
        << cycles;
    QTest::newRow("glyph steps on a long line") << Steps { { Play }, { Line, 1 }, { Settle },
        { GlyphStep }, { GlyphStep }, { Hover }, { Settle }, { GlyphStep }, { GlyphStep } };
    QTest::newRow("exposed or shown again after frames sent straight to the window")
        << Steps { { Line, 1 }, { Settle }, { Line, 2 }, { Settle }, { Expose }, { HideShow },
               { Line, 0 }, { Frames, 4 }, { Expose }, { HideShow }, { Settle }, { Expose } };
    QTest::newRow("cover arriving mid-animation")
        << Steps { { TapCover }, { Frames, 5 }, { NewTrack }, { Settle }, { TapArt }, { Settle } };
}

void tst_PaintInvariant::windowHoldsAFullPaint()
{
    QFETCH(Steps, steps);
    NotchRootView &v = view();

    for (const Step &step : steps) {
        switch (step.act) {
        case Act::Settle: QVERIFY(settle()); break;
        case Act::Frames:
            for (int i = 0; i < step.arg; ++i)
                QVERIFY(stepFrame());
            compare(u"after %1 frames"_s.arg(step.arg));
            break;
        case Act::Hover:
            // The middle of the line, where no control is.
            movePointer(onScreen(QPointF(v.pillFrame().layout.size.width() / 2, 40)));
            QTRY_VERIFY_WITH_TIMEOUT(v.isHovered(), patience);
            break;
        case Act::Unhover:
            movePointer(QPoint(2, m_client.geometry(m_client.root()).height() - 2));
            QTRY_VERIFY_WITH_TIMEOUT(!v.isHovered(), patience);
            break;
        case Act::TapCover:
            QVERIFY(tap(v.pillLayout().coverAnchor.center()));
            QVERIFY(v.isArtExpanded());
            break;
        case Act::TapArt:
            QVERIFY(tap(v.pillLayout().art.anchor.center()));
            QVERIFY(!v.isArtExpanded());
            break;
        case Act::TapGrabber:
            QVERIFY(tap(v.pillLayout().art.grabber.center()));
            QVERIFY(!v.isArtExpanded());
            break;
        case Act::Line:
            QVERIFY(player(u"seek %1"_s.arg(step.arg * 10 + 1)));
            QTRY_COMPARE_WITH_TIMEOUT(v.currentLineText(), lines.at(step.arg), patience);
            if (step.arg == 1) {
                // Wider than 500 points, and the pill still inside the window.
                QVERIFY(v.pillLayout().line->width() > 500);
                QVERIFY(v.pillLayout().size.width() < v.width());
            }
            break;
        case Act::Play:
        case Act::Pause: {
            const bool play = step.act == Act::Play;
            QVERIFY(player(play ? u"play"_s : u"pause"_s));
            QTRY_COMPARE_WITH_TIMEOUT(v.nowPlaying().isPlaying(), play, patience);
            break;
        }
        case Act::GlyphStep:
            QVERIFY(!v.isAnimating());
            QVERIFY(v.isWaveformAnimating());
            QVERIFY(waitForGlyphStep());
            compare(u"glyph step"_s);
            break;
        case Act::NewTrack: {
            const qint64 coverBefore = v.coverImage().cacheKey();
            QVERIFY(player(
                u"track\ttitle=Coastline\tartist=Other Band\talbum=Tides\tlength=180000\tart="_s
                + m_server.baseUrl().toString() + u"/b.png"_s));
            QTRY_VERIFY_WITH_TIMEOUT(v.coverImage().cacheKey() != coverBefore, patience);
            QTRY_COMPARE_WITH_TIMEOUT(v.currentLineText(), lines.at(0), patience);
            QVERIFY(v.isAnimating());
            compare(u"cover arrived"_s);
            break;
        }
        case Act::HideShow:
            m_window->hide();
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->windowHandle()->isExposed(), patience);
            m_window->showAtNotch();
            QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), patience));
            compare(u"shown again"_s);
            break;
        case Act::Expose: {
            EventCounter exposes(QEvent::Expose);
            m_window->windowHandle()->installEventFilter(&exposes);
            m_client.sendExpose(xcb_window_t(m_window->winId()),
                QRect(QPoint(0, 0), m_window->size() * m_window->devicePixelRatio()));
            QTRY_VERIFY_WITH_TIMEOUT(exposes.count > 0, patience);
            compare(u"exposed"_s);
            break;
        }
        }
        if (QTest::currentTestFailed())
            return;
    }
}

void tst_PaintInvariant::framesGoStraightToTheWindow()
{
    // On a window that takes the frame's pixels as they are, an animation never waits for Qt's
    // backing store.
    EventCounter counter(QEvent::Paint);
    view().installEventFilter(&counter);
    const int paintsBefore = m_paints;
    QVERIFY(player(u"seek 11"_s));
    QTRY_COMPARE_WITH_TIMEOUT(view().currentLineText(), lines.at(1), patience);
    QVERIFY(settle());
    QVERIFY(m_paints - paintsBefore >= 5);
    QCOMPARE(counter.count, 0);
}

QTEST_MAIN(tst_PaintInvariant)
#include "tst_PaintInvariant.moc"
