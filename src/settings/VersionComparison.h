#pragma once

#include <QStringView>

// True when `version` orders after `than`: runs of decimal digits compare by their numeric
// value (of any length), every other character as itself, case-sensitively, and a text orders
// after its own prefix. Nothing is stripped or normalised, so a leading "v" is a character.
[[nodiscard]] bool isNewer(QStringView version, QStringView than);
