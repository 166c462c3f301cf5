/*
 * Keeps the process-wide tab choice and tells listeners whenever it is set.
 */
#include "settings/SettingsRouter.h"

SettingsRouter *SettingsRouter::shared()
{
    static auto *const router = new SettingsRouter;
    return router;
}

void SettingsRouter::setSelectedTab(SettingsTab tab)
{
    // Stored before the signal, so that slots read the new tab. Setting the same tab signals too.
    m_selectedTab = tab;
    Q_EMIT selectedTabChanged();
}
