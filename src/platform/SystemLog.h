#pragma once

#include <QString>

#include <functional>

namespace Platform {

// One line on the system log (syslog when a log socket exists, else standard error).
// The line is always passed as data, never used as a format. Text from outside may hold line
// breaks that would forge a further line: every control character (and the Unicode line and
// paragraph separators) is written escaped, see escapedLogLine().
void writeSystemLog(const QString &line);

// `line` on one line: line feed, carriage return and tab as \n, \r and \t, other control
// characters as \xNN, U+2028 and U+2029 as \u2028 and \u2029; all else as it is.
[[nodiscard]] QString escapedLogLine(const QString &line);

// Tests capture log lines (escaped) here instead of the system log; an empty sink restores it.
using SystemLogSink = std::function<void(const QString &line)>;
void setSystemLogSink(SystemLogSink sink);

} // namespace Platform
