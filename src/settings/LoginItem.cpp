/*
 * Keeps launch at login as a desktop entry file in the user's autostart folder, with that file as
 * the only state. Registering checks the executable's path, builds the text with its path quoted,
 * and puts a finished file in place by a rename. Unregistering deletes the file, and status()
 * reads it afresh at each call. Failures come back as false with a message in the error argument.
 */
#include "settings/LoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString entryFileName = u"quillhaven.desktop"_s;

// The first Hidden key in the [Desktop Entry] group decides; the same key in another group is
// passed over. Blanks around the equals sign are dropped, so "Hidden = true" hides the entry,
// while "Hidden=True" does not, as case counts.
bool entryIsHidden(const QByteArray &content)
{
    bool inMainGroup = false;
    for (const QByteArray &rawLine : content.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || line.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals > 0 && line.left(equals).trimmed() == "Hidden")
            return line.mid(equals + 1).trimmed() == "true";
    }
    return false;
}

} // namespace

AutostartLoginItem::AutostartLoginItem()
    : AutostartLoginItem(QCoreApplication::applicationFilePath(), defaultAutostartDirectory())
{
}

AutostartLoginItem::AutostartLoginItem(QString executablePath, QString autostartDirectory)
    : m_executablePath(std::move(executablePath))
    , m_autostartDirectory(std::move(autostartDirectory))
{
}

QString AutostartLoginItem::defaultAutostartDirectory()
{
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored like an unset one, and the folder under the home
    // directory is used.
    if (!configHome.isEmpty() && QDir::isAbsolutePath(configHome))
        return QDir(configHome).filePath(u"autostart"_s);
    return QDir(QDir::homePath()).filePath(u".config/autostart"_s);
}

QString AutostartLoginItem::entryPath() const
{
    return QDir(m_autostartDirectory).filePath(entryFileName);
}

// Works in two passes, which a reader undoes in reverse. Quoting puts a backslash before the four
// special characters and doubles a percent sign, which would otherwise begin a field code. The
// second pass doubles each backslash again: a$b becomes "a\$b", then "a\\$b" in the file, and one
// backslash in the path ends as four.
QString AutostartLoginItem::execArgument(const QString &argument)
{
    QString quoted = u"\""_s;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        else if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';

    // The string escapes of the key file apply on top of the quoting.
    QString escaped;
    for (const QChar c : std::as_const(quoted)) {
        switch (c.unicode()) {
        case '\\': escaped += u"\\\\"_s; break;
        case '\n': escaped += u"\\n"_s; break;
        case '\t': escaped += u"\\t"_s; break;
        case '\r': escaped += u"\\r"_s; break;
        default: escaped += c;
        }
    }
    return escaped;
}

QString AutostartLoginItem::desktopEntry(const QString &executablePath)
{
    return u"[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Quillhaven\n"
           "Comment=Lyrics that live in your notch\n"
           "Exec="_s
        + execArgument(executablePath)
        + u"\n"
          "Terminal=false\n"
          "X-GNOME-Autostart-enabled=true\n"_s;
}

// A missing or unreadable entry counts as not registered. The Exec line is not compared, so an
// entry naming another executable still reads as enabled.
LoginItemStatus AutostartLoginItem::status() const
{
    QFile file(entryPath());
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return LoginItemStatus::NotRegistered;
    return entryIsHidden(file.readAll()) ? LoginItemStatus::NotRegistered
                                         : LoginItemStatus::Enabled;
}

// Gives the reason why the path cannot be used, or none when it can. The absolute-path check comes
// before the encoding check, whose exists() call would otherwise depend on the working directory.
std::optional<QString> AutostartLoginItem::unusableExecutablePath(const QString &path)
{
    if (path.isEmpty())
        return u"The application's own path is unknown"_s;
    if (!QDir::isAbsolutePath(path))
        return u"The application's path is not absolute: %1"_s.arg(path);
    // A name that is not valid in the file system's encoding comes back with replacement
    // characters, and the entry would name another file.
    const bool representable = QFile::decodeName(QFile::encodeName(path)) == path
        && (!path.contains(QChar::ReplacementCharacter) || QFileInfo::exists(path));
    if (!representable)
        return u"The application's path cannot be written into an autostart entry: %1"_s.arg(path);
    // A desktop entry's values hold no control characters but those it has escapes for.
    const bool writable = std::none_of(path.begin(), path.end(), [](QChar c) {
        return c.category() == QChar::Other_Control && c != u'\n' && c != u'\t' && c != u'\r';
    });
    if (!writable)
        return u"The application's path holds a control character: %1"_s.arg(path);
    return std::nullopt;
}

bool AutostartLoginItem::registerItem(QString &error)
{
    // Checked before anything is created, so a refused path leaves the disk as it was.
    if (const std::optional<QString> why = unusableExecutablePath(m_executablePath)) {
        error = *why;
        return false;
    }
    if (!QDir().mkpath(m_autostartDirectory)) {
        error = u"Could not create the autostart folder %1"_s.arg(m_autostartDirectory);
        return false;
    }
    // Written beside the entry and renamed over it: an entry that is a symbolic link is
    // replaced by our own file, never written through, wherever the link points.
    QTemporaryFile file(QDir(m_autostartDirectory).filePath(entryFileName + u".XXXXXX"_s));
    if (!file.open()) {
        error = u"Could not write %1: %2"_s.arg(entryPath(), file.errorString());
        return false;
    }
    const QByteArray content = desktopEntry(m_executablePath).toUtf8();
    // The steps run in order and stop at the first failure. The content is synced before the
    // rename, so a crash should not leave the entry's name on an unwritten file. The temporary
    // file starts out private to its owner and gets the usual read rights here.
    const bool written = file.write(content) == content.size() && file.flush()
        && ::fsync(file.handle()) == 0
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (!written) {
        error = u"Could not write %1: %2"_s.arg(entryPath(), file.errorString());
        return false;
    }
    // Both names lie in the same folder, hence on one file system, where rename replaces the old
    // entry in a single step.
    if (::rename(QFile::encodeName(file.fileName()).constData(),
            QFile::encodeName(entryPath()).constData())
        != 0) {
        error = u"Could not write %1: %2"_s.arg(
            entryPath(), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Each failing return above leaves automatic removal on, which clears the temporary file away;
    // after the rename it has become the entry and must stay.
    file.setAutoRemove(false);
    return true;
}

bool AutostartLoginItem::unregisterItem(QString &error)
{
    // A link is removed itself, never what it points to.
    QFile file(entryPath());
    // exists() follows links and is false for a dangling one, so the link test is needed to remove
    // that too. With nothing there, the goal is already met and the call succeeds.
    if (!QFileInfo(file).isSymLink() && !file.exists())
        return true;
    if (!file.remove()) {
        error = u"Could not remove %1: %2"_s.arg(entryPath(), file.errorString());
        return false;
    }
    return true;
}
