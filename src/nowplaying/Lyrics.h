#pragma once

#include "nowplaying/Track.h"
#include "platform/Network.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <memory>
#include <optional>

// One timed lyric line; every construction draws a fresh id.
class LyricLine
{
public:
    LyricLine(double time, QString text);

    [[nodiscard]] const QUuid &id() const { return m_id; }
    [[nodiscard]] double time() const { return m_time; }
    [[nodiscard]] const QString &text() const { return m_text; }

    friend bool operator==(const LyricLine &, const LyricLine &) = default;

private:
    QUuid m_id;
    double m_time;
    QString m_text;
};

namespace LRCParser {
// Lines carrying [mm:ss], [mm:ss.xx] or [mm:ss:xx] tags, sorted by time (stable); metadata and
// untagged lines yield nothing.
[[nodiscard]] QList<LyricLine> parse(const QString &text);
} // namespace LRCParser

class LrclibFetch;

// The lyrics service's client: one GET per call, no cache, no retry, nothing logged. Each client
// asks its own address; tests point one at a loopback server.
class LrclibAPI final
{
public:
    using Fetch = LrclibFetch;

    static constexpr QStringView defaultBaseAddress = u"https://lrclib.net";
    static constexpr QStringView userAgent
        = u"Quillhaven v0.1 (https://github.com/quillhaven/quillhaven)";
    // Lyrics are kilobytes. The ceiling is far above any real one and low enough that the worst
    // body under it decodes and parses on the GUI thread in a few tens of milliseconds.
    static constexpr qint64 maximumBodyBytes = 1024 * 1024;
    // The whole transfer, however slowly its bytes come.
    static constexpr std::chrono::milliseconds transferDeadline = std::chrono::seconds(60);
    static constexpr Platform::TransferLimits defaultTransferLimits { maximumBodyBytes,
        transferDeadline };

    explicit LrclibAPI(QUrl baseAddress = QUrl(defaultBaseAddress.toString()));

    // Where later fetches go.
    [[nodiscard]] const QUrl &baseAddress() const { return m_baseAddress; }
    void setBaseAddress(QUrl baseAddress) { m_baseAddress = std::move(baseAddress); }
    // What later fetches may take; tests give small limits.
    [[nodiscard]] const Platform::TransferLimits &transferLimits() const { return m_limits; }
    void setTransferLimits(Platform::TransferLimits limits) { m_limits = limits; }

    [[nodiscard]] Fetch *fetch(const Track &track) const;

private:
    QUrl m_baseAddress;
    Platform::TransferLimits m_limits = defaultTransferLimits;
};

class LyricsStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LyricsStore)

public:
    // idle, loading, loaded (lines), plain (text), notFound, failed.
    class State
    {
    public:
        enum class Kind { Idle, Loading, Loaded, Plain, NotFound, Failed };

        State() = default;
        [[nodiscard]] static State idle() { return State(Kind::Idle); }
        [[nodiscard]] static State loading() { return State(Kind::Loading); }
        [[nodiscard]] static State loaded(QList<LyricLine> lines);
        [[nodiscard]] static State plain(QString text);
        [[nodiscard]] static State notFound() { return State(Kind::NotFound); }
        [[nodiscard]] static State failed() { return State(Kind::Failed); }

        [[nodiscard]] Kind kind() const { return m_kind; }
        // The lines of `loaded`, else empty; shared, never copied element by element.
        [[nodiscard]] const QList<LyricLine> &lines() const { return m_lines; }
        // The text of `plain`, else empty.
        [[nodiscard]] const QString &plainText() const { return m_plain; }

        friend bool operator==(const State &, const State &) = default;

    private:
        explicit State(Kind kind)
            : m_kind(kind)
        {
        }
        Kind m_kind = Kind::Idle;
        QList<LyricLine> m_lines;
        QString m_plain;
    };

    explicit LyricsStore(QObject *parent = nullptr);
    ~LyricsStore() override;

    void load(const Track &track);
    void clear();

    [[nodiscard]] const State &state() const { return m_state; }
    [[nodiscard]] const QList<LyricLine> &lines() const { return m_state.lines(); }
    [[nodiscard]] std::optional<qsizetype> activeIndex(double positionSec) const;

    // The client that fetches for this store.
    [[nodiscard]] LrclibAPI &api() { return m_api; }

Q_SIGNALS:
    void stateChanged();

private:
    void setState(State state);

    LrclibAPI m_api;
    State m_state;
    std::optional<QString> m_currentTrackID;
    QPointer<LrclibAPI::Fetch> m_fetch;
};

// One request in flight. It ends exactly once with finished(), carrying loaded, plain, notFound
// or failed, and deletes itself afterwards; hold it in a QPointer.
class LrclibFetch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LrclibFetch)

public:
    ~LrclibFetch() override;

    // Aborts the transfer; a fetch that has not ended yet ends at once with failed.
    void cancel();

    [[nodiscard]] bool isCancelled() const { return m_cancelled; }
    [[nodiscard]] bool isFinished() const { return m_finished; }
    [[nodiscard]] const LyricsStore::State &result() const { return m_result; }

Q_SIGNALS:
    void finished(const LyricsStore::State &state);

private:
    friend class LrclibAPI;
    LrclibFetch();

    void start(const QUrl &url, const Platform::TransferLimits &limits);
    void onTransferFinished();
    void finish(LyricsStore::State state);

    std::unique_ptr<Platform::BoundedGet> m_get;
    LyricsStore::State m_result = LyricsStore::State::failed();
    bool m_cancelled = false;
    bool m_finished = false;
};
