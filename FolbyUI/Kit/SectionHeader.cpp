/*
 * Builds the header row once, with both capsules in it whether or not they have a value. A hidden
 * capsule takes no room in the layout, so later changes only set text and visibility and never
 * rebuild the row.
 */
#include "FolbyUI/Kit/SectionHeader.h"

#include "FolbyUI/Kit/CapsuleText.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>

namespace folby {

SectionHeader::SectionHeader(const QString &title, std::optional<QString> count,
    std::optional<QString> badge, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *heading = new ThemedLabel(title, Theme::text);
    heading->setFont(Theme::sectionFont());
    row->addWidget(heading, 0, Qt::AlignVCenter);

    CapsuleText::Look countLook;
    // Digits of equal width keep the capsule from changing size when a count changes but keeps its
    // number of digits.
    countLook.font = Theme::monospacedDigits(Theme::plainFont(11, QFont::DemiBold));
    countLook.foreground = Theme::textSecondary;
    countLook.fill = Theme::fill;
    countLook.horizontalPadding = 7;
    countLook.verticalPadding = 2;
    m_count = new CapsuleText(count.value_or(QString()), countLook);
    m_count->setVisible(count.has_value());
    row->addWidget(m_count, 0, Qt::AlignVCenter);

    CapsuleText::Look badgeLook;
    badgeLook.font = Theme::plainFont(11, QFont::DemiBold);
    badgeLook.foreground = ThemeColor::fixed(0xFFFFFF);
    badgeLook.fill = Theme::accent;
    badgeLook.horizontalPadding = 8;
    badgeLook.verticalPadding = 2.5;
    m_badge = new CapsuleText(badge.value_or(QString()), badgeLook);
    m_badge->setVisible(badge.has_value());
    row->addWidget(m_badge, 0, Qt::AlignVCenter);

    row->addSpacing(8);
    row->addStretch(1);
    // The layout makes this header the parent of the trailing widget, and so its owner.
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

// No value hides the capsule, while an empty string still shows one without text. "0" is shown
// like other counts.
void SectionHeader::setCount(std::optional<QString> count)
{
    m_count->setText(count.value_or(QString()));
    m_count->setVisible(count.has_value());
}

} // namespace folby
