/*
 * Drives a real settings tab against a loopback HTTP server and compares the update card, the
 * buttons and the toggle with exact expected values. Each test first decides what the server will
 * answer, then builds a tab and shows it or clicks in it; the checker's state is awaited and the
 * widgets are read afterwards. The server, checker, log lines and opened links come from the
 * fixture base and are set up per test, while the login item works on an autostart folder below
 * XDG_CONFIG_HOME. A response has to be set before the action that starts a check, and the test
 * that quits the application has to stay last.
 */
#include "platform/SystemLog.h"
#include "settings/ApplicationVersion.h"
#include "settings/FlatButton.h"
#include "settings/GeneralSettingsView.h"
#include "settings/GroupedForm.h"
#include "settings/HoverHighlight.h"
#include "settings/LinkOpener.h"
#include "settings/LoginItem.h"
#include "settings/StatusGlyphs.h"
#include "settings/ToggleSwitch.h"
#include "settings/UpdateCardView.h"
#include "settings/UpdateChecker.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestImages.h"
#include "support/UpdateFeedFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

using Kind = UpdateChecker::State::Kind;
using Behaviour = LoopbackHttpServer::Behaviour;

namespace {

// The version is pasted into the JSON unescaped, so a caller can pass JSON escapes such as \n and
// have the parser decode them; a bare double quote would end the string early. The delay holds the
// answer back long enough for a test to look at the checking state.
LoopbackHttpServer::Response feed(
    const QByteArray &version, std::chrono::milliseconds delay = std::chrono::milliseconds(0))
{
    LoopbackHttpServer::Response response;
    response.body = "{\"version\": \"" + version + "\", \"url\": \"https://example.com/q.zip\"}";
    response.delay = delay;
    return response;
}

// Keeps a check pending, so that whatever ends it in the test is the hiding of the tab and not an
// answer.
LoopbackHttpServer::Response silence()
{
    LoopbackHttpServer::Response response;
    response.behaviour = Behaviour::NeverAnswer;
    return response;
}

// Fixed colours keep the pictures and the tint comparisons independent of the desktop's theme.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(30, 30, 32));
    palette.setColor(QPalette::WindowText, QColor(235, 235, 240));
    palette.setColor(QPalette::Button, QColor(60, 60, 64));
    palette.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    palette.setColor(QPalette::PlaceholderText, QColor(235, 235, 240, 140));
    return palette;
}

} // namespace

// QObject has to stay the first base, because moc requires it when a class inherits from several.
class tst_GeneralSettingsView final : public QObject, private UpdateFeedFixture
{
    Q_OBJECT

private:
    // Created anew in init(). Tabs are built on a reference to it, so a tab must not be used
    // beyond the test that made it.
    std::unique_ptr<AutostartLoginItem> m_loginItem;

    QString autostartDir() const
    {
        return qEnvironmentVariable("XDG_CONFIG_HOME") + u"/autostart"_s;
    }
    // Returns the tab still hidden: a check starts on showing, so each test can choose the
    // response first or leave the server untouched.
    std::unique_ptr<GeneralSettingsView> makeView()
    {
        auto view = std::make_unique<GeneralSettingsView>(*m_checker, *m_loginItem);
        view->setPalette(darkPalette());
        view->resize(460, GeneralSettingsView::minimumTabHeight);
        return view;
    }
    // Counts by prefix, so other log lines do not disturb the number.
    int failureLines() const
    {
        return int(std::count_if(
            m_log.begin(), m_log.end(),
            [](const QString &line) { return line.startsWith(u"Update check failed: "_s); }));
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(setUpFeed());
        // An earlier test can leave either a folder or a plain file at this path, as
        // toggleFallsBackWhenTheFolderIsUnwritable() does. Each of the two calls handles one case,
        // and their results are ignored because usually nothing is there.
        QDir(autostartDir()).removeRecursively();
        QFile::remove(autostartDir());
        m_loginItem
            = std::make_unique<AutostartLoginItem>(u"/usr/bin/quillhaven"_s, autostartDir());
    }

    void cleanup() { tearDownFeed(); }

