/*
 * Keeps a fixed heading and replaces everything below it whenever the model's suggestions or its
 * scanning state change. refresh throws the old body away and builds a new one, holding either a
 * clickable row for each suggestion or a single line of text. HomeDashboard chooses the rows and
 * words the figures, so this code only arranges them. Clicks change the model's selection, and the
 * card opens no screen itself.
 */
#include "FolbyUI/Home/CleanupListCard.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyUI/Home/HomeDashboard.h"
#include "FolbyUI/Home/HoverHighlight.h"
#include "FolbyUI/Home/TextRuns.h"
#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Rules/CleanupTarget.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace folby {

CleanupListCard::CleanupListCard(AppModel &model, QWidget *parent)
    : CardBackground(18, 14, std::nullopt, parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("home.cleanupCard"));
    contentLayout()->setSpacing(12);
    auto *head = new QHBoxLayout;
    auto *title = new ThemedLabel(QStringLiteral("Clean up"), Theme::text);
    title->setFont(Theme::sectionFont());
    head->addWidget(title);
    head->addStretch(1);
    auto *seeAll = KitButton::quiet(QStringLiteral("See all"));
    seeAll->setObjectName(QStringLiteral("home.cleanupCard.seeAll"));
    connect(seeAll, &QAbstractButton::clicked, this,
        [this] { m_model.setSelection(SidebarItem(SidebarItem::cleanup)); });
    head->addWidget(seeAll);
    contentLayout()->addLayout(head);
    // Spare height collects below the body, which refresh inserts ahead of this stretch.
    contentLayout()->addStretch(1);
    connect(&model, &AppModel::cleanupCardsChanged, this, &CleanupListCard::refresh);
    // The scanning state matters while there are no rows, because the empty line is worded
    // differently during a scan.
    connect(&model, &AppModel::isScanningCleanupChanged, this, &CleanupListCard::refresh);
    refresh();
}

void CleanupListCard::refresh()
{
    // Null on the first call, which delete accepts. Later, deleting the body also takes it out of
    // the card's layout and destroys its rows with their connections, so no stale row can be
    // clicked.
    delete m_body;
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("home.cleanupCard.body"));
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    // Already cut to the row limit, in the model's own order.
    const QList<CleanupCard> rows = HomeDashboard::cleanupRows(m_model.cleanupCards());
    if (!rows.isEmpty()) {
        column->setSpacing(2);
        for (const CleanupCard &card : rows) {
            auto *row = new HoverHighlight;
            row->setObjectName(QStringLiteral("home.cleanupRow.") + card.id());
            // The words on the row belong to child widgets, so the button itself needs a name for
            // assistive tools.
            row->setAccessibleName(card.kind.title());
            auto *l = row->rowLayout();
            l->setContentsMargins(6, 5, 6, 5);
            l->setSpacing(10);
            l->addWidget(new IconTile(card.kind.symbol(), Theme::cleanupColor(card.kind), 26));
            auto *name = new ThemedLabel(card.kind.title(), Theme::text);
            name->setFont(Theme::plainFont(12.5, QFont::Medium));
            l->addWidget(name);
            // Pushes the figures to the right edge, whatever the length of the name.
            l->addStretch(1);
            // Two runs in one widget let the count and the size differ in weight and colour. The
            // count brings its own trailing separator, so none is added here.
            auto *figures = new TextRuns({
                { HomeDashboard::cleanupRowCount(card),
                    Theme::monospacedDigits(Theme::plainFont(11.5)), Theme::textTertiary },
                { ByteFormat::shortString(card.bytes),
                    Theme::monospacedDigits(Theme::plainFont(12, QFont::DemiBold)), Theme::text },
            });
            figures->setObjectName(QStringLiteral("figures"));
            l->addWidget(figures);
            // Copied for the handler, because the card it comes from is gone once refresh returns.
            const CleanupKind kind = card.kind;
            connect(row, &QAbstractButton::clicked, this,
                [this, kind] { m_model.setSelection(cleanupTarget(kind)); });
            column->addWidget(row);
        }
    } else {
        const HomeDashboard::EmptyLine line
            = HomeDashboard::cleanupEmptyLine(m_model.isScanningCleanup());
        auto *l = new QHBoxLayout;
        l->setContentsMargins(0, 6, 0, 6);
        l->setSpacing(12);
        l->addWidget(new IconTile(line.symbol, Theme::accent, 34));
        auto *text = new ThemedLabel(line.text, Theme::textSecondary);
        text->setObjectName(QStringLiteral("home.cleanupCard.empty"));
        text->setFont(Theme::plainFont(12.5));
        text->setWordWrap(true);
        // The stretch factor gives the text the width beside the icon, so it wraps there.
        l->addWidget(text, 1);
        column->addLayout(l);
    }
    // Index 0 is the heading, so the body always lands between it and the stretch.
    contentLayout()->insertWidget(1, m_body);
}

} // namespace folby
