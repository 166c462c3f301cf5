#pragma once

#include <QWidget>

class SettingsView;

// The Settings window: a fixed-size window around a SettingsView that follows its content's
// size. Closing it destroys it; the tab choice lives on in SettingsRouter.
class SettingsWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsWindow)

public:
    explicit SettingsWindow(QWidget *parent = nullptr);
    ~SettingsWindow() override;

    [[nodiscard]] SettingsView *view() const { return m_view; }

    // The open window, if any.
    [[nodiscard]] static SettingsWindow *current();

private:
    SettingsView *m_view;
};

// Opens the Settings window on the tab that SettingsRouter::shared() names, or brings it forward
// when it is open. Returns the window.
SettingsWindow *openSettingsWindow();
