#include "FolbyUI/Home/SourcesView.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyUI/Home/HomeDashboard.h"
#include "FolbyUI/Kit/AdaptiveGrid.h"
#include "FolbyUI/Kit/CardButton.h"
#include "FolbyUI/Kit/EmptyStateView.h"
#include "FolbyUI/Kit/IconBadge.h"
#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/ScreenPage.h"
#include "FolbyUI/Kit/SourceMonogram.h"
#include "FolbyUI/Kit/SymbolGlyph.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace folby {

SourcesView::SourcesView(AppModel &model, QWidget *parent)
    : DetailScreenWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("screen.sources"));
    m_column = ScreenPage::scrolling(this, 20).column;
    m_column->addLayout(ScreenPage::header(QStringLiteral("arrow.down.circle"),
        HomeDashboard::diskBlue, QStringLiteral("Downloaded From"),
        QStringLiteral("Every download, grouped by where it came from"))
                            .row);
    m_column->addStretch(1);

    connect(&model, &AppModel::sourceStatsChanged, this, &SourcesView::refresh);
    refresh();
}

void SourcesView::refresh()
{
    delete m_body;
    const SourceStatList &stats = m_model.sourceStats();
    if (stats.isEmpty()) {
        auto *empty = new EmptyStateView(QStringLiteral("arrow.down.circle"),
            QStringLiteral("No downloads yet"),
            QStringLiteral(
                "Files you download from the web, Gmail, WhatsApp or Slack will be grouped here."));
        empty->setObjectName(QStringLiteral("sources.empty"));
        empty->setFixedHeight(320);
        m_body = empty;
        m_column->insertWidget(1, m_body);
        return;
    }
    m_body = new QWidget;
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(20 - 2 * CardButton::shadowMargin);
    const int margin = 2 * CardButton::shadowMargin;
    // Columns wide enough for the longest name (a host name cut short names no
    // site), between 220 and 340; a name longer still loses its middle, keeping the
    // domain's end.
    const QFont nameFont = Theme::roundedFont(13.5, QFont::DemiBold);
    int longest = 0;
    for (const SourceStat &stat : stats)
        longest = qMax(longest, QFontMetrics(nameFont).horizontalAdvance(stat.name));
    const int column = qBound(220, longest + 2 * 14 + 38 + 12 + 12 + 12 + 4, 340);
    auto *grid = new AdaptiveGrid(column + margin, 340 + margin, 12 - margin);
    grid->setObjectName(QStringLiteral("sources.grid"));
    for (const SourceStat &stat : stats) {
        auto *card = new CardButton(14, 14);
        card->setObjectName(QStringLiteral("sources.card.") + stat.id());
        card->setAccessibleName(stat.name);
        card->setHoverLift(true);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new SourceMonogram(stat.kind, stat.name, 38));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new ThemedLabel(stat.name, Theme::text);
        name->setObjectName(QStringLiteral("name"));
        name->setFont(nameFont);
        name->setElideMode(Qt::ElideMiddle);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(name);
        auto *figures = new ThemedLabel(itemCountPhrase(stat.count) + QStringLiteral(" \u00B7 ")
                + ByteFormat::shortString(stat.bytes),
            Theme::textSecondary);
        figures->setObjectName(QStringLiteral("figures"));
        figures->setFont(Theme::monospacedDigits(Theme::plainFont(11.5)));
        texts->addWidget(figures);
        row->addLayout(texts, 1);
        row->addWidget(new SymbolGlyph(QStringLiteral("chevron.right"), 10, Theme::textTertiary));
        card->contentLayout()->addLayout(row);
        const QString kind = stat.kind, sourceName = stat.name;
        connect(card, &CardButton::clicked, this, [this, kind, sourceName] {
            m_model.setSelection(SidebarItem::forSource(kind, sourceName));
        });
        grid->addWidget(card);
    }
    body->addWidget(grid);

    auto *never = new CardButton(14, 14);
    never->setObjectName(QStringLiteral("sources.neverOpened"));
    never->setAccessibleName(QStringLiteral("Downloaded but never opened"));
    never->setHoverLift(true);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new IconBadge(QStringLiteral("eye.slash"), Theme::accent, 30));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *title = new ThemedLabel(QStringLiteral("Downloaded but never opened"), Theme::text);
    title->setFont(Theme::plainFont(13, QFont::DemiBold));
    texts->addWidget(title);
    auto *subtitle = new ThemedLabel(
        QStringLiteral("Things you saved and forgot about"), Theme::textSecondary);
    subtitle->setFont(Theme::plainFont(11.5));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    row->addWidget(new SymbolGlyph(QStringLiteral("chevron.right"), 10, Theme::textTertiary));
    never->contentLayout()->addLayout(row);
    connect(never, &CardButton::clicked, this,
        [this] { m_model.setSelection(SidebarItem(SidebarItem::neverOpened)); });
    body->addWidget(never);
    m_column->insertWidget(1, m_body);
}

} // namespace folby
