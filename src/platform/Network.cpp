#include "platform/Network.h"

#include <QNetworkAccessManager>

namespace platform {

QNetworkAccessManager &sharedNetworkAccessManager()
{
    // Never destroyed: replies may still refer to it while the process ends.
    static auto *manager = new QNetworkAccessManager;
    return *manager;
}

} // namespace platform
