/*
 * Builds a row from an icon tile and two stacked labels, and leaves all painting to them. The row
 * takes ownership of the children through its layouts.
 */
#include "FolbyUI/Onboarding/FeatureRow.h"

#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace folby {

FeatureRow::FeatureRow(const QString &symbol, ThemeColor color, const QString &title,
    const QString &text, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("featureRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The tile's shadow margin is taken off the spacing, so margin and spacing together come to
    // 16.
    row->setSpacing(16 - IconTile::shadowMargin);
    row->addWidget(new IconTile(symbol, color, 44, false), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *heading = new ThemedLabel(title, Theme::text);
    heading->setFont(Theme::roundedFont(14.5, QFont::DemiBold));
    auto *body = new ThemedLabel(text, Theme::textSecondary);
    body->setFont(Theme::plainFont(12.5));
    body->setWordWrap(true);
    // Equal stretches above and below keep the two labels centred together against the tile.
    texts->addStretch(1);
    texts->addWidget(heading);
    texts->addWidget(body);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    setMinimumHeight(52);
}

} // namespace folby
