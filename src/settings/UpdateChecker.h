#pragma once

#include "platform/Network.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class UpdateCheck;

// Asks the release feed whether a newer version than the running one exists. Checks are not
// serialised: each one publishes `checking` when it starts and its own outcome when it ends.
class UpdateChecker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateChecker)

public:
    // The decoded release feed.
    struct Release {
        QString version;
        QUrl url;
        std::optional<QString> notes;

        // One JSON object with a string "version", a string "url" holding a web link and an
        // optional string "notes" (null counts as absent); other keys are ignored. On failure
        // returns none and describes why in `error`.
        [[nodiscard]] static std::optional<Release> decode(const QByteArray &json, QString *error);

        friend bool operator==(const Release &, const Release &) = default;
    };

    // idle, checking, upToDate, available (with its release), failed.
    class State
    {
    public:
        enum class Kind { Idle, Checking, UpToDate, Available, Failed };

        State() = default;
        [[nodiscard]] static State idle() { return State(Kind::Idle); }
        [[nodiscard]] static State checking() { return State(Kind::Checking); }
        [[nodiscard]] static State upToDate() { return State(Kind::UpToDate); }
        [[nodiscard]] static State available(Release release);
        [[nodiscard]] static State failed() { return State(Kind::Failed); }

        [[nodiscard]] Kind kind() const { return m_kind; }
        // The release of `available`, else none.
        [[nodiscard]] const std::optional<Release> &release() const { return m_release; }

        friend bool operator==(const State &, const State &) = default;

    private:
        explicit State(Kind kind)
            : m_kind(kind)
        {
        }
        Kind m_kind = Kind::Idle;
        std::optional<Release> m_release;
    };

    // The feed is a few hundred bytes; the ceiling is far above that.
    static constexpr Platform::TransferLimits transferLimits { 256 * 1024,
        std::chrono::seconds(60) };

    // Created on first use, reading AppInfo::updateFeedURL(); never released.
    [[nodiscard]] static UpdateChecker *shared();

    // A checker of its own feed, for tests.
    explicit UpdateChecker(QUrl feedUrl, QObject *parent = nullptr);
    ~UpdateChecker() override;

    [[nodiscard]] const State &state() const { return m_state; }

    // Where later checks read the feed; tests point the shared checker at a loopback server.
    [[nodiscard]] const QUrl &feedUrl() const { return m_feedUrl; }
    void setFeedUrl(QUrl feedUrl) { m_feedUrl = std::move(feedUrl); }
    // What later checks may take; tests give small limits.
    void setTransferLimits(Platform::TransferLimits limits) { m_limits = limits; }

    // Starts a check on the GUI thread and returns at once. The returned handle belongs to the
    // checker: it reports the end of this check and lets its caller cancel it (a cancelled
    // check ends failed, like any other failed one); keep it in a QPointer.
    UpdateCheck *check();

    // Opens the release's link in `available`; does nothing in any other state.
    void openDownload() const;

    // The running application's version; "0" when the build gives none.
    [[nodiscard]] static QString currentVersion();

Q_SIGNALS:
    void stateChanged();

private:
    void finish(UpdateCheck *check);
    void setState(State state);

    QUrl m_feedUrl;
    Platform::TransferLimits m_limits = transferLimits;
    State m_state;
};

// One running check of an UpdateChecker.
class UpdateCheck final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateCheck)

public:
    // Aborts the exchange if it is still under way; the check then ends failed.
    void cancel();

Q_SIGNALS:
    // After the check's outcome was published; the handle is deleted later.
    void finished();

private:
    friend class UpdateChecker;
    UpdateCheck(
        const QNetworkRequest &request, Platform::TransferLimits limits, UpdateChecker *checker);

    Platform::BoundedGet m_get;
};

// One line on the system log: "Update check failed: " followed by the description.
void logUpdateCheckFailure(const QString &description);
