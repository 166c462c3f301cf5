#pragma once

class QNetworkAccessManager;

namespace platform {

// The one network access manager of the process, created on first use on the GUI thread.
[[nodiscard]] QNetworkAccessManager &sharedNetworkAccessManager();

} // namespace platform
