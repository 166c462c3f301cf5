#include "overlay/PillContextMenu.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

PillContextMenu::PillContextMenu(QWidget *parent)
    : QMenu(parent)
    , m_quit(addAction(u"Quit Quillhaven"_s))
{
    connect(m_quit, &QAction::triggered, this, [] { QCoreApplication::quit(); });
}

PillContextMenu::~PillContextMenu() = default;
