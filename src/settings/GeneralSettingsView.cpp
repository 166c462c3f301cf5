#include "settings/GeneralSettingsView.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

GeneralSettingsView::GeneralSettingsView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(u"General"_s, this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    setMinimumHeight(360);
}

GeneralSettingsView::~GeneralSettingsView() = default;
