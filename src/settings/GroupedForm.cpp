/*
 * Lays out a settings form as a column of sections, each a column of rows of fixed height. Layouts
 * place the rows one pixel apart, and FormSection's painting reads the resulting row positions to
 * draw the separators into those gaps. The panel is painted by the section itself, behind its
 * child widgets.
 */
#include "settings/GroupedForm.h"

#include "settings/ContinuousRoundedRect.h"
#include "settings/SystemColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int labelPixelSize = 13;

} // namespace

FormSection::FormSection(QWidget *parent)
    : QWidget(parent)
    , m_rows(new QVBoxLayout(this))
{
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(1); // the separator line
    // The height follows from the rows alone: three rows take 3 × 36 + 2 = 110.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QWidget *FormSection::addRow(const QString &label, QWidget *control)
{
    auto *row = new QWidget(this);
    row->setFixedHeight(rowHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(rowPadding, 0, rowPadding, 0);
    auto *text = new QLabel(label, row);
    QFont font = text->font();
    font.setPixelSize(labelPixelSize);
    text->setFont(font);
    layout->addWidget(text, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    // The row becomes the control's parent and deletes it along with itself.
    control->setParent(row);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    m_rows->addWidget(row);
    m_rowWidgets.append(row);
    return text;
}

void FormSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(palette());
    const QColor text = palette().color(QPalette::WindowText);

    QColor fill(Qt::white);
    fill.setAlphaF(dark ? 0.05 : 0.7);
    QColor border = text;
    border.setAlphaF(dark ? 0.1 : 0.08);
    // The half-pixel inset puts the 1-wide border on pixel centres and keeps it whole inside the
    // widget.
    const QPainterPath shape
        = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);

    QColor separator = text;
    separator.setAlphaF(dark ? 0.1 : 0.08);
    // Starts at the second row, as a separator belongs above it: its top is 37, so the line fills
    // y = 36, between the rows.
    for (qsizetype i = 1; i < m_rowWidgets.size(); ++i) {
        const int y = m_rowWidgets.at(i)->geometry().top() - 1;
        painter.fillRect(QRect(rowPadding, y, width() - 2 * rowPadding, 1), separator);
    }
}

GroupedForm::GroupedForm(QWidget *parent)
    : QWidget(parent)
    , m_sections(new QVBoxLayout(this))
{
    m_sections->setContentsMargins(margin, margin, margin, margin);
    m_sections->setSpacing(sectionSpacing);
    m_sections->addStretch(1);
}

FormSection *GroupedForm::addSection()
{
    auto *section = new FormSection(this);
    // The stretch added by the constructor stays last and keeps the sections at the top; the first
    // section goes in at index 0.
    m_sections->insertWidget(m_sections->count() - 1, section);
    return section;
}
