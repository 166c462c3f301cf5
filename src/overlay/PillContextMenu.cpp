#include "overlay/PillContextMenu.h"

#include "settings/SettingsRouter.h"
#include "settings/SettingsWindow.h"
#include "settings/UpdateChecker.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

PillContextMenu::Actions PillContextMenu::applicationActions()
{
    return {
        .bringForward =
            [] {
                // The overlay never takes focus; the application's other window is the one to
                // come forward.
                if (SettingsWindow *window = SettingsWindow::current()) {
                    window->raise();
                    window->activateWindow();
                }
            },
        .openSettings = [] { openSettingsWindow(); },
        .startUpdateCheck = [] { UpdateChecker::shared()->check(); },
        .quit = [] { QCoreApplication::quit(); },
    };
}

PillContextMenu::PillContextMenu(QWidget *parent)
    : PillContextMenu(applicationActions(), parent)
{
}

PillContextMenu::PillContextMenu(Actions actions, QWidget *parent)
    : QMenu(parent)
    , m_actions(std::move(actions))
    , m_openSettings(addAction(u"Open Settings"_s))
    , m_checkForUpdates(addAction(u"Check for Updates\u2026"_s))
    , m_quit(addAction(u"Quit Quillhaven"_s))
{
    connect(m_openSettings, &QAction::triggered, this, &PillContextMenu::openSettings);
    connect(m_checkForUpdates, &QAction::triggered, this, &PillContextMenu::checkForUpdates);
    connect(m_quit, &QAction::triggered, this, [this] { m_actions.quit(); });
}

PillContextMenu::~PillContextMenu() = default;

void PillContextMenu::openSettings()
{
    // The window opens on the tab chosen last.
    m_actions.bringForward();
    m_actions.openSettings();
}

void PillContextMenu::checkForUpdates()
{
    m_actions.bringForward();
    SettingsRouter::shared()->setSelectedTab(SettingsTab::General);
    m_actions.openSettings();
    // Not serialised with a check already running; the state shows whichever ends last.
    m_actions.startUpdateCheck();
}
