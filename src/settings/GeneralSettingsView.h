#pragma once

#include <QWidget>

// The General tab of the Settings window.
class GeneralSettingsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GeneralSettingsView)

public:
    explicit GeneralSettingsView(QWidget *parent = nullptr);
    ~GeneralSettingsView() override;
};
