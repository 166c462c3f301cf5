/*
 * Checks the look and behaviour shared by the settings controls: the rounded shape, the dimming on
 * hover and the soft button's size, fill and click area. Hover is driven by hand-made enter and
 * leave events, and painting is checked by rendering into an image and reading single pixels with
 * a small tolerance. The last test combines style and highlight, because the dimming has to reach
 * both the fill and the label.
 */
#include "settings/ContinuousRoundedRect.h"
#include "settings/HoverHighlight.h"
#include "settings/SoftButtonStyle.h"

#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_ControlStyles final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void continuousCornersStayInsideTheRect()
    {
        const QRectF rect(10, 20, 120, 40);
        const QPainterPath path = continuousRoundedRect(rect, 8);
        // Equal bounds mean that the path touches all four sides, however much of the corners is
        // cut.
        QCOMPARE(path.boundingRect(), rect);
        QVERIFY(path.contains(rect.center()));
        QVERIFY(path.contains(QPointF(rect.left() + 1, rect.center().y())));
        QVERIFY(path.contains(QPointF(rect.center().x(), rect.top() + 0.5)));
        // The corner itself is cut, further in than a circular corner would cut it.
        QVERIFY(!path.contains(rect.topLeft() + QPointF(0.5, 0.5)));
        QVERIFY(!path.contains(rect.bottomRight() - QPointF(2, 2)));
        // A radius larger than the rectangle allows shrinks the corners, keeping the shape.
        const QRectF small(0, 0, 10, 10);
        // On a side of 10 a corner can take at most 5, so a radius of 40 has to be reduced for the
        // path to stay within the square.
        QCOMPARE(continuousRoundedRect(small, 40).boundingRect(), small);
        QVERIFY(continuousRoundedRect(small, 40).contains(small.center()));
    }

    void hoverDimsAndShowsTheHand()
    {
        QPushButton button(u"Send Feedback"_s);
        HoverHighlight *highlight = nullptr;
        // The function hands back the widget it was given. The highlight becomes a child of the
        // button, which is how it is found here and why it is deleted together with the button.
        QCOMPARE(hoverHighlight(&button), &button);
        highlight = button.findChild<HoverHighlight *>();
        QVERIFY(highlight);
        QVERIFY(!highlight->isHovering());
        QCOMPARE(highlight->opacity(), 1.0);

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&button, &enter);
        QVERIFY(highlight->isHovering());
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
        // The hover flag and the cursor must change at once, whereas the opacity is given time to
        // arrive at its value.
        QTRY_COMPARE(highlight->opacity(), 0.7);

        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        QVERIFY(!highlight->isHovering());
        QCOMPARE(button.cursor().shape(), Qt::ArrowCursor);
        QTRY_COMPARE(highlight->opacity(), 1.0);
    }

    void softButtonMetrics()
    {
        QPushButton button(u"Check update"_s);
        SoftButtonStyle::apply(&button);
        QCOMPARE(button.font().pixelSize(), 14);
        QCOMPARE(button.font().weight(), QFont::DemiBold);
        // Measured only after the style is applied, since the style sets the font. The hint then
        // adds 24 to the width and 16 to the height.
        const QSize label = QFontMetrics(button.font()).size(Qt::TextShowMnemonic, button.text());
        QCOMPARE(button.sizeHint(), label + QSize(24, 16));
    }

    void softButtonFill_data()
    {
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<int>("alpha");
        // 0.09 × 255 = 22.95 gives 23 at rest, and 0.16 × 255 = 40.8 gives 41 when pressed.
        QTest::newRow("at rest") << false << qRound(0.09 * 255);
        QTest::newRow("pressed") << true << qRound(0.16 * 255);
    }

    void softButtonFill()
    {
        QFETCH(bool, pressed);
        QFETCH(int, alpha);
        QPushButton button(u"Try again"_s);
        SoftButtonStyle::apply(&button);
        button.resize(button.sizeHint());
        // Sets the pressed look directly, without a mouse event or a click signal.
        button.setDown(pressed);
        QImage image(button.size(), QImage::Format_ARGB32);
        // The image starts transparent and the window background is left out of the render flags,
        // so the alpha read below comes from the button's own painting.
        image.fill(Qt::transparent);
        button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

        // Inside the fill, away from the label: white at the style's opacity.
        const QColor fill = image.pixelColor(button.width() / 2, 2);
        QVERIFY2(qAbs(fill.alpha() - alpha) <= 2, qPrintable(QString::number(fill.alpha())));
        QCOMPARE(fill.red(), 255);
        // The corner lies outside the rounded fill.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        // The label is white and opaque.
        bool opaqueWhite = false;
        // Glyph edges are blended with the fill, so one fully white pixel on the middle row is
        // enough and the search stops there.
        for (int x = 0; x < image.width() && !opaqueWhite; ++x) {
            const QColor c = image.pixelColor(x, image.height() / 2);
            opaqueWhite = c.alpha() == 255 && c.red() == 255 && c.green() == 255;
        }
        QVERIFY(opaqueWhite);
    }

    void softButtonCornerTakesClicks()
    {
        QPushButton button(u"Download update"_s);
        SoftButtonStyle::apply(&button);
        button.resize(button.sizeHint());
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QSignalSpy clicked(&button, &QPushButton::clicked);
        // The point lies in the corner, where the drawn shape is cut away, so the clickable area
        // must be the whole rectangle.
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(clicked.size(), 1);
    }

    void highlightDimsAWholeSoftButton()
    {
        QWidget form;
        auto *button = new QPushButton(u"Check update"_s, &form);
        SoftButtonStyle::apply(button);
        hoverHighlight(button);
        button->resize(button->sizeHint());
        // The form is exactly as large as the button, so button coordinates can be used directly
        // in the grabbed image.
        form.resize(button->size());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *highlight = button->findChild<HoverHighlight *>();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(button, &enter);
        QTRY_COMPARE(highlight->opacity(), 0.7);

        // Drawn over black, the white fill at 0.09 × 0.7 and the label at 0.7.
        QPalette black = form.palette();
        black.setColor(QPalette::Window, Qt::black);
        form.setPalette(black);
        // Without this the form might not paint its black window colour under the translucent
        // fill.
        form.setAutoFillBackground(true);
        const QImage image = form.grab().toImage();
        const int fill = image.pixelColor(button->width() / 2, 2).red();
        // 0.09 × 0.7 × 255 is about 16. A fill that missed the dimming would be near 23, outside
        // the tolerance of 2.
        QVERIFY2(qAbs(fill - qRound(0.09 * 0.7 * 255)) <= 2, qPrintable(QString::number(fill)));
        int brightest = 0;
        // The brightest pixel stands for the solid part of the label: about 178 when dimmed, 255
        // if the highlight reached only the fill.
        for (int x = 0; x < image.width(); ++x)
            brightest = std::max(brightest, image.pixelColor(x, image.height() / 2).red());
        QVERIFY2(qAbs(brightest - qRound(0.7 * 255)) <= 3, qPrintable(QString::number(brightest)));
    }
};

QTEST_MAIN(tst_ControlStyles)
#include "tst_ControlStyles.moc"
