#pragma once

#include <QWidget>

// The About tab of the Settings window.
class AboutSettingsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutSettingsView)

public:
    explicit AboutSettingsView(QWidget *parent = nullptr);
    ~AboutSettingsView() override;
};
