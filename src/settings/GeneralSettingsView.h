#pragma once

#include "settings/UpdateChecker.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class FlatButton;
class GroupedForm;
class LaunchAtLogin;
class LoginItemService;
class ToggleSwitch;
class UpdateCardView;

// The General tab: the update card, then the form with launch at login, feedback and quit.
// Every showing of the tab starts an update check, cancelled if the tab is hidden before it
// ends.
class GeneralSettingsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeneralSettingsView)

public:
    static constexpr int minimumTabHeight = 360;
    static constexpr int cardMargin = 20;

    // The shared update checker and the application's autostart entry.
    explicit GeneralSettingsView(QWidget *parent = nullptr);
    GeneralSettingsView(
        UpdateChecker &updater, LoginItemService &loginItems, QWidget *parent = nullptr);
    ~GeneralSettingsView() override;

    [[nodiscard]] UpdateCardView *updateCard() const { return m_card; }
    [[nodiscard]] ToggleSwitch *launchAtLoginToggle() const { return m_toggle; }
    [[nodiscard]] FlatButton *feedbackButton() const { return m_feedback; }
    [[nodiscard]] FlatButton *quitButton() const { return m_quit; }
    [[nodiscard]] GroupedForm *form() const { return m_form; }
    // The check started by the latest showing, while it runs.
    [[nodiscard]] UpdateCheck *appearanceCheck() const { return m_appearanceCheck; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    GeneralSettingsView(UpdateChecker &updater, std::unique_ptr<LoginItemService> ownLoginItems,
        LoginItemService *loginItems, QWidget *parent);
    void updateButtonAction();
    void showUpdateState();

    UpdateChecker &m_updater;
    std::unique_ptr<LoginItemService> m_ownLoginItems;
    LaunchAtLogin *m_launchAtLogin;
    UpdateCardView *m_card;
    GroupedForm *m_form;
    ToggleSwitch *m_toggle;
    FlatButton *m_feedback;
    FlatButton *m_quit;
    QPointer<UpdateCheck> m_appearanceCheck;
};
