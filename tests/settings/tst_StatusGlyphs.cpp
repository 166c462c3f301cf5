/*
 * Paints the status glyphs, the spinner and the application icon into images and probes single
 * pixels at points chosen to tell the shapes apart. Opaque pixels show where colour must be, and
 * fully transparent ones show where a mark is cut out or the shape has ended. Each image is also
 * saved for people before it is probed, so a picture exists even when a pixel check fails.
 */
#include "settings/AppIcon.h"
#include "settings/StatusGlyphs.h"
#include "support/TestImages.h"

#include <QPainter>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_StatusGlyphs final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each onMark is a point that the glyph's mark covers, so it must come out transparent.
    // Changing the drawing of a mark may mean moving its point.
    void markIsCutOutOfTheCircle_data()
    {
        QTest::addColumn<StatusGlyph>("glyph");
        QTest::addColumn<QPointF>("onMark"); // on the unit circle, y down
        QTest::addColumn<QString>("name");
        QTest::newRow("check") << StatusGlyph::CheckCircle << QPointF(-0.12, 0.30)
                               << u"glyph-check.png"_s;
        QTest::newRow("down arrow")
            << StatusGlyph::DownArrowCircle << QPointF(0, 0) << u"glyph-download.png"_s;
        QTest::newRow("exclamation")
            << StatusGlyph::ExclamationCircle << QPointF(0, 0.42) << u"glyph-exclamation.png"_s;
    }
    void markIsCutOutOfTheCircle()
    {
        QFETCH(StatusGlyph, glyph);
        QFETCH(QPointF, onMark);
        QFETCH(QString, name);

        const int size = 180;
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const QColor green = systemColor(SystemColor::Green, true);
        {
            // The inner block ends the painter before the image is saved and read; an image should
            // not be read while a painter is still active on it.
            QPainter painter(&image);
            paintStatusGlyph(painter, QRectF(0, 0, size, size), glyph, green);
        }
        QVERIFY(saveForPeople(image, name));

        // Maps the unit circle to pixels, with (0, 0) at the centre. With size 180, the check
        // point (-0.12, 0.30) becomes int(90 - 10.8) = 79 and int(90 + 27) = 117. The corner point
        // 0.99 becomes int(179.1) = 179, the last pixel.
        const auto at = [&](QPointF unit) {
            return image.pixelColor(
                int(size / 2.0 + unit.x() * size / 2.0), int(size / 2.0 + unit.y() * size / 2.0));
        };
        // Left and right of the mark the disc must be solid; exact equality works because opaque
        // pixels lose nothing in the premultiplied format.
        QCOMPARE(at(QPointF(0.75, 0)), green);
        QCOMPARE(at(QPointF(-0.75, 0)), green);
        QCOMPARE(at(onMark).alpha(), 0);
        QCOMPARE(at(QPointF(0.99, 0.99)).alpha(), 0);
    }

    void spinnerTurnsOnlyWhileVisible()
    {
        SmallSpinner spinner;
        spinner.setColor(systemColor(SystemColor::Teal, true));
        QCOMPARE(spinner.size(), QSize(16, 16));
        QVERIFY(!spinner.isTurning());
        spinner.show();
        // Turning must start and stop with show() and hide() themselves, as no events are
        // processed in between.
        QVERIFY(spinner.isTurning());
        spinner.hide();
        QVERIFY(!spinner.isTurning());

        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            paintSpinner(painter, QRectF(0, 0, 64, 64), systemColor(SystemColor::Teal, true), 0);
        }
        QVERIFY(saveForPeople(image, u"glyph-spinner.png"_s));
        // The leading spoke points up and is drawn at full strength; the centre stays empty.
        QCOMPARE(image.pixelColor(32, 6).alpha(), 255);
        QCOMPARE(image.pixelColor(32, 32).alpha(), 0);
        // Both points lie about 26 pixels from the centre (32, 32), so the difference in strength
        // comes from the direction and not from the distance.
        QVERIFY(image.pixelColor(25, 7).alpha() < image.pixelColor(32, 6).alpha());
    }

    void applicationIcon()
    {
        const QImage image = AppIcon::render(256);
        QVERIFY(saveForPeople(image, u"application-icon.png"_s));
        QCOMPARE(image.size(), QSize(256, 256));
        QCOMPARE(image.pixelColor(2, 2).alpha(), 0); // outside the rounded tile
        QCOMPARE(image.pixelColor(128, 200).alpha(), 255);
        // The pill at the top is black.
        QCOMPARE(image.pixelColor(128, 40), QColor(Qt::black));

        const QIcon &icon = AppIcon::icon();
        QVERIFY(!icon.isNull());
        QVERIFY(icon.availableSizes().contains(QSize(128, 128)));
        QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
        // Compares addresses: each call must hand out the same icon object, not an equal one built
        // anew.
        QCOMPARE(&AppIcon::icon(), &icon);
    }
};

QTEST_MAIN(tst_StatusGlyphs)
#include "tst_StatusGlyphs.moc"
