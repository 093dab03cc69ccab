#include "FolbyUI/Home/ShelfTile.h"

#include "FolbyUI/Home/HomeDashboard.h"
#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/SymbolGlyph.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/SampleStack.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace folby {

ShelfTile::ShelfTile(AppModel &model, FileCategory category, std::optional<CategoryStat> stat,
    QList<FileItem> samples, QWidget *parent)
    : CardButton(14, 14, Theme::categoryColor(category), parent)
    , m_category(category)
    , m_stat(stat)
{
    setObjectName(QStringLiteral("home.shelf.") + category.rawValue());
    setAccessibleName(HomeDashboard::shelfAccessibleName(category, stat));
    setHoverLift(true);
    const ThemeColor tint = Theme::categoryColor(category);
    contentLayout()->setSpacing(12);

    auto *stackRow = new QWidget;
    stackRow->setFixedHeight(92);
    auto *stackLayout = new QHBoxLayout(stackRow);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    stackLayout->addStretch(1);
    m_stack = new SampleStack(samples, category.symbol(), tint, 72);
    stackLayout->addWidget(m_stack);
    stackLayout->addStretch(1);
    contentLayout()->addWidget(stackRow);

    auto *info = new QHBoxLayout;
    info->setSpacing(8);
    info->addWidget(new IconTile(category.symbol(), tint, 28));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *title = new ThemedLabel(category.title(), Theme::text);
    title->setFont(Theme::roundedFont(14, QFont::DemiBold));
    texts->addWidget(title);
    m_figures = new ThemedLabel(HomeDashboard::shelfFigures(stat), Theme::textSecondary);
    m_figures->setObjectName(QStringLiteral("figures"));
    m_figures->setFont(Theme::monospacedDigits(Theme::captionFont()));
    texts->addWidget(m_figures);
    info->addLayout(texts, 1);
    info->addWidget(new SymbolGlyph(QStringLiteral("chevron.right"), 10, Theme::textTertiary));
    contentLayout()->addLayout(info);

    connect(this, &CardButton::clicked, this,
        [&model, category] { model.setSelection(SidebarItem::forCategory(category)); });
}

QString ShelfTile::figures() const { return HomeDashboard::shelfFigures(m_stat); }

void ShelfTile::setContent(const std::optional<CategoryStat> &stat, const QList<FileItem> &samples)
{
    m_stat = stat;
    m_figures->setText(HomeDashboard::shelfFigures(stat));
    setAccessibleName(HomeDashboard::shelfAccessibleName(m_category, stat));
    m_stack->setSamples(samples);
}

} // namespace folby
