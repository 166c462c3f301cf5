/*
 * Builds the General tab and ties its controls to the services behind them. The update checker's
 * state flows through showUpdateState() into the card, and the card's button flows back as a check
 * or a download. The toggle and LaunchAtLogin follow each other in both directions. Showing and
 * hiding the tab start and cancel one check, held in m_appearanceCheck.
 */
#include "settings/GeneralSettingsView.h"

#include "settings/AppInfo.h"
#include "settings/Feedback.h"
#include "settings/FlatButton.h"
#include "settings/GroupedForm.h"
#include "settings/HoverHighlight.h"
#include "settings/LaunchAtLogin.h"
#include "settings/LoginItem.h"
#include "settings/ToggleSwitch.h"
#include "settings/UpdateCardView.h"
#include "settings/UpdateChecker.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The view owns the login item service made here. The shared checker is dereferenced at once, so
// it must exist by now.
GeneralSettingsView::GeneralSettingsView(QWidget *parent)
    : GeneralSettingsView(
        *UpdateChecker::shared(), std::make_unique<AutostartLoginItem>(), nullptr, parent)
{
}

// Both services are borrowed and kept by reference, so they must outlive their use by the view.
GeneralSettingsView::GeneralSettingsView(
    UpdateChecker &updater, LoginItemService &loginItems, QWidget *parent)
    : GeneralSettingsView(updater, nullptr, &loginItems, parent)
{
}

// Exactly one of ownLoginItems and loginItems is set. m_ownLoginItems must stay declared before
// m_launchAtLogin, which reads the service while it is constructed. As a child object,
// m_launchAtLogin is deleted after the members, so its destructor must not touch an owned service.
GeneralSettingsView::GeneralSettingsView(UpdateChecker &updater,
    std::unique_ptr<LoginItemService> ownLoginItems, LoginItemService *loginItems, QWidget *parent)
    : QWidget(parent)
    , m_updater(updater)
    , m_ownLoginItems(std::move(ownLoginItems))
    , m_launchAtLogin(new LaunchAtLogin(loginItems ? *loginItems : *m_ownLoginItems, this))
    , m_card(new UpdateCardView(this))
    , m_form(new GroupedForm(this))
    , m_toggle(new ToggleSwitch)
    , m_feedback(hoverHighlight(new FlatButton(u"Send Feedback"_s, FlatButton::Kind::Bordered)))
    , m_quit(hoverHighlight(new FlatButton(u"Quit Quillhaven"_s, FlatButton::Kind::Bordered)))
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *cardHolder = new QVBoxLayout;
    cardHolder->setContentsMargins(cardMargin, cardMargin, cardMargin, 0);
    cardHolder->addWidget(m_card);
    root->addLayout(cardHolder);
    root->addWidget(m_form, 1);
    setMinimumHeight(minimumTabHeight);

    FormSection *login = m_form->addSection();
    login->addRow(u"Launch at Login"_s, m_toggle);
    // Set before the connection below, so that showing the initial state does not write it back to
    // the service.
    m_toggle->setChecked(m_launchAtLogin->launchAtLogin());
    connect(m_toggle, &QAbstractButton::toggled, m_launchAtLogin,
        &LaunchAtLogin::setLaunchAtLoginValue);
    connect(m_launchAtLogin, &LaunchAtLogin::launchAtLoginChanged, this, [this] {
        // When the service refuses, the value flips back and the toggle follows. Blocked signals
        // keep that correction from coming back as a new write from the toggle.
        const QSignalBlocker blocker(m_toggle);
        m_toggle->setChecked(m_launchAtLogin->launchAtLogin());
    });

    FormSection *actions = m_form->addSection();
    actions->addRow(u"Support"_s, m_feedback);
    actions->addRow(u"Quit"_s, m_quit);
    connect(
        m_feedback, &QAbstractButton::clicked, this,
        [] { Feedback::send(AppInfo::feedbackEmail()); });
    connect(m_quit, &QAbstractButton::clicked, this, [] { QCoreApplication::quit(); });

    connect(m_card->button(), &QAbstractButton::clicked, this,
        &GeneralSettingsView::updateButtonAction);
    connect(&m_updater, &UpdateChecker::stateChanged, this, &GeneralSettingsView::showUpdateState);
    // The signal reports later changes only; this call shows the state the checker is in already.
    showUpdateState();
}

GeneralSettingsView::~GeneralSettingsView()
{
    // Going away ends the tab's presence like hiding it does.
    if (m_appearanceCheck)
        m_appearanceCheck->cancel();
}

void GeneralSettingsView::showUpdateState()
{
    m_card->setState(m_updater.state(), UpdateChecker::currentVersion());
}

void GeneralSettingsView::updateButtonAction()
{
    if (m_updater.state().kind() == UpdateChecker::State::Kind::Available) {
        m_updater.openDownload();
        return;
    }
    // Not tied to the tab: it runs to its end when the tab or the window goes away.
    m_updater.check();
}

void GeneralSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window system's own shows and hides (minimising) are no new showing of the tab.
    if (event->spontaneous())
        return;
    // A QPointer holds the check, so it reads null once the check object is deleted, and hiding
    // the tab then cancels nothing.
    m_appearanceCheck = m_updater.check();
}

void GeneralSettingsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    if (m_appearanceCheck)
        m_appearanceCheck->cancel();
    // Forgotten here, so the destructor does not cancel the same check again.
    m_appearanceCheck = nullptr;
}
