#pragma once

#include <QMenu>

#include <functional>

// The menu of a secondary click on the pill: "Open Settings", "Check for Updates…" and
// "Quit Quillhaven".
class PillContextMenu final : public QMenu
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PillContextMenu)

public:
    // What the items call on the rest of the application; tests replace them.
    struct Actions {
        std::function<void()> bringForward; // the application comes to the front
        std::function<void()> openSettings; // opens the Settings window, or brings it forward
        std::function<void()> startUpdateCheck; // starts a check of the shared update checker
        std::function<void()> quit;
    };
    [[nodiscard]] static Actions applicationActions();

    explicit PillContextMenu(QWidget *parent = nullptr);
    explicit PillContextMenu(Actions actions, QWidget *parent = nullptr);
    ~PillContextMenu() override;

    [[nodiscard]] QAction *openSettingsAction() const { return m_openSettings; }
    [[nodiscard]] QAction *checkForUpdatesAction() const { return m_checkForUpdates; }
    [[nodiscard]] QAction *quitAction() const { return m_quit; }

private:
    void openSettings();
    void checkForUpdates();

    Actions m_actions;
    QAction *m_openSettings;
    QAction *m_checkForUpdates;
    QAction *m_quit;
};
