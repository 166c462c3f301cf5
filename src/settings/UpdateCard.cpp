/*
 * Translates the update checker's state into the texts, glyph and colours of the card, without
 * keeping any state of its own.
 */
#include "settings/UpdateCard.h"

using namespace Qt::StringLiterals;

UpdateCardValues updateCardValues(const UpdateChecker::State &state)
{
    using Kind = UpdateChecker::State::Kind;
    switch (state.kind()) {
    // Idle looks the same as UpToDate, so the card has no separate look for it.
    case Kind::Idle:
    case Kind::UpToDate:
        return { u"Up to date"_s, StatusGlyph::CheckCircle, SystemColor::Green, SystemColor::Green,
            0.12, u"Check update"_s, false };
    case Kind::Checking:
        // The one state with isChecking set, and the one whose glyph has no path and needs
        // paintSpinner().
        return { u"Checking for updates"_s, StatusGlyph::Spinner, SystemColor::Teal,
            SystemColor::Teal, 0.12, u"Checking…"_s, true };
    case Kind::Available:
        return { u"Update Available"_s, StatusGlyph::DownArrowCircle, SystemColor::Yellow,
            SystemColor::Yellow, 0.1, u"Download update"_s, false };
    case Kind::Failed:
        return { u"Update check failed"_s, StatusGlyph::ExclamationCircle, SystemColor::Red,
            SystemColor::Red, 0.1, u"Try again"_s, false };
    }
    Q_UNREACHABLE();
    return {};
}

QString updateVersionText(const UpdateChecker::State &state, const QString &currentVersion)
{
    QString text = u"ver-"_s + currentVersion;
    // The release is optional, so it is tested before use. Running 1.2 with 1.3 available gives
    // "ver-1.2  →  ver-1.3"; in other states a release is ignored.
    if (const std::optional<UpdateChecker::Release> &release = state.release();
        state.kind() == UpdateChecker::State::Kind::Available && release)
        text += u"  →  ver-"_s + release->version;
    return text;
}
