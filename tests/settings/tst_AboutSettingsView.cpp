/*
 * Checks the About panel twice over: first its geometry as plain arithmetic on given text sizes,
 * then the real widget with its texts, positions, colours and links. Opened links are caught by a
 * handler and collected in a list, and the version text comes from a replaceable source, so the
 * tests need neither a browser nor a particular build. Both hooks are global and are reset after
 * each test.
 */
#include "settings/AboutLayout.h"
#include "settings/AboutSettingsView.h"
#include "settings/AppInfo.h"
#include "settings/ApplicationVersion.h"
#include "settings/FlatButton.h"
#include "settings/HoverHighlight.h"
#include "settings/LinkOpener.h"
#include "support/TestImages.h"

#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Fixed colours keep the comparison of tile and window lightness independent of the desktop theme.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(30, 30, 32));
    palette.setColor(QPalette::WindowText, QColor(235, 235, 240));
    palette.setColor(QPalette::PlaceholderText, QColor(235, 235, 240, 140));
    return palette;
}

} // namespace

class tst_AboutSettingsView final : public QObject
{
    Q_OBJECT

private:
    // Filled by the link handler in the order of opening, and emptied before each test.
    QList<QUrl> m_opened;

private Q_SLOTS:
    void init()
    {
        m_opened.clear();
        LinkOpener::setHandler([this](const QUrl &url) { m_opened << url; });
    }
    void cleanup()
    {
        // The handler captures this object, so it must not outlive the test. An empty source
        // brings back the version from the build.
        LinkOpener::setHandler({});
        ApplicationVersion::setSource({});
    }

    void geometryWithoutADisplay_data()
    {
        QTest::addColumn<qreal>("taglineHeight");
        QTest::addColumn<qreal>("legalBottom");
        // With a height of 15 the tagline ends at 250, the links run from 266 to 288, and the
        // legal block of 13 + 6 + 13 = 32 runs from 300 to 332. The gap of 12 is above the minimum
        // of 8, so the block stays at the foot.
        QTest::newRow("one line") << 15.0 << 332.0;
        QTest::newRow("a little room") << 10.0 << 332.0;
        // No room left: the legal block keeps clear of the links rather than covering them.
        QTest::newRow("more than fits") << 200.0 << 235.0 + 200 + 16 + 22 + 8 + 32;
    }
    void geometryWithoutADisplay()
    {
        QFETCH(qreal, taglineHeight);
        QFETCH(qreal, legalBottom);
        // In order: title, version, tagline, link row, and the two rows of the legal block. The
        // wider of those two, 300, sets the block's width.
        AboutMetrics metrics { { 90, 20 }, { 80, 15 }, { 356, taglineHeight }, { 230, 22 },
            { 300, 13 }, { 150, 13 } };
        const AboutLayout l = AboutGeometry::layout(metrics);
        QCOMPARE(AboutGeometry::taglineWidth(), 356.0);
        // Everything is centred on x = 230, half of the window's 460: the tile starts at 230 - 76
        // = 154 and the title at 230 - 45 = 185. The icon sits 12 inside the tile on each side.
        QCOMPARE(l.iconTile, QRectF(154, 12, 152, 152));
        QCOMPARE(l.icon, QRectF(166, 24, 128, 128));
        QCOMPARE(l.title, QRectF(185, 180, 90, 20));
        QCOMPARE(l.version, QRectF(190, 204, 80, 15));
        QCOMPARE(l.tagline, QRectF(52, 235, 356, taglineHeight));
        QCOMPARE(l.links.top(), l.tagline.bottom() + 16);
        QCOMPARE(l.links.center().x(), 230.0);
        // The legal block ends 28 points above the bottom, whatever room is above it.
        QCOMPARE(l.legalBlock.bottom(), legalBottom);
        QCOMPARE(l.policyLinks.bottom(), legalBottom);
        QCOMPARE(l.copyright.top(), legalBottom - 13 - 6 - 13);
        QCOMPARE(l.legalBlock.width(), 300.0);
        QCOMPARE(l.policyLinks.top(), l.copyright.bottom() + 6);
    }

