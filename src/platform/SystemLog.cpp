#include "platform/SystemLog.h"

#include <QFileInfo>

#include <cstdio>
#include <syslog.h>

namespace platform {

namespace {

SystemLogSink &sink()
{
    static SystemLogSink s;
    return s;
}

bool hasSyslogSocket()
{
    static const bool present = QFileInfo::exists(QStringLiteral("/dev/log"));
    return present;
}

} // namespace

void writeSystemLog(const QString &line)
{
    if (sink()) {
        sink()(line);
        return;
    }
    const QByteArray utf8 = line.toUtf8();
    if (hasSyslogSocket()) {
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

} // namespace platform
