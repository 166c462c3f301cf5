#include "settings/HoverHighlight.h"
#include "settings/UpdateCardView.h"
#include "support/X11TestClient.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The highlight's cursor as the X server shows it, over the update card's button in every state.
class tst_HoverHighlightOnScreen final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cardButtonShowsTheHand_data();
    void cardButtonShowsTheHand();

private:
    // Moves the pointer onto the middle of `widget` and waits until Qt has seen it there.
    void pointAt(QWidget *widget);

    X11TestClient m_client;
    QWidget m_form;
    QWidget *m_plain = nullptr;
    QWidget *m_hand = nullptr;
    UpdateCardView *m_card = nullptr;
    QImage m_arrowImage;
    QImage m_handImage;
};

void tst_HoverHighlightOnScreen::initTestCase()
{
    QVERIFY(m_client.isValid());
    auto *layout = new QVBoxLayout(&m_form);
    m_plain = new QWidget;
    m_plain->setFixedSize(200, 40);
    m_hand = new QWidget;
    m_hand->setFixedSize(200, 40);
    m_hand->setCursor(Qt::PointingHandCursor);
    m_card = new UpdateCardView;
    layout->addWidget(m_plain);
    layout->addWidget(m_hand);
    layout->addWidget(m_card);
    m_form.setWindowFlag(Qt::X11BypassWindowManagerHint);
    m_form.move(100, 100);
    m_form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_form));

    // What the server shows for the arrow and for the pointing hand on this display.
    pointAt(m_plain);
    m_arrowImage = m_client.cursorImage();
    pointAt(m_hand);
    QTRY_VERIFY_WITH_TIMEOUT((m_handImage = m_client.cursorImage()) != m_arrowImage, 10000);
    QVERIFY(!m_handImage.isNull());
}

void tst_HoverHighlightOnScreen::pointAt(QWidget *widget)
{
    m_client.movePointer(widget->mapToGlobal(widget->rect().center()));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::widgetAt(QCursor::pos()), widget, 10000);
}

void tst_HoverHighlightOnScreen::cardButtonShowsTheHand_data()
{
    QTest::addColumn<UpdateChecker::State>("state");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("Check update") << UpdateChecker::State::idle() << true;
    QTest::newRow("Checking…, disabled") << UpdateChecker::State::checking() << false;
    QTest::newRow("Try again") << UpdateChecker::State::failed() << true;
}

void tst_HoverHighlightOnScreen::cardButtonShowsTheHand()
{
    QFETCH(UpdateChecker::State, state);
    QFETCH(bool, enabled);
    m_card->setState(state, u"1.0"_s);
    QPushButton *button = m_card->button();
    QCOMPARE(button->isEnabled(), enabled);

    const HoverHighlight *highlight = button->findChild<HoverHighlight *>();
    QVERIFY(highlight);

    // From the arrow elsewhere onto the button: dimmed, and the hand.
    pointAt(m_plain);
    QTRY_COMPARE_WITH_TIMEOUT(m_client.cursorImage(), m_arrowImage, 10000);
    pointAt(button);
    QTRY_VERIFY_WITH_TIMEOUT(highlight->isHovering(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(highlight->opacity(), 0.7, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_client.cursorImage(), m_handImage, 10000);

    // And back to the arrow when it leaves.
    pointAt(m_plain);
    QTRY_VERIFY_WITH_TIMEOUT(!highlight->isHovering(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_client.cursorImage(), m_arrowImage, 10000);
}

QTEST_MAIN(tst_HoverHighlightOnScreen)
#include "tst_HoverHighlightOnScreen.moc"
