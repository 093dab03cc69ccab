/*
 * Stacks rows in a box and paints the box's background, border and hairlines itself, beneath the
 * child widgets. The list of row widgets ties this together: adding a row appends to it, a caption
 * goes into its last entry, and painting walks it to place the lines. Captions therefore have to
 * be added straight after the row they explain.
 */
#include "FolbyUI/Settings/FormSection.h"

#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace folby {

FormSection::FormSection(const QString &header, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!header.isEmpty()) {
        auto *title = new ThemedLabel(header, Theme::textSecondary);
        title->setObjectName(QStringLiteral("formSectionHeader"));
        title->setFont(Theme::plainFont(12, QFont::DemiBold));
        title->setContentsMargins(4, 0, 0, 0);
        layout->addWidget(title);
    }
    m_box = new QWidget;
    m_rows = new QVBoxLayout(m_box);
    m_rows->setContentsMargins(0, 2, 0, 2);
    m_rows->setSpacing(0);
    layout->addWidget(m_box);
}

// Hands back the empty row's layout for the caller to fill. The row is already recorded, so a
// later caption or repaint finds it.
QVBoxLayout *FormSection::newRow()
{
    auto *row = new QWidget;
    auto *rowLayout = new QVBoxLayout(row);
    rowLayout->setContentsMargins(12, 8, 12, 8);
    rowLayout->setSpacing(4);
    m_rows->addWidget(row);
    m_rowWidgets << row;
    return rowLayout;
}

void FormSection::addRow(QWidget *widget) { newRow()->addWidget(widget); }

void FormSection::addLabeledRow(const QString &label, QWidget *value)
{
    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    auto *text = new ThemedLabel(label, Theme::text);
    text->setFont(Theme::bodyFont());
    text->setBuddy(value);
    line->addWidget(text);
    line->addStretch(1);
    line->addWidget(value);
    newRow()->addLayout(line);
}

ThemedLabel *FormSection::caption(const QString &text, QWidget *parent)
{
    auto *label = new ThemedLabel(text, Theme::textSecondary, parent);
    label->setFont(Theme::captionFont());
    label->setWordWrap(true);
    return label;
}

ThemedLabel *FormSection::addCaption(const QString &text)
{
    ThemedLabel *label = caption(text);
    // A caption in a section with no rows yet gets a row of its own.
    if (m_rowWidgets.isEmpty())
        newRow();
    // The cast holds because newRow() is the one place that adds to the list, and it gives each
    // row a QVBoxLayout.
    static_cast<QVBoxLayout *>(m_rowWidgets.last()->layout())->addWidget(label);
    return label;
}

void FormSection::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts the line of width 1 on pixel centres, so it stays sharp with
    // antialiasing on.
    const QRectF box = QRectF(m_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    p.fillPath(path, Theme::color(Theme::surface, this));
    p.setPen(QPen(Theme::color(Theme::hairline, this), 1));
    p.drawPath(path);
    // Hairlines between rows (hidden rows take no line).
    QWidget *previous = nullptr;
    for (QWidget *row : m_rowWidgets) {
        if (row->isHidden())
            continue;
        if (previous) {
            // A row's position is relative to the box, while the painter works in the section's
            // coordinates, so the box's offset is added.
            const qreal y = m_box->y() + row->y() + 0.5;
            p.drawLine(QPointF(box.left() + 12, y), QPointF(box.right() - 12, y));
        }
        // Set for visible rows only: with the first of three rows hidden, the second gets no line
        // above it and the third does.
        previous = row;
    }
}

} // namespace folby
