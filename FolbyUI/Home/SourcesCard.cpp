#include "FolbyUI/Home/SourcesCard.h"

#include "FolbyUI/Home/HomeDashboard.h"
#include "FolbyUI/Home/HoverHighlight.h"
#include "FolbyUI/Kit/IconBadge.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/SourceMonogram.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace folby {

SourcesCard::SourcesCard(AppModel &model, QWidget *parent)
    : CardBackground(18, 14, std::nullopt, parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("home.sourcesCard"));
    contentLayout()->setSpacing(12);
    auto *head = new QHBoxLayout;
    auto *title = new ThemedLabel(QStringLiteral("Downloaded from"), Theme::text);
    title->setFont(Theme::sectionFont());
    head->addWidget(title);
    head->addStretch(1);
    auto *seeAll = KitButton::quiet(QStringLiteral("See all"));
    seeAll->setObjectName(QStringLiteral("home.sourcesCard.seeAll"));
    connect(seeAll, &QAbstractButton::clicked, this,
        [this] { m_model.setSelection(SidebarItem(SidebarItem::downloadedFrom)); });
    head->addWidget(seeAll);
    contentLayout()->addLayout(head);
    contentLayout()->addStretch(1);
    connect(&model, &AppModel::sourceStatsChanged, this, &SourcesCard::refresh);
    refresh();
}

void SourcesCard::refresh()
{
    delete m_body;
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("home.sourcesCard.body"));
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    const QList<SourceStat> rows = HomeDashboard::sourceRows(m_model.sourceStats());
    if (!rows.isEmpty()) {
        column->setSpacing(4);
        for (const SourceStat &stat : rows) {
            auto *row = new HoverHighlight;
            row->setObjectName(QStringLiteral("home.sourceRow.") + stat.id());
            row->setAccessibleName(stat.name);
            auto *l = row->rowLayout();
            l->setContentsMargins(6, 4, 6, 4);
            l->setSpacing(10);
            l->addWidget(new SourceMonogram(stat.kind, stat.name, 26));
            auto *name = new ThemedLabel(stat.name, Theme::text);
            name->setFont(Theme::plainFont(12.5, QFont::Medium));
            l->addWidget(name, 1);
            auto *figures
                = new ThemedLabel(HomeDashboard::sourceRowFigures(stat), Theme::textSecondary);
            figures->setObjectName(QStringLiteral("figures"));
            figures->setFont(Theme::monospacedDigits(Theme::plainFont(11.5)));
            l->addWidget(figures);
            const QString kind = stat.kind, sourceName = stat.name;
            connect(row, &QAbstractButton::clicked, this, [this, kind, sourceName] {
                m_model.setSelection(SidebarItem::forSource(kind, sourceName));
            });
            column->addWidget(row);
        }
    } else {
        auto *l = new QHBoxLayout;
        l->setContentsMargins(0, 6, 0, 6);
        l->setSpacing(12);
        l->addWidget(
            new IconBadge(QStringLiteral("arrow.down.circle"), Theme::accent, 36), 0, Qt::AlignTop);
        auto *text = new ThemedLabel(HomeDashboard::sourcesEmptyText, Theme::textSecondary);
        text->setObjectName(QStringLiteral("home.sourcesCard.empty"));
        text->setFont(Theme::plainFont(12));
        text->setWordWrap(true);
        l->addWidget(text, 1);
        column->addLayout(l);
    }
    contentLayout()->insertWidget(1, m_body);
}

} // namespace folby
