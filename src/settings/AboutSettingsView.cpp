#include "settings/AboutSettingsView.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AboutSettingsView::AboutSettingsView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(u"About"_s, this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    setMinimumHeight(360);
}

AboutSettingsView::~AboutSettingsView() = default;
