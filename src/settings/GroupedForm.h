#pragma once

#include <QWidget>

class QVBoxLayout;

// One section of a grouped settings form: rows of a label on the leading side and a control
// on the trailing side, on a rounded panel with separators between the rows.
class FormSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormSection)

public:
    static constexpr int rowHeight = 36;
    static constexpr int rowPadding = 10;
    static constexpr qreal cornerRadius = 6;

    explicit FormSection(QWidget *parent = nullptr);

    // Returns the row's label.
    QWidget *addRow(const QString &label, QWidget *control);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_rows;
    QList<QWidget *> m_rowWidgets;
};

// The grouped form: sections one under another, with the form's margins around them.
class GroupedForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GroupedForm)

public:
    static constexpr int margin = 20;
    static constexpr int sectionSpacing = 12;

    explicit GroupedForm(QWidget *parent = nullptr);

    FormSection *addSection();

private:
    QVBoxLayout *m_sections;
};
