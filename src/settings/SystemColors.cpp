/*
 * Maps colour names to light or dark shades, and derives both the appearance and the dimmed text
 * colour from a palette.
 */
#include "settings/SystemColors.h"

#include <QPalette>

QColor systemColor(SystemColor color, bool dark)
{
    switch (color) {
    case SystemColor::Green: return dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
    case SystemColor::Teal: return dark ? QColor(64, 200, 224) : QColor(48, 176, 199);
    case SystemColor::Yellow: return dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
    case SystemColor::Red: return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case SystemColor::Blue: return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    }
    // Each enumerator returns above; a new one needs its own case, because reaching this point is
    // undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

bool isDarkAppearance(const QPalette &palette)
{
    // Lightness runs from 0 to 255, so this splits at the middle: the settings window's background
    // (38, 38, 40) has 39 and counts as dark.
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor secondaryTextColor(const QPalette &palette)
{
    return palette.color(QPalette::PlaceholderText);
}