    // The tab is never shown here, so this is the card as constructed, with no request sent.
    void beforeAnyCheckShowsUpToDate()
    {
        auto view = makeView();
        UpdateCardView *card = view->updateCard();
        QCOMPARE(card->statusTitle()->text(), u"Up to date"_s);
        QCOMPARE(card->statusIcon()->glyph(), StatusGlyph::CheckCircle);
        QCOMPARE(card->button()->text(), u"Check update"_s);
        QVERIFY(card->button()->isEnabled());
        QCOMPARE(card->versionText()->text(), u"ver-1.2"_s);
        QColor green = systemColor(SystemColor::Green, true);
        // QColor compares its stored components exactly, so the card has to arrive at the same
        // alpha of 0.12 from the same base colour.
        green.setAlphaF(0.12);
        QCOMPARE(card->tintColor(), green);
        QVERIFY(m_server->requests().isEmpty());
    }

    void showingStartsACheckAndShowsItsOutcome()
    {
        // With an immediate answer the checking state could be over before the picture is taken.
        m_server->setResponse(feed("1.3", std::chrono::milliseconds(300)));
        auto view = makeView();
        view->show();
        UpdateCardView *card = view->updateCard();
        // Compared without waiting: show() itself has to move the checker to Checking before it
        // returns.
        QCOMPARE(m_checker->state().kind(), Kind::Checking);
        QVERIFY(view->appearanceCheck());
        QCOMPARE(card->statusTitle()->text(), u"Checking for updates"_s);
        QCOMPARE(card->statusIcon()->glyph(), StatusGlyph::Spinner);
        QVERIFY(card->statusIcon()->spinner()->isVisible());
        QCOMPARE(card->button()->text(), u"Checking…"_s);
        QVERIFY(!card->button()->isEnabled());
        QVERIFY(saveForPeople(view->grab().toImage(), u"general-checking.png"_s));

        // The 20 seconds are an upper limit; the macro runs the event loop and goes on as soon as
        // the state matches.
        QTRY_COMPARE_WITH_TIMEOUT(m_checker->state().kind(), Kind::Available, 20000);
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(card->statusTitle()->text(), u"Update Available"_s);
        QCOMPARE(card->statusIcon()->glyph(), StatusGlyph::DownArrowCircle);
        QVERIFY(!card->statusIcon()->spinner()->isVisible());
        QCOMPARE(card->button()->text(), u"Download update"_s);
        QVERIFY(card->button()->isEnabled());
        QCOMPARE(card->versionText()->text(), u"ver-1.2  \u2192  ver-1.3"_s);
        QVERIFY(saveForPeople(view->grab().toImage(), u"general-available.png"_s));
    }

