#pragma once

#include <QObject>

// The tabs of the Settings window, in their order.
enum class SettingsTab { General, About };

// Which tab the Settings window shows. The choice lives here, not in the window, so that it
// outlives the window and code outside it can pick the tab before opening it.
class SettingsRouter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsRouter)

public:
    // Created on first use, never released.
    [[nodiscard]] static SettingsRouter *shared();

    [[nodiscard]] SettingsTab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(SettingsTab tab);

Q_SIGNALS:
    void selectedTabChanged();

private:
    SettingsRouter() = default;

    SettingsTab m_selectedTab = SettingsTab::General;
};
