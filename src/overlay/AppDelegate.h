#pragma once

#include <QObject>

#include <memory>

class NotchWindow;

// Starts the overlay once the application has finished launching and keeps it placed over the
// chosen screen for the whole run.
class AppDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)

public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    void screenParametersChanged();

    // Absent until launching has finished.
    [[nodiscard]] NotchWindow *notchWindow() const { return m_notchWindow.get(); }

private:
    std::unique_ptr<NotchWindow> m_notchWindow;
};
