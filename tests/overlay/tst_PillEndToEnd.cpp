// The pill as a user sees it: the fake player on the session bus, lyrics from a loopback
// server, the real overlay window on a private X server.
#include "nowplaying/Lyrics.h"
#include "overlay/HoverMonitor.h"
#include "overlay/NotchRootView.h"
#include "overlay/NotchWindow.h"
#include "overlay/VisibleLine.h"
#include "platform/CompositorWatch.h"
#include "support/LongText.h"
#include "support/OnScreen.h"
#include "support/PillOnScreen.h"
#include "support/TestImages.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int patience = 20000;
const QColor desktopColour(200, 210, 225);

int lightPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += qGray(image.pixel(x, y)) > 160;
    return count;
}

QImage screenshot(const QString &name)
{
    return grabScreen(u"pill-screen-"_s + name + u".png"_s);
}

// The compact line's font, as the root view sets it.
QFont lineFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

class tst_PillEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsThePlayer()
    {
        // The lyrics and the cover from one loopback server.
        PillOnScreen pill;
        QVERIFY(pill.server.listen());
        const QByteArray png
            = encodedImage(gradientImage({ 64, 64 }, QColor(230, 120, 40), QColor(120, 30, 140)));
        pill.server.setHandler([png](const LoopbackHttpServer::Request &request) {
            if (request.url().path() == u"/cover.png"_s) {
                return LoopbackHttpServer::Response { .contentType = "image/png", .body = png };
            }
            return LoopbackHttpServer::Response { .body
                = "{\"syncedLyrics\":\"[00:01.00]Hold the line\\n"
                  "[00:30.00]Love *isn't* [always] on time\"}" };
        });

        QVERIFY(pill.play(u"Night Drive"_s, u"/cover.png"_s));
        FakePlayerProcess &player = pill.player;

        // A light desktop behind, so the pill's outline shows against something.
        QVERIFY(pill.showDesktop(desktopColour));
        NotchWindow &window = pill.showWindow();
        NotchRootView &view = window.rootView();
        QTRY_COMPARE_WITH_TIMEOUT(view.currentLineText(), u"Hold the line"_s, patience);
        QTRY_VERIFY_WITH_TIMEOUT(!view.coverImage().isNull(), patience);
        QVERIFY(!view.isMinimized());
        QTRY_VERIFY_WITH_TIMEOUT(!view.isAnimating(), patience);
        QVERIFY(window.ignoresMouseEvents());

        // Top centre of the 1280-pixel screen: the black body with the line on it.
        const QImage playing = screenshot(u"playing"_s);
        QCOMPARE(playing.pixel(640, 12), qRgb(0, 0, 0));
        QCOMPARE(playing.pixel(640 - 134, 20), desktopColour.rgb()); // beside the flares
        QCOMPARE(playing.pixel(640, 70), desktopColour.rgb()); // below the pill
        QVERIFY(lightPixels(playing, QRect(540, 30, 200, 20)) > 20);

        // A pause with the pointer away minimises the pill; playing restores it.
        QCOMPARE(player.command(u"pause"_s), "ok");
        QTRY_VERIFY_WITH_TIMEOUT(view.isMinimized(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isAnimating(), patience);
        QCOMPARE(view.pillLayout().size, QSizeF(272, 33));
        const QImage minimised = screenshot(u"minimised"_s);
        QCOMPARE(minimised.pixel(640, 28), qRgb(0, 0, 0));
        QCOMPARE(lightPixels(minimised, QRect(540, 10, 200, 22)), 0);
        QCOMPARE(minimised.pixel(640, 36), desktopColour.rgb());

        QCOMPARE(player.command(u"seek 31"_s), "ok");
        QCOMPARE(player.command(u"play"_s), "ok");
        QTRY_VERIFY_WITH_TIMEOUT(!view.isMinimized(), patience);
        QTRY_COMPARE_WITH_TIMEOUT(
            view.currentLineText(), u"Love *isn't* [always] on time"_s, patience);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isAnimating(), patience);
        screenshot(u"second-line"_s);

        // The player quits while playing: no track, no lyrics, and the pill minimises.
        QCOMPARE(player.command(u"quit"_s), "ok");
        QTRY_COMPARE_WITH_TIMEOUT(view.currentLineText(), u"No music playing"_s, patience);
        QTRY_VERIFY_WITH_TIMEOUT(view.isMinimized(), patience);
        QCOMPARE(view.lyrics().state().kind(), LyricsStore::State::Kind::Idle);
    }

    void growsUnderThePointerAndTakesTheClick()
    {
        if (composited()) {
            Platform::CompositorWatch compositor;
            QTRY_VERIFY_WITH_TIMEOUT(compositor.isActive(), patience);
        }
        PillOnScreen pill;
        QVERIFY(pill.showDesktop(desktopColour));
        NotchWindow &window = pill.showWindow();
        NotchRootView &view = window.rootView();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isAnimating(), patience);
        QCOMPARE(view.currentLineText(), u"No music playing"_s);

        // From the middle of the screen up onto the pill.
        pill.hand.warpPointer(QPoint(640, 400));
        pill.hand.movePointerBy(QPoint(0, -380));
        QTRY_VERIFY_WITH_TIMEOUT(view.isHovered(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(!window.ignoresMouseEvents(), patience);
        QCOMPARE(view.pillLayout().scale, 1.03);
        QVERIFY(view.pillLayout().grabber);
        // The pointer monitor's zone follows the laid-out size, not the drawn one.
        QCOMPARE(view.hoverMonitor().currentSize(), view.pillLayout().size);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isAnimating(), patience);
        const QImage hovered = screenshot(name(u"hovered"_s));
        const int bottom = int(view.pillLayout().size.height() * 1.03);
        QCOMPARE(hovered.pixel(640, bottom - 3), qRgb(0, 0, 0));
        if (composited()) {
            // The shadow darkens the desktop under the pill.
            QVERIFY(qGray(hovered.pixel(640, bottom + 8)) < qGray(desktopColour.rgb()) - 10);
        } else {
            QCOMPARE(hovered.pixel(640, bottom + 8), desktopColour.rgb());
        }

        // A click on the content minimises the pill; the pointer stays, so does the grabber.
        pill.click();
        QTRY_VERIFY_WITH_TIMEOUT(view.isMinimized(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isAnimating(), patience);
        QCOMPARE(view.pillLayout().size, QSizeF(272, 48));
        screenshot(name(u"hovered-minimised"_s));

        // Leaving shrinks it back to the plain minimised pill and lets clicks through again.
        pill.hand.movePointerBy(QPoint(0, 300));
        QTRY_VERIFY_WITH_TIMEOUT(!view.isHovered(), patience);
        QTRY_VERIFY_WITH_TIMEOUT(window.ignoresMouseEvents(), patience);
        QCOMPARE(view.pillLayout().size, QSizeF(272, 33));
        QVERIFY(view.isMinimized());
    }

    // A lyric line or a title far wider than the window: the pill is a band as wide as the window
    // allows, the window shows the line as if all of it were drawn, and its shape stays within
    // the window (X's 16-bit rectangles once wrapped past some 12,000 characters).
    void longLinesAndTitles_data()
    {
        QTest::addColumn<bool>("asTitle");
        QTest::addColumn<int>("length");
        for (const int length : { 20'000, 100'000, 1'000'000 }) {
            const QByteArray characters = QByteArray::number(length) + " characters";
            QTest::newRow("lyric line of " + characters) << false << length;
            QTest::newRow("title of " + characters + ", no lyrics") << true << length;
        }
    }
    void longLinesAndTitles()
    {
        QFETCH(bool, asTitle);
        QFETCH(int, length);
        const QString text = longText(length);
        PillOnScreen pill;
        QVERIFY(pill.server.listen());
        const QByteArray lyrics
            = "{\"syncedLyrics\":\"[00:01.00]" + text.toUtf8() + "\\n[00:30.00]Hold the line\"}";
        pill.server.setHandler([&](const LoopbackHttpServer::Request &) {
            return asTitle ? LoopbackHttpServer::Response { .status = 404, .body = "{}" }
                           : LoopbackHttpServer::Response { .body = lyrics };
        });
        QVERIFY(pill.play(asTitle ? text : u"Night Drive"_s));
        FakePlayerProcess &player = pill.player;

        QVERIFY(pill.showDesktop(desktopColour));
        NotchWindow &window = pill.showWindow();
        NotchRootView &view = window.rootView();
        // Sizes first: a failure should not print a million characters.
        QTRY_COMPARE_WITH_TIMEOUT(view.currentLineText().size(), text.size(), patience);
        QVERIFY(view.currentLineText() == text);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isAnimating(), patience);

        const PillLayout &layout = view.pillLayout();
        QVERIFY(layout.line);
        QCOMPARE(layout.line->width(), VisibleLine::maxWidth);
        QCOMPARE(layout.size.width(), VisibleLine::maxWidth + 40);

        // The line's rows as the view paints them, against the line's first few thousand
        // characters (far past the window) drawn on the pill's black.
        const qreal dpr = view.devicePixelRatioF();
        const QRect rows = pillToView(view.width(), layout)
                               .mapRect(*layout.line)
                               .toAlignedRect()
                               .adjusted(0, -2, 0, 2)
                               .intersected(view.rect());
        QImage painted = view.grab(rows).toImage().convertToFormat(QImage::Format_RGB32);
        QImage expected(rows.size() * dpr, QImage::Format_RGB32);
        expected.setDevicePixelRatio(dpr);
        expected.fill(Qt::black);
        {
            QPainter p(&expected);
            p.translate(-rows.topLeft());
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(pillToView(view.width(), layout), true);
            p.setFont(lineFont());
            p.setPen(QColor::fromRgbF(0.96f, 0.96f, 0.96f));
            p.drawText(*layout.line,
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                text.first(4000));
        }
        QCOMPARE(painted.size(), expected.size());
        int largest = 0;
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x) {
                largest = std::max(
                    largest, std::abs(qGray(painted.pixel(x, y)) - qGray(expected.pixel(x, y))));
            }
        }
        QVERIFY2(largest <= 1, qPrintable(u"differs by %1"_s.arg(largest)));

        // On the screen the pill fills the window's width and stops at its edges.
        const QImage shown = screenshot(name(u"long-line"_s));
        const int middle = int(layout.line->center().y());
        const QRect frame = window.geometry();
        QVERIFY(lightPixels(shown, QRect(frame.left(), middle - 8, 40, 16)) > 10);
        QVERIFY(lightPixels(shown, QRect(frame.right() - 40, middle - 8, 40, 16)) > 10);
        // Between the top row and the line, the body alone.
        const int body = int(layout.line->top()) - 4;
        for (const int x : { frame.left(), frame.right() })
            QCOMPARE(shown.pixel(x, body), qRgb(0, 0, 0));
        QCOMPARE(shown.pixel(frame.left() - 1, body), desktopColour.rgb());
        QCOMPARE(shown.pixel(frame.right() + 1, body), desktopColour.rgb());

        // A short line after it is laid out exactly as wide as it is.
        if (asTitle) {
            QCOMPARE(
                player.command(
                    u"track\ttitle=Night Drive\tartist=The Band\talbum=Roads\tlength=215000"_s),
                "ok");
        } else {
            QCOMPARE(player.command(u"seek 31"_s), "ok");
        }
        const QString after = asTitle ? u"Night Drive"_s : u"Hold the line"_s;
        QTRY_COMPARE_WITH_TIMEOUT(view.currentLineText(), after, patience);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isAnimating(), patience);
        QCOMPARE(
            view.pillLayout().line->width(), QFontMetricsF(lineFont()).horizontalAdvance(after));
        QCOMPARE(view.pillLayout().size.width(), 272.0);
    }

private:
    static bool composited() { return qEnvironmentVariableIsSet("QUILLHAVEN_COMPOSITED"); }
    static QString name(const QString &base)
    {
        return composited() ? base + u"-composited"_s : base;
    }
};

QTEST_MAIN(tst_PillEndToEnd)
#include "tst_PillEndToEnd.moc"
