#include "settings/LoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

const QString entryFileName = u"quillhaven.desktop"_s;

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
    if (!configHome.isEmpty() && QDir::isAbsolutePath(configHome))
        return QDir(configHome).filePath(u"autostart"_s);
    return QDir(QDir::homePath()).filePath(u".config/autostart"_s);
}

QString AutostartLoginItem::entryPath() const
{
    return QDir(m_autostartDirectory).filePath(entryFileName);
}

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

LoginItemStatus AutostartLoginItem::status() const
{
    QFile file(entryPath());
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return LoginItemStatus::NotRegistered;
    return entryIsHidden(file.readAll()) ? LoginItemStatus::NotRegistered
                                         : LoginItemStatus::Enabled;
}

bool AutostartLoginItem::registerItem(QString &error)
{
    if (!QDir().mkpath(m_autostartDirectory)) {
        error = u"Could not create the autostart folder %1"_s.arg(m_autostartDirectory);
        return false;
    }
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly)) {
        error = u"Could not write %1: %2"_s.arg(entryPath(), file.errorString());
        return false;
    }
    file.write(desktopEntry(m_executablePath).toUtf8());
    if (!file.commit()) {
        error = u"Could not write %1: %2"_s.arg(entryPath(), file.errorString());
        return false;
    }
    return true;
}

bool AutostartLoginItem::unregisterItem(QString &error)
{
    QFile file(entryPath());
    if (!file.exists())
        return true;
    if (!file.remove()) {
        error = u"Could not remove %1: %2"_s.arg(entryPath(), file.errorString());
        return false;
    }
    return true;
}
