#pragma once

#include "settings/SystemColors.h"
#include "settings/UpdateChecker.h"

#include <QString>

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

[[nodiscard]] UpdateCardValues updateCardValues(const UpdateChecker::State &state);

// "ver-" + the running version, and while an update is available "  →  ver-" + the feed's
// version as the feed gives it.
[[nodiscard]] QString updateVersionText(
    const UpdateChecker::State &state, const QString &currentVersion);
