#pragma once

#include <QObject>

class LoginItemService;

// The state behind the "Launch at Login" toggle. It is seeded once from the service's status
// and then keeps its own value; every change of it asks the service for that value, and a
// refusal puts the toggle back to what the service reports.
class LaunchAtLogin final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LaunchAtLogin)

public:
    explicit LaunchAtLogin(LoginItemService &service, QObject *parent = nullptr);

    [[nodiscard]] bool launchAtLogin() const { return m_launchAtLogin; }
    // The toggle's write. Writing the value it already holds changes nothing.
    void setLaunchAtLoginValue(bool enabled);

Q_SIGNALS:
    void launchAtLoginChanged();

private:
    void setLaunchAtLogin(bool enabled);

    LoginItemService &m_service;
    bool m_launchAtLogin;
};
