/*
 * Checks how covers are downloaded, decoded and replaced, by running a real loader against an HTTP
 * server on the loopback interface. A test puts its answers into a route table and calls load(),
 * then waits for imageChanged when a cover is due, or for the shared network manager to finish the
 * link when the cover must stay as it is. Where an old cover has to survive, red is loaded first,
 * so a change of colour gives a wrong replacement away. The decoding rules are also checked
 * without a network, by handing bytes straight to decodeCover().
 */
#include "overlay/ArtworkLoader.h"
#include "platform/Network.h"
#include "support/HostileReplies.h"
#include "support/LoopbackHttpServer.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Test data columns and QFETCH pass their values through Qt's meta-type system, so the types used
// in the tables below have to be known to it.
Q_DECLARE_METATYPE(LoopbackHttpServer::Response)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Gives a flat picture as the bytes of a file in the named format. Quality 95 keeps a JPEG's
// colour close enough for near(). With a format that Qt cannot write, the result is empty, which
// is why the webp row below asks for support first.
QByteArray encoded(QColor colour, const char *format, QSize size = { 64, 48 })
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    // QBuffer writes straight into `bytes`, without a buffer of its own, so the array is complete
    // as soon as save() returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

// Small, so that hostile replies end quickly.
constexpr Platform::TransferLimits limits { 64 * 1024, std::chrono::milliseconds(400) };

QImage filled(QColor colour, QSize size = { 64, 48 })
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Compares with some slack because JPEG does not give back the exact colour: a channel may be off
// by 6, but not by 7. Alpha is left out of the comparison.
bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6
        && qAbs(a.blue() - b.blue()) <= 6;
}

// One red pixel; Qt writes no GIF.
QByteArray smallGif()
{
    // The length has to be given, as the data holds zero bytes and would otherwise end at the
    // first: 13 + 6 + 10 + 6 bytes make 35.
    return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00"
                      "\xff\x00\x00\x00\x00\x00"
                      ",\x00\x00\x00\x00\x01\x00\x01\x00\x00"
                      "\x02\x02\x44\x01\x00;",
        35);
}

// A gzip member of `data`, as an .svgz file is.
QByteArray gzipped(const QByteArray &data)
{
    // qCompress gives a length, a zlib header, the deflate stream and a checksum.
    const QByteArray zlib = qCompress(data, 9);
    // Cuts 6 bytes from the front and 4 from the end, so a result of 60 bytes from qCompress
    // leaves 50, starting at offset 6. Gzip has its own header and trailer and takes only the bare
    // deflate stream.
    const QByteArray deflate = zlib.mid(4 + 2, zlib.size() - 4 - 2 - 4);
    // The CRC-32 that gzip asks for, taken over the data before compression, one bit at a time.
    // With a wrong sum a reader could refuse the file as damaged, and the svgz rows would then
    // pass without showing anything about SVG.
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int i = 0; i < 8; ++i)
            crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    crc ^= 0xffffffffu;
    // Gzip stores its trailer with the lowest byte first. Shifting gives that order on any host:
    // 0x01020304 becomes 04 03 02 01.
    const auto le32 = [](quint32 v) {
        QByteArray out(4, 0);
        for (int i = 0; i < 4; ++i)
            out[i] = char(v >> (8 * i));
        return out;
    };
    // The header contains zero bytes, hence the explicit 10. The checksum comes before the
    // uncompressed size, an order the format fixes.
    return QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10) + deflate + le32(crc)
        + le32(quint32(data.size()));
}

// An SVG that shows the image file at `path` over its whole area.
QByteArray svgShowing(const QString &path)
{
    // The path goes into the attribute unescaped, so it must not contain quotes, ampersands or
    // other characters special to XML.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"64\" height=\"48\"><image width=\"64\" height=\"48\" xlink:href=\""
        + path.toUtf8() + "\"/></svg>";
}

// Replies are children of the manager that made them, and one that has finished still counts until
// it is deleted. The number therefore means something only when compared with an earlier one.
qsizetype repliesInFlight()
{
    return Platform::sharedNetworkAccessManager().findChildren<QNetworkReply *>().size();
}

