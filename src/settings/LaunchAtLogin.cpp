#include "settings/LaunchAtLogin.h"

#include "platform/SystemLog.h"
#include "settings/LoginItem.h"

using namespace Qt::StringLiterals;

LaunchAtLogin::LaunchAtLogin(LoginItemService &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_launchAtLogin(service.status() == LoginItemStatus::Enabled)
{
}

void LaunchAtLogin::setLaunchAtLoginValue(bool enabled)
{
    if (enabled == m_launchAtLogin)
        return;
    m_launchAtLogin = enabled;
    Q_EMIT launchAtLoginChanged();
    setLaunchAtLogin(enabled);
}

void LaunchAtLogin::setLaunchAtLogin(bool enabled)
{
    QString error;
    const bool ok = enabled ? m_service.registerItem(error) : m_service.unregisterItem(error);
    if (ok)
        return;
    Platform::writeSystemLog(u"Launch-at-login error: "_s + error);
    // A status that differs from the toggle flips it, which asks the service once more for
    // the state it already reports; a second refusal reads the same status and ends there.
    setLaunchAtLoginValue(m_service.status() == LoginItemStatus::Enabled);
}
