#include "overlay/ArtworkLoader.h"
#include "platform/Network.h"
#include "support/LoopbackHttpServer.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(LoopbackHttpServer::Response)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

QByteArray encoded(QColor colour, const char *format, QSize size = { 64, 48 })
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6
        && qAbs(a.blue() - b.blue()) <= 6;
}

qsizetype repliesInFlight()
{
    return platform::sharedNetworkAccessManager().findChildren<QNetworkReply *>().size();
}

// Notes the link of every download the shared manager finishes, when it finishes: the replies
// themselves are gone soon after.
class FinishedDownloads final : public QObject
{
public:
    FinishedDownloads()
    {
        connect(&platform::sharedNetworkAccessManager(), &QNetworkAccessManager::finished, this,
            [this](QNetworkReply *reply) { m_urls.append(reply->url().toString()); });
    }

    // The loader, connected to the reply itself, has seen the result by then.
    bool waitFor(const QString &url)
    {
        return QTest::qWaitFor([this, &url] { return m_urls.contains(url); }, 15000);
    }

private:
    QStringList m_urls;
};

} // namespace

class tst_ArtworkLoader final : public QObject
{
    Q_OBJECT

    LoopbackHttpServer *m_server = nullptr;
    QHash<QByteArray, LoopbackHttpServer::Response> m_routes;

    QString link(const char *path) const
    {
        return m_server->baseUrl().toString() + QString::fromLatin1(path);
    }

private Q_SLOTS:
    void init()
    {
        m_server = new LoopbackHttpServer(this);
        QVERIFY(m_server->listen());
        m_routes.clear();
        m_routes["/red.png"] = { 200, "image/png", encoded(Qt::red, "PNG") };
        m_routes["/blue.jpg"] = { 200, "image/jpeg", encoded(Qt::blue, "JPEG") };
        m_server->setHandler([this](const LoopbackHttpServer::Request &request) {
            return m_routes.value(request.target, { 404, "text/html", "<html>missing</html>" });
        });
    }

    void cleanup()
    {
        delete m_server;
        m_server = nullptr;
    }

