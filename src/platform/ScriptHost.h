#pragma once

#include <QString>

#include <optional>

namespace platform {

struct ScriptResult {
    // The result's text form; absent when the result has none.
    std::optional<QString> text;
    // The error information when the script failed; the result is then meaningless.
    std::optional<QString> error;
};

// Runs a script for the desktop's music player and waits for its answer, at most about a second.
// Only the player's read-out and play/pause scripts are understood, answered from the player's
// MPRIS interface on the session bus; any other script fails. A failure's error information is
// the bus error's name and message.
[[nodiscard]] ScriptResult runScript(const QString &source);

} // namespace platform
