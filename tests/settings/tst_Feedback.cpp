/*
 * Checks that feedback is sent by building a mail link with a fixed subject and passing it to the
 * link opener. A handler collects the opened addresses in place of a mail program.
 */
#include "settings/Feedback.h"
#include "settings/LinkOpener.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_Feedback final : public QObject
{
    Q_OBJECT

private:
    QList<QUrl> m_opened;

private Q_SLOTS:
    void init()
    {
        m_opened.clear();
        LinkOpener::setHandler([this](const QUrl &url) { m_opened.append(url); });
    }
    void cleanup() { LinkOpener::setHandler({}); }

    void mailLinkToAddressWithSubject()
    {
        const std::optional<QUrl> url = Feedback::mailLink(u"hello@quillhaven.app"_s);
        QVERIFY(url);
        // The fully encoded form shows the subject's space as %20. The default, more readable form
        // could decode it and hide an encoding error.
        QCOMPARE(url->toString(QUrl::FullyEncoded),
            u"mailto:hello@quillhaven.app?subject=Quillhaven%20Feedback"_s);
        QCOMPARE(url->scheme(), u"mailto"_s);
        QCOMPARE(url->path(), u"hello@quillhaven.app"_s);
    }

    void sendOpensTheLinkOnce()
    {
        Feedback::send(u"hello@quillhaven.app"_s);
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().toString(QUrl::FullyEncoded),
            u"mailto:hello@quillhaven.app?subject=Quillhaven%20Feedback"_s);
    }

    void linkThatDoesNotParseDoesNothing()
    {
        // A rejected address gives an empty optional, and sending to it must then return quietly
        // without opening anything.
        QVERIFY(!Feedback::mailLink(u"not an address"_s));
        Feedback::send(u"not an address"_s);
        QVERIFY(m_opened.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_Feedback)
#include "tst_Feedback.moc"
