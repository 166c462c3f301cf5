#pragma once

#include <QString>

// Stand-in for the checker's state until the checker itself arrives.
enum class UpdateStateKind { Idle, Checking, UpToDate, Available, Failed };

#include "settings/SystemColors.h"

enum class StatusGlyph { CheckCircle, DownArrowCircle, ExclamationCircle, Spinner };

// What the update card shows for a state of the update check.
struct UpdateCardValues {
    QString statusTitle;
    StatusGlyph statusIcon;
    SystemColor iconColor;
    SystemColor tint;
    qreal tintOpacity;
    QString buttonLabel;
    bool isChecking;

    friend bool operator==(const UpdateCardValues &, const UpdateCardValues &) = default;
};

[[nodiscard]] UpdateCardValues updateCardValues(UpdateStateKind state);

// "ver-" + the running version, and while an update is available "  →  ver-" + the feed's
// version as the feed gives it.
[[nodiscard]] QString updateVersionText(
    UpdateStateKind state, const QString &currentVersion, const QString &availableVersion);
