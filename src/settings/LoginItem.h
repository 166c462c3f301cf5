#pragma once

#include <QString>

#include <optional>

// What the login-item service reports for the application.
enum class LoginItemStatus { NotRegistered, Enabled, RequiresApproval, NotFound };

// The service that starts the application when the user logs in.
class LoginItemService
{
public:
    virtual ~LoginItemService() = default;

    [[nodiscard]] virtual LoginItemStatus status() const = 0;
    // Each returns false and describes the failure in `error` when the service refuses.
    [[nodiscard]] virtual bool registerItem(QString &error) = 0;
    [[nodiscard]] virtual bool unregisterItem(QString &error) = 0;
};

// The application's XDG autostart entry in the user's autostart folder: registered means the
// entry exists and is not hidden.
class AutostartLoginItem final : public LoginItemService
{
public:
    // Defaults: the running binary, and the autostart folder of the XDG base directories.
    AutostartLoginItem();
    AutostartLoginItem(QString executablePath, QString autostartDirectory);

    [[nodiscard]] LoginItemStatus status() const override;
    [[nodiscard]] bool registerItem(QString &error) override;
    [[nodiscard]] bool unregisterItem(QString &error) override;

    [[nodiscard]] QString entryPath() const;

    // $XDG_CONFIG_HOME/autostart when that variable holds an absolute path, else
    // ~/.config/autostart.
    [[nodiscard]] static QString defaultAutostartDirectory();
    [[nodiscard]] static QString desktopEntry(const QString &executablePath);
    // One argument of an Exec key, quoted and then escaped as a string value.
    [[nodiscard]] static QString execArgument(const QString &argument);
    // Why an entry naming `path` would not start the application, or none when it would: an
    // unknown or relative path, one that is not valid in the file system's encoding, or one
    // with a control character a desktop entry cannot hold.
    [[nodiscard]] static std::optional<QString> unusableExecutablePath(const QString &path);

private:
    QString m_executablePath;
    QString m_autostartDirectory;
};
