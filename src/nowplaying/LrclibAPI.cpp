/*
 * Turns a track into a lyrics request and the service's answer into a LyricsStore::State.
 * LrclibAPI::fetch builds the URL and starts a LrclibFetch, which runs one BoundedGet. When the
 * transfer ends, the answer passes through the status check, conversion to UTF-8 and JSON
 * decoding, and synced text goes on to LRCParser. Completed, aborted and unstartable requests all
 * end in LrclibFetch::finish, which reports one result and schedules the handle's deletion.
 */
#include "nowplaying/Lyrics.h"

#include "platform/Network.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

using State = LyricsStore::State;

// Truncated toward zero; a length that is not a finite number counts as 0, and one beyond the
// 64-bit range is held at its end.
qint64 wholeSeconds(double durationMs)
{
    // 215999 ms gives 215, not 216.
    const double seconds = std::trunc(durationMs / 1000);
    // NaN fails both comparisons below and so becomes 0, while the infinities go to the ends of
    // the range.
    if (!std::isfinite(seconds))
        return seconds > 0 ? std::numeric_limits<qint64>::max()
            : seconds < 0  ? std::numeric_limits<qint64>::min()
                           : 0;
    // The limit is 2^63, which a double holds exactly, unlike the largest qint64. Casting a value
    // outside the range would be undefined behaviour. The lower test is strict because -2^63
    // itself still fits.
    if (seconds >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (seconds < -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(seconds);
}

// Every character but the unreserved ones is percent-encoded, so "&", "+", "#" and "=" inside a
// value reach the service as they are.
QByteArray queryItem(QStringView name, const QString &value)
{
    return QUrl::toPercentEncoding(name.toString()) + '=' + QUrl::toPercentEncoding(value);
}

QUrl requestUrl(QUrl url, const Track &track)
{
    // The empty URL returned here is the failure signal that LrclibFetch::start checks for.
    if (!url.isValid() || url.isRelative())
        return {};
    // The base address keeps its own path: "/v" becomes "/v/api/get".
    url.setPath(url.path() + u"/api/get"_s);
    const QByteArray query = queryItem(u"track_name", track.title) + '&'
        + queryItem(u"artist_name", track.artist) + '&' + queryItem(u"album_name", track.album)
        + '&' + queryItem(u"duration", QString::number(wholeSeconds(track.durationMs)));
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

// A JSON text may come as UTF-8 (with or without a byte-order mark), UTF-16 or UTF-32; the
// encoding shows in its first bytes.
std::optional<QByteArray> asUtf8(const QByteArray &body)
{
    // Reading past the end yields 0xff, so missing bytes of a short body never count as the zeros
    // tested for below.
    const auto byte = [&](qsizetype i) { return i < body.size() ? quint8(body[i]) : 0xffu; };
    std::optional<QStringConverter::Encoding> encoding;
    if (byte(0) == 0xef && byte(1) == 0xbb && byte(2) == 0xbf)
        return body.sliced(3);
    // The order matters: the UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark FF FE, so the
    // four-byte forms are tested first. Without a mark the zero bytes decide, since JSON starts
    // with an ASCII character: 7B 00 22 00 is UTF-16LE, 7B 00 00 00 is UTF-32LE.
    if (byte(0) == 0 && byte(1) == 0 && byte(2) == 0xfe && byte(3) == 0xff)
        encoding = QStringConverter::Utf32BE;
    else if (byte(0) == 0xff && byte(1) == 0xfe && byte(2) == 0 && byte(3) == 0)
        encoding = QStringConverter::Utf32LE;
    else if (byte(0) == 0xfe && byte(1) == 0xff)
        encoding = QStringConverter::Utf16BE;
    else if (byte(0) == 0xff && byte(1) == 0xfe)
        encoding = QStringConverter::Utf16LE;
    else if (body.size() >= 4 && byte(0) == 0 && byte(1) == 0 && byte(2) == 0)
        encoding = QStringConverter::Utf32BE;
    else if (body.size() >= 4 && byte(1) == 0 && byte(2) == 0 && byte(3) == 0)
        encoding = QStringConverter::Utf32LE;
    else if (body.size() >= 2 && byte(0) == 0)
        encoding = QStringConverter::Utf16BE;
    else if (body.size() >= 2 && byte(1) == 0)
        encoding = QStringConverter::Utf16LE;
    if (!encoding)
        return body;
    QStringDecoder decoder(*encoding);
    const QString text = decoder(body);
    if (decoder.hasError())
        return std::nullopt;
    return text.toUtf8();
}

struct Response {
    std::optional<QString> syncedLyrics;
    std::optional<QString> plainLyrics;
};

// Absent and null give no value; any other kind than a string fails the whole document.
bool readText(const QJsonObject &object, QLatin1StringView key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

std::optional<Response> decode(const QByteArray &body)
{
    const std::optional<QByteArray> utf8 = asUtf8(body);
    if (!utf8)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*utf8, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Response response;
    if (!readText(object, "syncedLyrics"_L1, response.syncedLyrics)
        || !readText(object, "plainLyrics"_L1, response.plainLyrics))
        return std::nullopt;
    return response;
}

State stateForBody(const QByteArray &body)
{
    const std::optional<Response> response = decode(body);
    if (!response)
        return State::failed();
    // Synced lyrics take precedence. When their text is not empty but holds no time tag, the
    // result is notFound and the plain lyrics are not consulted.
    if (response->syncedLyrics && !response->syncedLyrics->isEmpty()) {
        QList<LyricLine> lines = LRCParser::parse(*response->syncedLyrics);
        return lines.isEmpty() ? State::notFound() : State::loaded(std::move(lines));
    }
    if (response->plainLyrics && !response->plainLyrics->isEmpty())
        return State::plain(*response->plainLyrics);
    return State::notFound();
}

State stateForAnswer(const Platform::BoundedGet &get)
{
    if (!get.isAnswered())
        return State::failed();
    if (get.status() == 404)
        return State::notFound();
    // Any other status is judged by its body alone.
    return stateForBody(get.body());
}

} // namespace

LrclibFetch::LrclibFetch() = default;

LrclibFetch::~LrclibFetch() = default;

void LrclibFetch::cancel()
{
    // Set before the abort, so that onTransferFinished reports failure instead of reading the
    // body.
    m_cancelled = true;
    if (m_finished)
        return;
    if (m_get)
        m_get->abort(); // ends through onTransferFinished
    // Covers a fetch without a transfer, and an abort that has not yet reported its end. A later
    // call to finish is then ignored.
    if (!m_finished)
        finish(State::failed());
}

void LrclibFetch::start(const QUrl &url, const Platform::TransferLimits &limits)
{
    if (url.isEmpty()) {
        // Reported on the next turn, so the caller can connect first.
        QTimer::singleShot(0, this, [this] { finish(State::failed()); });
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, LrclibAPI::userAgent.toString());
    m_get = std::make_unique<Platform::BoundedGet>(request, limits);
    connect(m_get.get(), &Platform::BoundedGet::finished, this, &LrclibFetch::onTransferFinished);
}

void LrclibFetch::onTransferFinished()
{
    finish(m_cancelled ? State::failed() : stateForAnswer(*m_get));
}

void LrclibFetch::finish(LyricsStore::State state)
{
    if (m_finished)
        return;
    // Set before the signal, so a slot that calls cancel() returns at once instead of finishing a
    // second time.
    m_finished = true;
    m_result = std::move(state);
    Q_EMIT finished(m_result);
    // Deferred because the transfer owned by this object may still be emitting its own signal, and
    // cancel() reads m_finished after the abort.
    deleteLater();
}

LrclibAPI::LrclibAPI(QUrl baseAddress)
    : m_baseAddress(std::move(baseAddress))
{
}

LrclibFetch *LrclibAPI::fetch(const Track &track) const
{
    // The handle has no parent and deletes itself after finished, so a caller must not use the
    // pointer beyond that.
    auto *handle = new LrclibFetch;
    handle->start(requestUrl(m_baseAddress, track), m_limits);
    return handle;
}
