#pragma once

#include <chrono>
#include <optional>
#include <vector>

namespace Platform {

// When a window that stays on top answers another window coming above it. It raises at most once
// per interval, and gives up on a window that keeps coming back above it (another overlay that
// keeps itself on top, a screen keyboard): after a few quick returns, that window is left above
// for a while, so that the two never take turns without end. Time is passed in.
class RaiseLimiter final
{
public:
    using Clock = std::chrono::steady_clock;
    using Duration = std::chrono::milliseconds;

    struct Limits {
        Duration minInterval { 250 };
        // A window that covers again this soon after a raise has come back.
        Duration quickReturn { 1000 };
        // Quick returns in a row after which a window is left above.
        int strikes = 3;
        Duration backOff { 30000 };
    };

    enum class Answer {
        Raise, // once untilNextRaise() has passed
        LeaveAbove, // the window is being left above
        GiveUp, // the window has just come back once too often: leave it above from now
    };
    // `window` came to lie above at `now`.
    [[nodiscard]] Answer covered(unsigned window, Clock::time_point now);
    // How long until the next raise may go out; zero for at once.
    [[nodiscard]] Duration untilNextRaise(Clock::time_point now) const;
    // A raise went out at `now`.
    void raised(Clock::time_point now) { m_lastRaise = now; }
    // The window is gone; its record with it.
    void forget(unsigned window);

    [[nodiscard]] bool isLeftAbove(unsigned window, Clock::time_point now) const;

private:
    struct Record {
        unsigned window = 0;
        int strikes = 0;
        Clock::time_point lastCover;
        Clock::time_point leftAboveUntil;
    };
    void prune(Clock::time_point now);

    Limits m_limits;
    std::optional<Clock::time_point> m_lastRaise;
    // Only windows that have come back at least once; a handful at most.
    std::vector<Record> m_records;
};

} // namespace Platform
