// A stand-in for the player's desktop client on the session bus, driven by lines on standard
// input, for end-to-end tests, benchmarks and screenshots. It owns the client's MPRIS name at
// start (unless started with --not-running), prints "ready", and then answers every command line
// with exactly one line: "ok", "ok <values>" or "error <reason>", once the command has taken
// effect. End of input leaves the process.
//
// A command is a word, then its arguments separated by tab characters (a single argument may
// follow a space):
//   track KEY=VALUE...  replace the metadata with one track. Keys: title, artist (repeat it for
//                       several artists; "artist=" alone sends one empty name, no artist key
//                       sends an empty list), album, length (milliseconds), art (cover link),
//                       trackid. Example: track<TAB>title=Song<TAB>artist=Band<TAB>length=215000
//   no-track            empty metadata (nothing loaded)
//   style client|standard  D-Bus types of later tracks: as the real client sends them (length
//                       uint64, track id a string; the default) or as the MPRIS rules say
//   play | pause | stop the playback status
//   seek SECONDS        the position, in decimal seconds
//   advance on|off      whether the position grows with real time while playing (on at start)
//   hang                read calls and answer none (callers time out)
//   fail                answer every call with an error
//   answer              answer normally again
//   quit                give up the bus name: the player has quit
//   launch              take the bus name again: the player has started
//   state               "ok <status> <position seconds> <PlayPause calls> <property reads>"
//   exit                leave the process

#include "support/FakeSpotifyPlayer.h"

#include <QCoreApplication>
#include <QHash>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class Driver final : public QObject
{
public:
    Driver()
    {
        m_player.setPositionAdvances(true);
        connect(&m_input, &QSocketNotifier::activated, this, &Driver::readInput);
    }

    bool launch() { return m_player.launch(); }

private:
    void readInput()
    {
        char chunk[4096];
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count <= 0) {
            m_input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        m_pending.append(chunk, count);
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_pending.left(end)).remove(u'\r');
            m_pending.remove(0, end + 1);
            if (!line.isEmpty())
                reply(run(line));
        }
    }

    static void reply(const QString &line)
    {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        std::fflush(stdout);
    }

    QString run(const QString &line)
    {
        qsizetype wordEnd = 0;
        while (wordEnd < line.size() && line[wordEnd] != u' ' && line[wordEnd] != u'\t')
            ++wordEnd;
        const QString command = line.left(wordEnd);
        const QString rest = line.mid(wordEnd + 1);
        const QStringList args = rest.isEmpty() ? QStringList() : rest.split(u'\t');

        if (command == u"track"_s)
            return setTrack(args);
        if (command == u"no-track"_s) {
            m_player.setMetadata({});
            return u"ok"_s;
        }
        if (command == u"style"_s) {
            if (rest == u"client"_s)
                m_style = FakeSpotifyPlayer::Style::Client;
            else if (rest == u"standard"_s)
                m_style = FakeSpotifyPlayer::Style::Standard;
            else
                return u"error style is client or standard"_s;
            return u"ok"_s;
        }
        if (command == u"play"_s || command == u"pause"_s || command == u"stop"_s) {
            static const QHash<QString, QString> statuses { { u"play"_s, u"Playing"_s },
                { u"pause"_s, u"Paused"_s }, { u"stop"_s, u"Stopped"_s } };
            m_player.setPlaybackStatus(statuses.value(command));
            return u"ok"_s;
        }
        if (command == u"seek"_s) {
            bool ok = false;
            const double seconds = rest.toDouble(&ok);
            if (!ok)
                return u"error seek takes decimal seconds"_s;
            m_player.setPositionUs(static_cast<qint64>(seconds * 1e6));
            return u"ok"_s;
        }
        if (command == u"advance"_s) {
            if (rest != u"on"_s && rest != u"off"_s)
                return u"error advance is on or off"_s;
            m_player.setPositionAdvances(rest == u"on"_s);
            return u"ok"_s;
        }
        if (command == u"hang"_s || command == u"fail"_s || command == u"answer"_s) {
            m_player.setAnswer(command == u"hang"_s ? FakeSpotifyPlayer::Answer::Never
                    : command == u"fail"_s          ? FakeSpotifyPlayer::Answer::WithError
                                                    : FakeSpotifyPlayer::Answer::Normally);
            return u"ok"_s;
        }
        if (command == u"quit"_s) {
            m_player.quit();
            return u"ok"_s;
        }
        if (command == u"launch"_s)
            return m_player.launch() ? u"ok"_s : u"error the bus name is taken"_s;
        if (command == u"state"_s) {
            return u"ok %1 %2 %3 %4"_s.arg(m_player.playbackStatus())
                .arg(static_cast<double>(m_player.positionUs()) / 1e6)
                .arg(m_player.playPauseCalls())
                .arg(m_player.propertyReads());
        }
        if (command == u"exit"_s) {
            QCoreApplication::quit();
            return u"ok"_s;
        }
        return u"error unknown command "_s + command;
    }

    QString setTrack(const QStringList &args)
    {
        FakeSpotifyPlayer::TrackInfo track;
        for (const QString &arg : args) {
            const qsizetype equals = arg.indexOf(u'=');
            if (equals < 0)
                return u"error track takes KEY=VALUE arguments"_s;
            const QString key = arg.left(equals);
            const QString value = arg.mid(equals + 1);
            if (key == u"title"_s) {
                track.title = value;
            } else if (key == u"artist"_s) {
                track.artists.append(value);
            } else if (key == u"album"_s) {
                track.album = value;
            } else if (key == u"length"_s) {
                bool ok = false;
                track.lengthMs = value.toLongLong(&ok);
                if (!ok)
                    return u"error length takes whole milliseconds"_s;
            } else if (key == u"art"_s) {
                track.artUrl = value;
            } else if (key == u"trackid"_s) {
                track.trackId = value;
            } else {
                return u"error unknown track key "_s + key;
            }
        }
        m_player.setTrack(track, m_style);
        return u"ok"_s;
    }

    FakeSpotifyPlayer m_player;
    FakeSpotifyPlayer::Style m_style = FakeSpotifyPlayer::Style::Client;
    QSocketNotifier m_input { STDIN_FILENO, QSocketNotifier::Read };
    QByteArray m_pending;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Driver driver;
    if (!QCoreApplication::arguments().contains(u"--not-running"_s) && !driver.launch()) {
        std::fprintf(stderr, "fake_spotify_player: cannot own the player's bus name\n");
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
