#pragma once

#include "settings/SettingsRouter.h"

#include <QWidget>

class QToolButton;

// The content of the Settings window: the tab bar and the selected tab, 460 wide, as tall as
// the selected tab asks. The selection is SettingsRouter::shared()'s, both ways.
class SettingsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsView)

public:
    static constexpr int width = 460;

    explicit SettingsView(QWidget *parent = nullptr);
    ~SettingsView() override;

    [[nodiscard]] QWidget *page(SettingsTab tab) const;
    [[nodiscard]] QToolButton *tabButton(SettingsTab tab) const;
    [[nodiscard]] static QString title(SettingsTab tab);

private:
    struct Tab {
        SettingsTab tab;
        QToolButton *button;
        QWidget *page;
    };

    void showSelectedTab();

    SettingsRouter *m_router;
    QList<Tab> m_tabs;
};
