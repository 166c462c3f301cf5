#pragma once

#include "nowplaying/Track.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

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
[[nodiscard]] QList<LyricLine> parse(const QString &text);
}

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

Q_SIGNALS:
    void stateChanged();

private:
    State m_state;
};