// Notes the link of every download the shared manager finishes, when it finishes: the replies
// themselves are gone soon after.
class FinishedDownloads final : public QObject
{
public:
    // Hears only what finishes after its construction, so create it before the load() it is to
    // watch.
    FinishedDownloads()
    {
        // With `this` as the context the connection ends with this object, while the shared
        // manager lives on beyond the test.
        connect(
            &Platform::sharedNetworkAccessManager(), &QNetworkAccessManager::finished, this,
            [this](QNetworkReply *reply) { m_urls.append(reply->url().toString()); });
    }

    // The loader, connected to the reply itself, has seen the result by then.
    bool waitFor(const QString &url)
    {
        // Runs the event loop until the link turns up, for 15 seconds at most. A link noted before
        // the call satisfies it at once, so a download that ends inside load() is not missed. On
        // timeout it returns false, which the callers turn into a failure with QVERIFY.
        return QTest::qWaitFor([this, &url] { return m_urls.contains(url); }, 15000);
    }

private:
    // Compared as text, so callers have to spell a link just as QUrl::toString() does.
    QStringList m_urls;
};

} // namespace

// Each data row gets a server of its own from init() and cleanup(), but the network manager is
// shared by all of them. Qt Test calls the _data functions before init(), when there is no server
// yet, so the tables hold paths or responses and the tests build the links.
class tst_ArtworkLoader final : public QObject
{
    Q_OBJECT

    LoopbackHttpServer *m_server = nullptr;
    // Answers by exact request target. The handler looks here at each request, so a test may add
    // or change a route between two loads.
    QHash<QByteArray, LoopbackHttpServer::Response> m_routes;

