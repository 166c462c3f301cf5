#pragma once

#include <QString>

namespace Platform {

// Whether the application with this bundle identifier runs. Known identifiers map to the bus
// name their application owns while it runs; asking never starts the application. The
// identifier is compared as whole text, case-sensitively; an unknown one never runs.
[[nodiscard]] bool isApplicationRunning(const QString &bundleIdentifier);

} // namespace Platform
