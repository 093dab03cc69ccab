/*
 * Lays out an icon tile, a column of texts and a switch in one row, with a problem line that stays
 * hidden until showProblem() gives it text. The switch isn't connected to anything here: the owner
 * reaches it through toggle() and reports a failure back through showProblem().
 */
#include "FolbyUI/Onboarding/SwitchRow.h"

#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/SwitchToggle.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace folby {

SwitchRow::SwitchRow(const QString &symbol, ThemeColor color, const QString &title,
    const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The tile's own shadow margin already adds to the gap, so it is taken off to leave 14
    // visible.
    row->setSpacing(14 - IconTile::shadowMargin);
    row->addWidget(new IconTile(symbol, color, 34, false), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new ThemedLabel(title, Theme::text);
    heading->setFont(Theme::plainFont(13.5, QFont::DemiBold));
    auto *body = new ThemedLabel(text, Theme::textSecondary);
    body->setFont(Theme::plainFont(12));
    m_problem = new ThemedLabel({}, Theme::danger);
    m_problem->setObjectName(QStringLiteral("switchProblem"));
    m_problem->setFont(Theme::plainFont(11.5));
    m_problem->setWordWrap(true);
    m_problem->hide();
    // Equal stretches above and below keep the texts vertically centred when the row is taller
    // than they are.
    texts->addStretch(1);
    texts->addWidget(heading);
    texts->addWidget(body);
    texts->addWidget(m_problem);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    m_toggle = new SwitchToggle(title);
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);
    setMinimumHeight(48);
}

void SwitchRow::showProblem(const QString &text)
{
    m_problem->setText(text);
    m_problem->setVisible(!text.isEmpty());
}

void SwitchRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The row's own height holds the problem's wrapped lines: the panel around it lays its
    // rows out by their minimum heights, not by their height for a width.
    const int lines = m_problem->isHidden() ? 0 : m_problem->heightForWidth(m_problem->width());
    // isHidden() tells whether the line itself was hidden, so a shown line is measured even while
    // its window is off screen. Setting the height only when it differs avoids asking for another
    // layout pass on every resize.
    if (lines > 0 && m_problem->minimumHeight() != lines)
        m_problem->setMinimumHeight(lines);
}

} // namespace folby