    // The first column is the raw text between the JSON quotes, the second what the card should
    // hold after decoding and flattening.
    void feedVersionIsPlainTextOnOneLine_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QString>("shown"); // all of it, before any cut
        QTest::newRow("markup")
            << QByteArray("<img src='/etc/hosts'><b>2</b><span "
                          "style='font-size:90px'>big</span>")
            << u"<img src='/etc/hosts'><b>2</b><span style='font-size:90px'>big</span>"_s;
        // The doubled backslashes reach the server as JSON escapes. Decoded, this is 2, three
        // newlines, 3, a carriage return and a line separator; each break turns into one space and
        // runs are not merged, which gives three spaces after the 2 and two after the 3.
        QTest::newRow("line breaks") << QByteArray("2\\n\\n\\n3\\r\\u2028") << u"2   3  "_s;
        // 300 digits cannot fit in a tab 460 pixels wide, so this row reaches the branch for cut
        // text below.
        QTest::newRow("very long") << QByteArray(300, '9') << QString(300, u'9');
    }

    // The feed's version comes from outside: never rich text, never more than one line, and cut
    // with "…" where it does not fit; the tab keeps its size.
    void feedVersionIsPlainTextOnOneLine()
    {
        QFETCH(QByteArray, version);
        QFETCH(QString, shown);
        m_server->setResponse(feed(version));
        auto view = makeView();
        view->show();
        UpdateCardView *card = view->updateCard();
        // Both heights are taken before the answer has been processed, so the comparisons below
        // show whether the feed's text made anything grow.
        const int height = view->sizeHint().height();
        const int labelHeight = card->versionText()->height();
        QTRY_COMPARE_WITH_TIMEOUT(m_checker->state().kind(), Kind::Available, 20000);

        ElidedLabel *label = card->versionText();
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->fullText(), u"ver-1.2  \u2192  ver-"_s + shown);
        // However long, it asks for no more room than the ellipsis.
        QCOMPARE(label->minimumSizeHint().width(),
            label->fontMetrics().horizontalAdvance(u"…"_s) + label->contentsMargins().left()
                + label->contentsMargins().right());
        QCOMPARE(view->sizeHint().height(), height);
        QCOMPARE(card->width(), view->width() - 40);
        QCOMPARE(label->height(), labelHeight);
        // QRect::right() is x + width - 1, so a right margin of 12 pixels ends at the card's width
        // - 12 - 1.
        QCOMPARE(label->geometry().right(), card->width() - 12 - 1);
        QVERIFY(label->x() > card->button()->geometry().right());
        const QString text = label->text();
        QVERIFY(label->fontMetrics().horizontalAdvance(text) <= label->contentsRect().width());
        // Short versions may fit whole. When text is cut, removing the final ellipsis must leave
        // an unchanged beginning of the full text, so nothing is dropped from the middle.
        if (text != label->fullText()) {
            QVERIFY(text.endsWith(u"…"_s));
            QVERIFY(label->fullText().startsWith(text.chopped(1)));
        }
        // Spaces in the row's name become hyphens, so "line breaks" is saved as
        // general-version-line-breaks.png.
        QVERIFY(saveForPeople(view->grab().toImage(),
            u"general-version-%1.png"_s.arg(QString::fromLatin1(QTest::currentDataTag()))
                .replace(u' ', u'-')));
    }

    void hidingCancelsTheCheckAndShowingStartsANewOne()
    {
        m_server->setResponse(silence());
        QSignalSpy received(m_server.get(), &LoopbackHttpServer::requestReceived);
        auto view = makeView();
        view->show();
        // Waits until the request has reached the server, so hiding interrupts a check that is
        // really under way.
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 20000);

        view->hide();
        // A cancelled check ends as Failed and is logged once, like other failures.
        QTRY_COMPARE_WITH_TIMEOUT(m_checker->state().kind(), Kind::Failed, 20000);
        QCOMPARE(failureLines(), 1);
        QCOMPARE(view->updateCard()->statusTitle()->text(), u"Update check failed"_s);
        QCOMPARE(view->updateCard()->button()->text(), u"Try again"_s);

        // Replaced before the second show(); otherwise the new check would also wait for an answer
        // that does not come.
        m_server->setResponse(feed("1.2"));
        view->show();
        QCOMPARE(m_checker->state().kind(), Kind::Checking);
        QTRY_COMPARE_WITH_TIMEOUT(m_checker->state().kind(), Kind::UpToDate, 20000);
        // One request for each show(); the cancelled check is not repeated by itself.
        QCOMPARE(received.count(), 2);
        QCOMPARE(failureLines(), 1);
        // Hiding after the check ended cancels nothing.
        view->hide();
        QCOMPARE(m_checker->state().kind(), Kind::UpToDate);
        QCOMPARE(failureLines(), 1);
    }

    void failedCardOffersAnotherTry()
    {
        // An error status with a body that is not JSON, as a broken web server might send.
        m_server->setResponse({ 500, "text/html", "<html>oops</html>", {} });
        auto view = makeView();
        view->show();
        QTRY_COMPARE_WITH_TIMEOUT(m_checker->state().kind(), Kind::Failed, 20000);
        QColor red = systemColor(SystemColor::Red, true);
        red.setAlphaF(0.1);
        QCOMPARE(view->updateCard()->tintColor(), red);
        QCOMPARE(view->updateCard()->statusIcon()->glyph(), StatusGlyph::ExclamationCircle);
        QVERIFY(saveForPeople(view->grab().toImage(), u"general-failed.png"_s));
    }

    void buttonInAvailableOpensTheDownload()
    {
        m_server->setResponse(feed("1.3"));
        auto view = makeView();
        view->show();
        QTRY_COMPARE_WITH_TIMEOUT(m_checker->state().kind(), Kind::Available, 20000);
        // Attached after the check has ended, so its own transitions are not counted and any
        // change seen comes from the clicks.
        QSignalSpy changes(m_checker.get(), &UpdateChecker::stateChanged);

        QPushButton *button = view->updateCard()->button();
        QTest::mouseClick(button, Qt::LeftButton);
        // The second click shows that opening the link does not use up the offer: both clicks open
        // the same address, without a new state or request.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(m_opened,
            (QList<QUrl> {
                QUrl(u"https://example.com/q.zip"_s), QUrl(u"https://example.com/q.zip"_s) }));
        QCOMPARE(changes.count(), 0);
        QCOMPARE(m_checker->state().kind(), Kind::Available);
        QCOMPARE(m_server->requests().size(), 1);
    }

    // Unlike a check started by showing the tab, one started with the button survives both hiding
    // and destroying the tab. The checker lives outside the view, so its state can still be read
    // after the reset.
    void buttonCheckOutlivesTheTab()
    {
        m_server->setResponse(feed("1.2"));
        auto view = makeView();
        view->show();
        QTRY_COMPARE_WITH_TIMEOUT(m_checker->state().kind(), Kind::UpToDate, 20000);

        // The delay makes sure the tab is gone before the answer arrives.
        m_server->setResponse(feed("1.4", std::chrono::milliseconds(300)));
        // Created after the first check, so it counts the button's request alone.
        QSignalSpy received(m_server.get(), &LoopbackHttpServer::requestReceived);
        QTest::mouseClick(view->updateCard()->button(), Qt::LeftButton);
        QCOMPARE(m_checker->state().kind(), Kind::Checking);
        QVERIFY(!view->updateCard()->button()->isEnabled());
        view->hide();
        view.reset();
        QTRY_COMPARE_WITH_TIMEOUT(m_checker->state().kind(), Kind::Available, 20000);
        QCOMPARE(received.count(), 1);
        QCOMPARE(failureLines(), 0);
    }

    // Checks the layout in pixels. With a tab 460 wide the card is 420 wide, with 20 left on each
    // side; the status row covers y 0 to 47, the divider is at 48 and the action row starts at 49.
    void layoutNumbers()
    {
        auto view = makeView();
        view->show();
        QCOMPARE(view->minimumHeight(), 360);
        QVERIFY(view->height() >= 360);
        UpdateCardView *card = view->updateCard();
        QCOMPARE(card->geometry().topLeft(), QPoint(20, 20));
        QCOMPARE(card->width(), view->width() - 40);
        QCOMPARE(card->statusRow()->geometry(), QRect(0, 0, card->width(), 48));
        QCOMPARE(card->divider()->geometry(), QRect(0, 48, card->width(), 1));
        QCOMPARE(card->actionRow()->y(), 49);
        QCOMPARE(card->actionRow()->geometry().bottom(), card->height() - 1);
        QCOMPARE(card->statusIcon()->size(), QSize(20, 20));
        QCOMPARE(card->statusIcon()->x(), 12);
        // Left inset, icon width and gap: the title starts at x = 42.
        QCOMPARE(card->statusTitle()->x(), 12 + 20 + 10);
        QCOMPARE(card->statusTitle()->font().pixelSize(), 16);
        QCOMPARE(card->statusTitle()->font().weight(), QFont::Bold);
        // Mapped into the action row's coordinates, since the button's own x is relative to its
        // direct parent.
        QCOMPARE(card->button()->mapTo(card->actionRow(), QPoint()).x(), 12);
        // The 24 pixels are 12 above and 12 below the button.
        QCOMPARE(card->actionRow()->height(), card->button()->height() + 24);
        QCOMPARE(card->versionText()->geometry().right(), card->width() - 12 - 1);
        QCOMPARE(card->versionText()->font().pixelSize(), 14);
        // The form sits under the card, with nothing between them.
        QCOMPARE(view->form()->y(), card->geometry().bottom() + 1);

        // The tint fills the card inside its rounded corners, not at the corner itself.
        const QImage image = card->grab().toImage();
        QColor inCorner = image.pixelColor(0, 0);
        // Two pixels below the middle of the top edge, far from either rounded corner. In a card
        // 420 wide that is the point (210, 2).
        QColor inside = image.pixelColor(card->width() / 2, 2);
        QVERIFY(inCorner != inside);
    }

    void controlsCarryTheHoverHighlight()
    {
        auto view = makeView();
        // The casts give the list one element type; the buttons need not share a class. The
        // highlight is looked up as a child object of its control.
        for (QWidget *control : { static_cast<QWidget *>(view->updateCard()->button()),
                 static_cast<QWidget *>(view->feedbackButton()),
                 static_cast<QWidget *>(view->quitButton()) })
            QVERIFY(control->findChild<HoverHighlight *>());
        QVERIFY(!view->launchAtLoginToggle()->findChild<HoverHighlight *>());
        QCOMPARE(view->feedbackButton()->text(), u"Send Feedback"_s);
        QCOMPARE(view->quitButton()->text(), u"Quit Quillhaven"_s);
    }

    void feedbackOpensTheMailLink()
    {
        auto view = makeView();
        view->show();
        QTest::mouseClick(view->feedbackButton(), Qt::LeftButton);
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().scheme(), u"mailto"_s);
        // The fully encoded form keeps %20; the default form of toString() would show a space
        // there.
        QVERIFY(m_opened.first()
                    .toString(QUrl::FullyEncoded)
                    .endsWith(u"?subject=Quillhaven%20Feedback"_s));
    }

    void toggleRegistersTheAutostartEntry()
    {
        auto view = makeView();
        ToggleSwitch *toggle = view->launchAtLoginToggle();
        QVERIFY(!toggle->isChecked());
        // The click goes all the way to the entry on disk, which is why the login item's status is
        // compared as well as the toggle.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->isChecked());
        QCOMPARE(m_loginItem->status(), LoginItemStatus::Enabled);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!toggle->isChecked());
        QCOMPARE(m_loginItem->status(), LoginItemStatus::NotRegistered);
        QCOMPARE(m_log, QStringList());

        // A new tab reads the status afresh.
        QString error;
        // Registers behind the tab's back, so a new tab can learn of it from the login item's
        // status alone.
        QVERIFY(m_loginItem->registerItem(error));
        QVERIFY(makeView()->launchAtLoginToggle()->isChecked());
    }

    void toggleFallsBackWhenTheFolderIsUnwritable()
    {
        // A plain file where the folder should be makes creating the folder fail whatever the
        // user's permissions; init() removes it before the next test.
        QFile blocker(autostartDir());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto view = makeView();
        ToggleSwitch *toggle = view->launchAtLoginToggle();
        QTest::mouseClick(toggle, Qt::LeftButton);
        // No waiting: the toggle has already gone back when the click returns.
        QVERIFY(!toggle->isChecked());
        QCOMPARE(m_log.size(), 1);
        QVERIFY(m_log.first().startsWith(u"Launch-at-login error: "_s));
    }

    void renderedStates()
    {
        auto view = makeView();
        view->show();
        QVERIFY(saveForPeople(view->grab().toImage(), u"general-idle.png"_s));
        // The card's title is white on every tint.
        const QImage image = view->updateCard()->statusTitle()->grab().toImage();
        // The palette's text colour is 235, 235, 240, so pure white cannot come from it. One exact
        // pixel is enough, because smoothed glyph edges are blended with the tint.
        bool anyWhite = false;
        for (int y = 0; y < image.height() && !anyWhite; ++y)
            for (int x = 0; x < image.width() && !anyWhite; ++x)
                anyWhite = image.pixelColor(x, y) == QColor(Qt::white);
        QVERIFY(anyWhite);
    }

    // Last: it ends the event loop of the test application.
    void quitEndsTheApplication()
    {
        auto view = makeView();
        view->show();
        // A zero timer fires once exec() is running. Clicking before that would ask a loop that
        // has not started to quit, and the request would be lost.
        QTimer::singleShot(0, view->quitButton(),
            [&view] { QTest::mouseClick(view->quitButton(), Qt::LeftButton); });
        // If the button does not quit, this ends the loop with 1 after 20 seconds, so the test
        // fails instead of hanging.
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
        guard.start(20000);
        QCOMPARE(QCoreApplication::exec(), 0);
    }
};

QTEST_MAIN(tst_GeneralSettingsView)
#include "tst_GeneralSettingsView.moc"
