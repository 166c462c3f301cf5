/*
 * Judges each cover of our window by how soon it follows the last raise. Covers within quickReturn
 * are strikes against the covering window; at the limit it is left above for backOff. Strikes and
 * back-offs live in one record per window, which covered() prunes first.
 */
#include "platform/RaiseLimiter.h"

#include <algorithm>

namespace Platform {

RaiseLimiter::Answer RaiseLimiter::covered(unsigned window, Clock::time_point now)
{
    prune(now);
    auto record = std::find_if(m_records.begin(), m_records.end(),
        [window](const Record &r) { return r.window == window; });
    if (record != m_records.end() && now < record->leftAboveUntil)
        return Answer::LeaveAbove;

    if (!m_lastRaise || now - *m_lastRaise > m_limits.quickReturn) {
        // An ordinary cover, not a return.
        if (record != m_records.end())
            m_records.erase(record);
        return Answer::Raise;
    }
    if (record == m_records.end())
        record = m_records.insert(m_records.end(), Record { window });
    // Several events of one move above count once.
    else if (record->lastCover >= *m_lastRaise)
        return Answer::Raise;
    record->lastCover = now;
    // With a limit of 3, the first two quick returns answer Raise and the third GiveUp; covers
    // then get LeaveAbove until the back-off ends.
    if (++record->strikes < m_limits.strikes)
        return Answer::Raise;
    record->strikes = 0;
    record->leftAboveUntil = now + m_limits.backOff;
    return Answer::GiveUp;
}

RaiseLimiter::Duration RaiseLimiter::untilNextRaise(Clock::time_point now) const
{
    if (!m_lastRaise)
        return Duration::zero();
    const Clock::time_point due = *m_lastRaise + m_limits.minInterval;
    // Rounded up, so that waiting this long never ends before the raise is due.
    return now >= due ? Duration::zero() : std::chrono::ceil<Duration>(due - now);
}

// Drops the window's strikes and any running back-off.
void RaiseLimiter::forget(unsigned window)
{
    std::erase_if(
        m_records, [window](const Record &r) { return r.window == window; });
}

bool RaiseLimiter::isLeftAbove(unsigned window, Clock::time_point now) const
{
    // Nothing is pruned here, so an expired record may remain; the time check rules it out.
    return std::any_of(
        m_records.begin(), m_records.end(),
        [&](const Record &r) { return r.window == window && now < r.leftAboveUntil; });
}

void RaiseLimiter::prune(Clock::time_point now)
{
    // Neither left above nor recently back.
    std::erase_if(m_records, [&](const Record &r) {
        return now >= r.leftAboveUntil && now - r.lastCover > m_limits.quickReturn;
    });
}

} // namespace Platform
