#pragma once

#include <QString>

#include <functional>

namespace platform {

// One line on the system log (syslog when a log socket exists, else standard error).
// The line is always passed as data, never used as a format.
void writeSystemLog(const QString &line);

// Tests capture log lines here instead of the system log; an empty sink restores it.
using SystemLogSink = std::function<void(const QString &line)>;
void setSystemLogSink(SystemLogSink sink);

} // namespace platform