    // Usable only between init() and cleanup(). The path is appended as it stands and must begin
    // with a slash.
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
        // A target without a route gets a 404 with a page that is no image, so a mistyped path
        // cannot bring a cover.
        m_server->setHandler([this](const LoopbackHttpServer::Request &request) {
            return m_routes.value(request.target, { 404, "text/html", "<html>missing</html>" });
        });
    }

    // Runs after a failed test too, since QVERIFY merely returns from the test function. The
    // loaders are locals of the tests and are gone before their server is deleted.
    void cleanup()
    {
        delete m_server;
        m_server = nullptr;
    }

    // The last two rows describe the image wrongly or not at all: a JPEG called text, and a PNG
    // without a content type under status 500.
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
        // 30 x 20 differs from the 64 x 48 that encoded() uses by default, so the size alone tells
        // this cover from the standard routes.
        m_routes["/cover"] = { status, contentType, encoded(Qt::green, format, { 30, 20 }) };

        ArtworkLoader loader;
        QSignalSpy changed(&loader, &ArtworkLoader::imageChanged);
        loader.load(link("/cover"));
        // load() returns before the answer can be handled, as the event loop has not run since;
        // the image is still null here.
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

    // One row for each status given by statusesWithBody(), named by its number.
    void anyStatusWithAnImageShowsIt_data()
    {
        QTest::addColumn<int>("status");
        for (const int status : statusesWithBody())
            QTest::addRow("%d", status) << status;
    }

    // A body that decodes is the cover, whatever the status.
    void anyStatusWithAnImageShowsIt()
    {
        QFETCH(int, status);
        // The content type claims HTML, so nothing but the bytes themselves can reveal the image.
        m_routes["/cover"] = { status, "text/html", encoded(Qt::green, "PNG", { 30, 20 }) };
        ArtworkLoader loader;
        QSignalSpy changed(&loader, &ArtworkLoader::imageChanged);
        loader.load(link("/cover"));
        QVERIFY(changed.wait(15000));
        QCOMPARE(loader.image().size(), QSize(30, 20));
    }

    void decodesRasterCoversOnly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size"); // invalid: no cover

        QTest::newRow("png") << encoded(Qt::red, "PNG") << QSize(64, 48);
        QTest::newRow("jpeg") << encoded(Qt::red, "JPEG") << QSize(64, 48);
        // GIF and WebP need plugins that an installation may lack; the rows are added only where
        // Qt can read the format.
        if (QImageReader::supportedImageFormats().contains("gif"))
            QTest::newRow("gif") << smallGif() << QSize(1, 1);
        if (QImageReader::supportedImageFormats().contains("webp"))
            QTest::newRow("webp") << encoded(Qt::red, "WEBP") << QSize(64, 48);
        // The limit is inclusive: a side of maximumSide passes here, and one pixel more is refused
        // in the row "side too long". The other side is tiny to keep the image small.
        QTest::newRow("largest side") << encoded(Qt::red, "PNG", { ArtworkLoader::maximumSide, 2 })
                                      << QSize(ArtworkLoader::maximumSide, 2);

        const QByteArray svg
            = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" "
              "height=\"48\"><rect width=\"64\" height=\"48\" fill=\"red\"/></svg>";
        QTest::newRow("svg") << svg << QSize();
        QTest::newRow("svgz") << gzipped(svg) << QSize();
        // Qt reads BMP, PPM and XPM without extra plugins, so an empty result here comes from
        // decodeCover()'s own choice of formats.
        QTest::newRow("bmp") << encoded(Qt::red, "BMP") << QSize();
        QTest::newRow("ppm") << encoded(Qt::red, "PPM") << QSize();
        QTest::newRow("xpm") << encoded(Qt::red, "XPM") << QSize();
        QTest::newRow("png after other bytes") << " " + encoded(Qt::red, "PNG") << QSize();
        // Begins with the eight bytes of a PNG signature, followed by a whole JPEG. Neither the
        // signature nor the picture behind it may produce a cover.
        QTest::newRow("jpeg behind a png signature")
            << "\x89PNG\r\n\x1a\n" + encoded(Qt::red, "JPEG") << QSize();
        QTest::newRow("side too long")
            << encoded(Qt::red, "PNG", { ArtworkLoader::maximumSide + 1, 1 }) << QSize();
        QTest::newRow("nothing") << QByteArray() << QSize();
    }

    void decodesRasterCoversOnly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        const QImage image = ArtworkLoader::decodeCover(bytes);
        // A null QImage has the size 0 x 0, while a default QSize is -1 x -1, so the table's mark
        // for "no cover" has to be translated.
        QCOMPARE(image.size(), size.isValid() ? size : QSize(0, 0));
        if (size.isValid())
            QVERIFY(near(image.pixelColor(0, 0), Qt::red));
    }

    // Such an SVG would show the named file from this machine, or block on a FIFO; an svgz may
    // inflate to gigabytes. None is read at all.
    void coversThatReferToFilesAreNotShown_data()
    {
        QTest::addColumn<bool>("compressed");
        QTest::newRow("svg") << false;
        QTest::newRow("svgz") << true;
    }

    // First proves that Qt, left to itself, would draw the local file, then that the loader does
    // not. Without the first check the test would also pass where SVG support is absent.
    void coversThatReferToFilesAreNotShown()
    {
        QFETCH(bool, compressed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString local = dir.filePath(u"local.png"_s);
        // Yellow occurs nowhere else in this test, so a yellow pixel can only have come from the
        // local file.
        QVERIFY(filled(Qt::yellow).save(local, "PNG"));
        const QByteArray svg = svgShowing(local);
        // The plugin would read it.
        QVERIFY(near(QImage::fromData(svg).pixelColor(32, 24), Qt::yellow));

        m_routes["/cover.svg"] = { 200, "image/svg+xml", compressed ? gzipped(svg) : svg };
        ArtworkLoader loader;
        QSignalSpy changed(&loader, &ArtworkLoader::imageChanged);
        loader.load(link("/red.png"));
        QVERIFY(changed.wait(15000));
        // A refused cover emits nothing to wait for, so the end of the download is awaited
        // instead. Only then does an unchanged signal count mean that the reply was looked at and
        // dropped.
        FinishedDownloads finished;
        loader.load(link("/cover.svg"));
        QVERIFY(finished.waitFor(link("/cover.svg")));
        QCOMPARE(changed.size(), 1);
        QVERIFY(near(loader.image().pixelColor(1, 1), Qt::red));
    }

    // The replies are built from the same limits the loader gets, 65536 bytes and 400 ms. The
    // picture handed to them is green, so one that was wrongly accepted would differ from the red
    // cover.
    void hostileRepliesLeaveTheCover_data()
    {
        QTest::addColumn<LoopbackHttpServer::Response>("response");
        for (const HostileReply &row :
            hostileReplies(limits.maximumBodyBytes, limits.deadline, encoded(Qt::green, "PNG")))
            QTest::newRow(row.name) << row.response;
    }

    // Each ends soon, without the whole body in memory, and changes nothing.
    void hostileRepliesLeaveTheCover()
    {
        QFETCH(LoopbackHttpServer::Response, response);
        ArtworkLoader loader(limits);
        QSignalSpy changed(&loader, &ArtworkLoader::imageChanged);
        loader.load(link("/red.png"));
        QVERIFY(changed.wait(15000));

        m_routes["/hostile"] = response;
        FinishedDownloads finished;
        loader.load(link("/hostile"));
        QVERIFY(finished.waitFor(link("/hostile")));
        QCOMPARE(changed.size(), 1);
        QVERIFY(near(loader.image().pixelColor(1, 1), Qt::red));

        // The loader must still work after the bad reply: the next good link brings its cover as
        // usual.
        loader.load(link("/blue.jpg"));
        QVERIFY(changed.wait(15000));
        QVERIFY(near(loader.image().pixelColor(1, 1), Qt::blue));
    }

    // Its cover would come too late to be shown.
    void newerTrackAbortsTheRunningDownload()
    {
        m_routes["/silent"] = { .behaviour = LoopbackHttpServer::Behaviour::NeverAnswer };
        ArtworkLoader loader;
        QSignalSpy changed(&loader, &ArtworkLoader::imageChanged);
        // Waiting until the server has the request makes sure that the first download is under way
        // when the next load() comes.
        QSignalSpy received(m_server, &LoopbackHttpServer::requestReceived);
        FinishedDownloads finished;
        loader.load(link("/silent"));
        QVERIFY(received.wait(15000));
        loader.load(link("/blue.jpg"));
        QVERIFY(finished.waitFor(link("/silent")));
        QVERIFY(changed.wait(15000));
        QVERIFY(near(loader.image().pixelColor(1, 1), Qt::blue));

        loader.load(link("/silent"));
        // Three requests by now: /silent, /blue.jpg and /silent again.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 3, 15000);
        loader.load(std::nullopt);
        QVERIFY(finished.waitFor(link("/silent")));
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
        // Decoders often make a partial picture of a JPEG that breaks off, so the cut one gets its
        // own row beside the PNG.
        QTest::newRow("truncated jpeg")
            << QByteArray("/cut.jpg")
            << LoopbackHttpServer::Response {
                   .contentType = "image/jpeg", .body = jpeg, .behaviour = B::TruncateBody
               };
        QTest::newRow("dropped connection") << QByteArray(
            "/drop") << LoopbackHttpServer::Response { .behaviour = B::DropConnection };
        // The empty path tells the test to use a port on which nobody listens; the response in
        // this row is not used.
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
            // Listening for a moment yields a free port number. The socket closes at the end of
            // this block, before load(), so the connection is refused.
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

    // The rows fail in different ways: no link, text that does not parse as a URL, a port above
    // 65535, a scheme other than HTTP, a relative path and a missing host.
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
        // The reply for the red cover may still await deletion, so both counts are taken now and
        // compared afterwards, not expected to be zero.
        const qsizetype requests = m_server->requests().size();
        const qsizetype inFlight = repliesInFlight();

        loader.load(link);
        // No event loop has run since load(), so the second signal must have been emitted inside
        // the call.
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

        // The 300 ms hold the second answer back, which leaves time to see that the old cover is
        // still there once the request has arrived.
        m_routes["/red.png"].delay = std::chrono::milliseconds(300);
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
        // An invalid colour stands for no cover at all.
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
        m_routes["/red.png"].delay = std::chrono::milliseconds(500);
        // Only a row with a path becomes a link to the server; the malformed one lacks the leading
        // slash and stays as it is.
        if (next && next->startsWith(u'/'))
            next = link(next->toLatin1().constData());

        ArtworkLoader loader;
        FinishedDownloads finished;
        loader.load(link("/red.png"));
        // The red request has to reach the server before the next track comes, or there would be
        // no late download to test.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, 15000);
        loader.load(next);
        // A missing or malformed link starts no download, so waiting for one would only run into
        // the timeout.
        if (next && expected.isValid())
            QVERIFY(finished.waitFor(*next));
        // The cover is checked only once the red download has ended, whether aborted or complete,
        // when it can no longer change anything.
        QVERIFY(finished.waitFor(link("/red.png")));

        if (expected.isValid())
            QVERIFY(near(loader.image().pixelColor(1, 1), expected));
        else
            QVERIFY(loader.image().isNull());
    }
};

QTEST_MAIN(tst_ArtworkLoader)
#include "tst_ArtworkLoader.moc"