    void decodesWhateverTheServerCallsIt_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        QTest::newRow("png") << QByteArray("PNG") << QByteArray("image/png") << 200;
        QTest::newRow("jpeg") << QByteArray("JPEG") << QByteArray("image/jpeg") << 200;
        QTest::newRow("jpeg sent as text") << QByteArray("JPEG") << QByteArray("text/plain") << 200;
        QTest::newRow("png with an error status") << QByteArray("PNG") << QByteArray() << 500;
    }

    void decodesWhateverTheServerCallsIt()
    {
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        m_routes["/cover"] = { status, contentType, encoded(Qt::green, format, { 30, 20 }) };

        ArtworkLoader loader;
        QSignalSpy changed(&loader, &ArtworkLoader::imageChanged);
        loader.load(link("/cover"));
        QVERIFY(loader.image().isNull());
        QVERIFY(changed.wait(15000));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(loader.image().size(), QSize(30, 20));
        QVERIFY(near(loader.image().pixelColor(15, 10), Qt::green));

        QCOMPARE(m_server->requests().size(), 1);
        const LoopbackHttpServer::Request &request = m_server->requests().constFirst();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/cover"));
    }

    void failedDownloadKeepsThePreviousCover_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<LoopbackHttpServer::Response>("response");
        const QByteArray png = encoded(Qt::green, "PNG");
        const QByteArray jpeg = encoded(Qt::green, "JPEG", { 200, 200 });
        using B = LoopbackHttpServer::Behaviour;
        QTest::newRow("404 html page") << QByteArray(
            "/gone") << LoopbackHttpServer::Response { 404, "text/html", "<p>no</p>" };
        QTest::newRow("200 with text")
            << QByteArray("/text") << LoopbackHttpServer::Response { 200, "image/png", "hello" };
        QTest::newRow("empty body")
            << QByteArray("/empty") << LoopbackHttpServer::Response { 200, "image/png", {} };
        QTest::newRow("truncated png") << QByteArray("/cut.png")
                                       << LoopbackHttpServer::Response { .contentType = "image/png",
                                              .body = png,
                                              .behaviour = B::TruncateBody };
        QTest::newRow("truncated jpeg")
            << QByteArray("/cut.jpg")
            << LoopbackHttpServer::Response {
                   .contentType = "image/jpeg", .body = jpeg, .behaviour = B::TruncateBody
               };
        QTest::newRow("dropped connection") << QByteArray(
            "/drop") << LoopbackHttpServer::Response { .behaviour = B::DropConnection };
        QTest::newRow("refused connection") << QByteArray() << LoopbackHttpServer::Response {};
    }

    void failedDownloadKeepsThePreviousCover()
    {
        QFETCH(QByteArray, path);
        QFETCH(LoopbackHttpServer::Response, response);

        ArtworkLoader loader;
        QSignalSpy changed(&loader, &ArtworkLoader::imageChanged);
        loader.load(link("/red.png"));
        QVERIFY(changed.wait(15000));
        QVERIFY(near(loader.image().pixelColor(1, 1), Qt::red));

        QString failing;
        if (path.isEmpty()) {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            failing = u"http://127.0.0.1:%1/cover.png"_s.arg(closed.serverPort());
        } else {
            m_routes[path] = response;
            failing = link(path.constData());
        }
        FinishedDownloads finished;
        loader.load(failing);
        QVERIFY(finished.waitFor(failing));
        QCOMPARE(changed.size(), 1);
        QVERIFY(near(loader.image().pixelColor(1, 1), Qt::red));
    }

    void unusableLinkClearsAtOnceWithoutARequest_data()
    {
        QTest::addColumn<std::optional<QString>>("link");
        QTest::newRow("none") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
        QTest::newRow("space in host") << std::optional<QString>(u"https://i.scdn .co/a"_s);
        QTest::newRow("unclosed bracket") << std::optional<QString>(u"http://[::1/a.png"_s);
        QTest::newRow("bad port") << std::optional<QString>(u"http://127.0.0.1:99999/a"_s);
        QTest::newRow("local file") << std::optional<QString>(u"file:///tmp/cover.png"_s);
        QTest::newRow("data link") << std::optional<QString>(u"data:image/png;base64,AAAA"_s);
        QTest::newRow("relative") << std::optional<QString>(u"cover.png"_s);
        QTest::newRow("no host") << std::optional<QString>(u"https:///cover.png"_s);
    }

    void unusableLinkClearsAtOnceWithoutARequest()
    {
        QFETCH(std::optional<QString>, link);
        ArtworkLoader loader;
        QSignalSpy changed(&loader, &ArtworkLoader::imageChanged);
        loader.load(this->link("/red.png"));
        QVERIFY(changed.wait(15000));
        const qsizetype requests = m_server->requests().size();
        const qsizetype inFlight = repliesInFlight();

        loader.load(link);
        QCOMPARE(changed.size(), 2);
        QVERIFY(loader.image().isNull());
        QCOMPARE(repliesInFlight(), inFlight);
        QCOMPARE(m_server->requests().size(), requests);

        // Clearing an empty cover is a write like any other.
        loader.load(link);
        QCOMPARE(changed.size(), 3);
    }

    void sameLinkIsDownloadedAgainAndTheCoverStaysMeanwhile()
    {
        ArtworkLoader loader;
        QSignalSpy changed(&loader, &ArtworkLoader::imageChanged);
        loader.load(link("/red.png"));
        QVERIFY(changed.wait(15000));

        m_routes["/red.png"].delayMs = 300;
        loader.load(link("/red.png"));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 2, 15000);
        QVERIFY(near(loader.image().pixelColor(1, 1), Qt::red));
        QVERIFY(changed.wait(15000));
        QCOMPARE(changed.size(), 2);
        QVERIFY(near(loader.image().pixelColor(1, 1), Qt::red));
    }

    void lateDownloadNeverReplacesANewerTracksCover_data()
    {
        QTest::addColumn<std::optional<QString>>("next");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("next track with a cover")
            << std::optional<QString>(u"/blue.jpg"_s) << QColor(Qt::blue);
        QTest::newRow("next track without a link") << std::optional<QString>() << QColor();
        QTest::newRow("next track with a bad link")
            << std::optional<QString>(u"http://a b/"_s) << QColor();
    }

    void lateDownloadNeverReplacesANewerTracksCover()
    {
        QFETCH(std::optional<QString>, next);
        QFETCH(QColor, expected);
        m_routes["/red.png"].delayMs = 500;
        if (next && next->startsWith(u'/'))
            next = link(next->toLatin1().constData());

        ArtworkLoader loader;
        FinishedDownloads finished;
        loader.load(link("/red.png"));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, 15000);
        loader.load(next);
        if (next && expected.isValid())
            QVERIFY(finished.waitFor(*next));
        QVERIFY(finished.waitFor(link("/red.png")));

        if (expected.isValid())
            QVERIFY(near(loader.image().pixelColor(1, 1), expected));
        else
            QVERIFY(loader.image().isNull());
    }
};

QTEST_MAIN(tst_ArtworkLoader)
#include "tst_ArtworkLoader.moc"
