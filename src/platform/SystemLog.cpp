/*
 * Turns a text into a single escaped line and hands it to one of three outlets: the replacement
 * sink if one is set, else syslog when its socket exists, else standard error. Escaping comes
 * first, so a sink receives the very line the log would have got.
 */
#include "platform/SystemLog.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <syslog.h>

using namespace Qt::StringLiterals;

namespace Platform {

namespace {

SystemLogSink &sink()
{
    static SystemLogSink s;
    return s;
}

bool hasSyslogSocket()
{
    // Looked up once, for the first line that goes past the sink; a socket that appears later is
    // not noticed.
    static const bool present = QFileInfo::exists(QStringLiteral("/dev/log"));
    return present;
}

} // namespace

QString escapedLogLine(const QString &line)
{
    // Other_Control covers U+0000 to U+001F and U+007F to U+009F. The two separators have
    // categories of their own, so they are tested by value.
    const auto needsEscape = [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator;
    };
    if (std::none_of(line.begin(), line.end(), needsEscape))
        return line;
    QString escaped;
    escaped.reserve(line.size() + 16);
    for (const QChar c : line) {
        if (!needsEscape(c)) {
            escaped += c;
            continue;
        }
        switch (c.unicode()) {
        case u'\n': escaped += u"\\n"_s; break;
        case u'\r': escaped += u"\\r"_s; break;
        case u'\t': escaped += u"\\t"_s; break;
        default:
            // Padding keeps the width fixed: U+0007 becomes \x07. Control characters all lie below
            // 0x100, so the four-digit form is reached by the two separators.
            if (c.unicode() < 0x100)
                escaped += u"\\x"_s + QString::number(c.unicode(), 16).rightJustified(2, u'0');
            else
                escaped += u"\\u"_s + QString::number(c.unicode(), 16).rightJustified(4, u'0');
        }
    }
    return escaped;
}

void writeSystemLog(const QString &text)
{
    const QString line = escapedLogLine(text);
    if (sink()) {
        sink()(line);
        return;
    }
    const QByteArray utf8 = line.toUtf8();
    if (hasSyslogSocket()) {
        // The static's initializer runs openlog a single time, ahead of the first syslog call.
        static const bool opened = [] {
            openlog("quillhaven", LOG_PID, LOG_USER);
            return true;
        }();
        Q_UNUSED(opened)
        syslog(LOG_NOTICE, "%s", utf8.constData());
    } else {
        std::fprintf(stderr, "%s\n", utf8.constData());
    }
}

void setSystemLogSink(SystemLogSink newSink)
{
    sink() = std::move(newSink);
}

} // namespace Platform
