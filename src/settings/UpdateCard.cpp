#include "settings/UpdateCard.h"

using namespace Qt::StringLiterals;

UpdateCardValues updateCardValues(UpdateStateKind state)
{
    switch (state) {
    case UpdateStateKind::Idle:
    case UpdateStateKind::UpToDate:
        return { u"Up to date"_s, StatusGlyph::CheckCircle, SystemColor::Green, SystemColor::Green,
            0.12, u"Check update"_s, false };
    case UpdateStateKind::Checking:
        return { u"Checking for updates"_s, StatusGlyph::Spinner, SystemColor::Teal,
            SystemColor::Teal, 0.12, u"Checking…"_s, true };
    case UpdateStateKind::Available:
        return { u"Update Available"_s, StatusGlyph::DownArrowCircle, SystemColor::Yellow,
            SystemColor::Yellow, 0.1, u"Download update"_s, false };
    case UpdateStateKind::Failed:
        return { u"Update check failed"_s, StatusGlyph::ExclamationCircle, SystemColor::Red,
            SystemColor::Red, 0.1, u"Try again"_s, false };
    }
    Q_UNREACHABLE();
    return {};
}

QString updateVersionText(
    UpdateStateKind state, const QString &currentVersion, const QString &availableVersion)
{
    QString text = u"ver-"_s + currentVersion;
    if (state == UpdateStateKind::Available)
        text += u"  →  ver-"_s + availableVersion;
    return text;
}
