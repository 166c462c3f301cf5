#pragma once

#include <QMenu>

// The menu of a secondary click on the pill.
class PillContextMenu final : public QMenu
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PillContextMenu)

public:
    explicit PillContextMenu(QWidget *parent = nullptr);
    ~PillContextMenu() override;

    [[nodiscard]] QAction *quitAction() const { return m_quit; }

private:
    QAction *m_quit;
};
