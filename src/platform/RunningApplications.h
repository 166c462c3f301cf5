#pragma once

#include <QString>

namespace Platform {

// Whether the application with this bundle identifier runs. Known identifiers map to the bus
// name their application owns while it runs; asking never starts the application. The
// identifier is compared as whole text, case-sensitively; an unknown one never runs.
// On the application's thread the bus is asked once; from then on the answer follows the bus's
// owner changes as the event loop delivers them, without a round trip. Nothing runs once the
// session bus is lost.
[[nodiscard]] bool isApplicationRunning(const QString &bundleIdentifier);

} // namespace Platform
