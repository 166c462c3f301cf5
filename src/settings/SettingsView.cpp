/*
 * Builds the tab bar and the pages, and keeps them in step with the shared router. A click does
 * not switch pages itself: it sets the router's tab, whose signal runs showSelectedTab(), the one
 * place that updates buttons, pages and title. A tab set from elsewhere takes the same path.
 */
#include "settings/SettingsView.h"

#include "settings/AboutSettingsView.h"
#include "settings/GeneralSettingsView.h"
#include "settings/SettingsGlyphs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int glyphSize = 24;

} // namespace

SettingsView::SettingsView(QWidget *parent)
    : QWidget(parent)
    , m_router(SettingsRouter::shared())
{
    setFixedWidth(width);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 6, 8, 6);
    bar->setSpacing(4);
    // Together with the stretch after the last tab, this centres the buttons.
    bar->addStretch();
    // Read once, so the glyphs keep this colour if the palette changes later. SettingsWindow sets
    // its palette before it creates the view, which inherits it here.
    const QColor glyphColor = palette().color(QPalette::WindowText);
    // Adds the button to the bar and records the tab, but leaves the page out of any layout until
    // the outer one exists. Each SettingsTab value needs one call, since showSelectedTab() uses
    // the result of page() without a null check.
    auto addTab = [&](SettingsTab tab, const QPainterPath &glyph, QWidget *page) {
        auto *button = new QToolButton(this);
        button->setText(title(tab));
        button->setIcon(SettingsGlyphs::icon(glyph, glyphColor));
        button->setIconSize(QSize(glyphSize, glyphSize));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setMinimumWidth(64);
        bar->addWidget(button);
        // A checkable button has already toggled itself when clicked arrives. Clicking the current
        // tab would leave it unchecked, so the else branch restores the checked state without a
        // router signal.
        connect(button, &QToolButton::clicked, this, [this, tab] {
            // Picking the tab that is shown is no change.
            if (m_router->selectedTab() != tab)
                m_router->setSelectedTab(tab);
            else
                showSelectedTab();
        });
        m_tabs.append({ tab, button, page });
    };
    addTab(SettingsTab::General, SettingsGlyphs::gear(), new GeneralSettingsView(this));
    addTab(SettingsTab::About, SettingsGlyphs::info(), new AboutSettingsView(this));
    bar->addStretch();

    auto *separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setForegroundRole(QPalette::Mid);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(separator);
    // Only the selected page is visible; hidden pages take no room, so the height follows it.
    for (const Tab &t : std::as_const(m_tabs))
        layout->addWidget(t.page);

    // Connected after the tabs exist; the direct call then applies the tab the router already
    // holds, for which no signal will come.
    connect(m_router, &SettingsRouter::selectedTabChanged, this, &SettingsView::showSelectedTab);
    showSelectedTab();
}

SettingsView::~SettingsView() = default;

// Null for a tab that was not added; tabButton() does the same.
QWidget *SettingsView::page(SettingsTab tab) const
{
    for (const Tab &t : m_tabs)
        if (t.tab == tab)
            return t.page;
    return nullptr;
}

QToolButton *SettingsView::tabButton(SettingsTab tab) const
{
    for (const Tab &t : m_tabs)
        if (t.tab == tab)
            return t.button;
    return nullptr;
}

QString SettingsView::title(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::General: return u"General"_s;
    case SettingsTab::About: return u"About"_s;
    }
    return {};
}

void SettingsView::showSelectedTab()
{
    const SettingsTab selected = m_router->selectedTab();
    // Hide before show, so that a tab's own hide handling runs before the next one appears.
    for (const Tab &t : std::as_const(m_tabs)) {
        // setChecked() does not emit clicked, so this does not feed back into the router.
        t.button->setChecked(t.tab == selected);
        if (t.tab != selected)
            t.page->hide();
    }
    page(selected)->show();
    // SettingsWindow listens for this title change and takes the title over.
    setWindowTitle(title(selected));
}
