#include "FolbyUI/Inspector/FactRow.h"

#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Kit/WrappingText.h"
#include "FolbyUI/Theme/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace folby {

FactRow::FactRow(const QString &label, const QString &value, QWidget *parent)
    : FactRow(
        label,
        [&value] {
            // One line at the trailing edge; a value too long for the column ends in "…" and
            // its tooltip holds it whole.
            auto *text = new WrappingText(value, Theme::text);
            text->setFont(Theme::plainFont(12));
            text->setMaximumLines(1);
            text->setAlignment(Qt::AlignRight);
            text->setSelectable(true);
            text->setObjectName(QStringLiteral("factValue"));
            return text;
        }(),
        parent)
{ }

FactRow::FactRow(const QString &label, QWidget *value, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
{
    setObjectName(QStringLiteral("factRow"));
    setAccessibleName(label);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(12);
    m_label = new ThemedLabel(label, Theme::textSecondary);
    m_label->setFont(Theme::plainFont(12));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    if (qobject_cast<QLabel *>(m_value) || qobject_cast<WrappingText *>(m_value)) {
        row->addWidget(m_label, 0, Qt::AlignTop);
        // Stretch factor 1 so long values wrap instead of pushing the label out.
        row->addWidget(m_value, 1);
    } else {
        // A control of one line, taller than its text (a link beside a badge): the
        // label sits on the line's middle as the control's text does, one baseline.
        row->addWidget(m_label, 0, Qt::AlignVCenter);
        row->addStretch(1);
        row->addWidget(m_value, 0, Qt::AlignVCenter);
    }
}

QString FactRow::label() const { return m_label->text(); }

void FactRow::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(
        QRect(0, height() - 1, width(), 1), Theme::color(Theme::hairline, this));
}

} // namespace folby
