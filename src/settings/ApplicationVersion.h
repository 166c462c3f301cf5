#pragma once

#include <QString>

#include <functional>
#include <optional>

// The application's short version as the build gives it, through one replaceable seam.
namespace ApplicationVersion {

// None when the build gives no version; the text unchanged otherwise (it may be empty).
[[nodiscard]] std::optional<QString> shortVersion();

// Tests answer shortVersion() here; an empty source restores the build's version.
using Source = std::function<std::optional<QString>()>;
void setSource(Source source);

} // namespace ApplicationVersion
