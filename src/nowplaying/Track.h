#pragma once

#include <QString>

#include <optional>

// The playing track as the player reports it.
struct Track {
    QString title;
    QString artist;
    QString album;
    double durationMs = 0;
    std::optional<QString> artworkURL;

    // Title, artist and album joined by "|"; a "|" inside a field is not escaped.
    [[nodiscard]] QString id() const;

    friend bool operator==(const Track &, const Track &) = default;
};