    void panel()
    {
        ApplicationVersion::setSource([] { return std::optional(u"1.4"_s); });
        AboutSettingsView view;
        view.setPalette(darkPalette());
        view.show();
        // Equal actual, minimum and maximum sizes mean that the window cannot be resized.
        QCOMPARE(view.size(), QSize(460, 360));
        QCOMPARE(view.minimumSize(), QSize(460, 360));
        QCOMPARE(view.maximumSize(), QSize(460, 360));
        QCOMPARE(view.title()->text(), AppInfo::name());
        QCOMPARE(view.title()->font().weight(), QFont::DemiBold);
        QCOMPARE(view.version()->text(), u"Version 1.4"_s);
        QCOMPARE(view.tagline()->text(), AppInfo::description());
        QCOMPARE(view.copyright()->text(), AppInfo::copyright());
        QCOMPARE(view.frames().iconTile.size(), QSizeF(152, 152));
        QCOMPARE(view.frames().icon.size(), QSizeF(128, 128));

        // The legal block: policy links at the foot, 28 points above the edge.
        const QList<LinkButton *> links = view.links();
        // Widget positions are whole pixels, so rounding may put the two centres one pixel apart.
        QVERIFY(
            qAbs(links.at(2)->geometry().center().y() - view.middleDot()->geometry().center().y())
            <= 1);
        QVERIFY(qAbs(view.frames().legalBlock.bottom() - 332) < 0.01);
        // QRect::bottom() is top + height - 1, so a widget whose lower edge is at 332 reports 331.
        // The range from 330 to 332 also leaves room for rounding.
        QVERIFY(links.at(2)->geometry().bottom() <= 332);
        QVERIFY(links.at(2)->geometry().bottom() >= 330);
        QVERIFY(view.copyright()->geometry().bottom() < links.at(2)->geometry().top());
        QVERIFY(links.at(1)->geometry().bottom() < view.copyright()->geometry().top());
        QVERIFY(view.tagline()->geometry().bottom() < links.at(0)->geometry().top());
        QVERIFY(saveForPeople(view.grab().toImage(), u"about.png"_s));

        // The tile is drawn at 2 % of the text colour: barely lighter than the window.
        const QImage image = view.grab().toImage();
        const QColor window = image.pixelColor(5, 5);
        // Six pixels in from the tile's left edge lies within the 12 pixel margin around the icon,
        // so the tile is sampled and not the artwork.
        const QColor tile = image.pixelColor(
            int(view.frames().iconTile.left()) + 6, int(view.frames().iconTile.center().y()));
        QVERIFY(tile.lightness() > window.lightness());
        // For the red channel the blend is 30 + 0.02 × (235 - 30), about 34, so a rise of some 4
        // levels is expected. The limit of 10 would catch a tile drawn too strongly.
        QVERIFY(tile.lightness() - window.lightness() < 10);
    }

    void versionWithoutShortVersion_data()
    {
        QTest::addColumn<std::optional<QString>>("shortVersion");
        // A missing version and one that is present but empty both show the dash.
        QTest::newRow("missing") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
    }
    void versionWithoutShortVersion()
    {
        QFETCH(std::optional<QString>, shortVersion);
        ApplicationVersion::setSource([=] { return shortVersion; });
        AboutSettingsView view;
        QCOMPARE(view.version()->text(), u"Version \u2014"_s);
    }

    void taglineWrapsCentredAndWhole()
    {
        AboutSettingsView view;
        view.setPalette(darkPalette());
        // Taken before the text changes, as the measure for the two-line check below.
        const qreal oneLine = view.frames().tagline.height();
        QCOMPARE(view.tagline()->alignment(), Qt::AlignCenter);
        QVERIFY(view.tagline()->wordWrap());

        view.setTaglineText(
            u"Lyrics that live in your notch, line by line, in time with every song you play."_s);
        view.show();
        const QRect frame = view.tagline()->geometry();
        QVERIFY2(frame.height() >= 2 * oneLine, qPrintable(QString::number(frame.height())));
        // 52 + 356 leaves another 52 on the right, so the wrapped tagline is still centred in 460.
        QCOMPARE(frame.width(), 356);
        QCOMPARE(frame.left(), 52);
        QVERIFY(frame.height() >= view.tagline()->heightForWidth(356));
        // The links follow the grown tagline and the legal block keeps clear of them.
        QVERIFY(view.links().at(0)->geometry().top() > frame.bottom());
        QVERIFY(view.copyright()->geometry().top() > view.links().at(0)->geometry().bottom());
        // Only the window's edge is the limit here, not 332, because a tall tagline may push the
        // legal block down.
        QVERIFY(view.links().at(3)->geometry().bottom() < 360);
        QVERIFY(saveForPeople(view.grab().toImage(), u"about-long-tagline.png"_s));
    }

    void linksOpenTheirDestinations()
    {
        AboutSettingsView view;
        view.show();
        const QList<LinkButton *> links = view.links();
        // These three lists run parallel to links(): the website and social buttons first, then
        // the two policy links. A change of order there must be made here and in the index-based
        // geometry checks as well.
        const QStringList texts { u"Visit our website"_s, u"Follow on X"_s, u"Privacy Policy"_s,
            u"Terms of Use"_s };
        const QList<QUrl> destinations { AppInfo::websiteURL(), AppInfo::socialURL(),
            AppInfo::privacyPolicyURL(), AppInfo::termsURL() };
        const QList<FlatButton::Kind> kinds { FlatButton::Kind::Prominent,
            FlatButton::Kind::Bordered, FlatButton::Kind::Underlined,
            FlatButton::Kind::Underlined };
        QCOMPARE(links.size(), 4);
        for (qsizetype i = 0; i < links.size(); ++i) {
            QCOMPARE(links.at(i)->text(), texts.at(i));
            QCOMPARE(links.at(i)->kind(), kinds.at(i));
            QVERIFY(links.at(i)->findChild<HoverHighlight *>());
            QTest::mouseClick(links.at(i), Qt::LeftButton);
        }
        // Comparing whole lists checks the order and also that each click opened exactly one
        // address.
        QCOMPARE(m_opened, destinations);
        QCOMPARE(AppInfo::privacyPolicyURL().path(), u"/privacy"_s);
        QCOMPARE(AppInfo::termsURL().path(), u"/terms"_s);

        QCOMPARE(view.middleDot()->text(), u"\u00b7"_s);
        QVERIFY(!view.middleDot()->findChild<HoverHighlight *>());
        QTest::mouseClick(view.middleDot(), Qt::LeftButton);
        // Clicking the dot must add nothing to the four addresses already collected.
        QCOMPARE(m_opened.size(), 4);
    }
};

QTEST_MAIN(tst_AboutSettingsView)
#include "tst_AboutSettingsView.moc"
