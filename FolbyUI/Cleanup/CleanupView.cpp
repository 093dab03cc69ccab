/*
 * Shows the model's clean-up suggestions and offers a new scan. The model's signals lead to
 * refresh, which reads the model's present state, updates the subtitle and the scan button, and
 * replaces the body with either a grid of cards or an empty state. The header and the safety note
 * are built once and stay.
 */
#include "FolbyUI/Cleanup/CleanupView.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyUI/Cleanup/CleanupCardView.h"
#include "FolbyUI/Kit/AdaptiveGrid.h"
#include "FolbyUI/Kit/EmptyStateView.h"
#include "FolbyUI/Kit/GlyphButton.h"
#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/SafetyNote.h"
#include "FolbyUI/Kit/ScreenPage.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace folby {

QString CleanupView::subtitleFor(qint64 reclaimableBytes)
{
    if (reclaimableBytes <= 0)
        return QStringLiteral("Nothing to clean right now");
    return QStringLiteral("You could free up to ") + ByteFormat::shortString(reclaimableBytes);
}

// Used when there are no cards. The scanning text keeps the screen from saying all is neat before
// the results are in.
CleanupView::EmptyTexts CleanupView::emptyTextsFor(bool scanning)
{
    if (scanning)
        return { QStringLiteral("sparkle.magnifyingglass"), QStringLiteral("Looking around…"),
            QStringLiteral(
                "Checking for duplicates, old installers and downloads you've forgotten.") };
    return { QStringLiteral("checkmark.seal"), QStringLiteral("All neat"),
        QStringLiteral("No old installers, forgotten downloads or duplicates. Folby will let you "
                       "know when that changes.") };
}

CleanupView::CleanupView(AppModel &model, QWidget *parent)
    : DetailScreenWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("screen.cleanup"));
    const ScreenPage::Page page = ScreenPage::scrolling(this, 22);
    page.scroll->setObjectName(QStringLiteral("cleanup.scroll"));
    m_column = page.column;
    const ScreenPage::Header title
        = ScreenPage::header(QStringLiteral("sparkles"), Theme::accent, QStringLiteral("Clean Up"));
    QHBoxLayout *header = title.row;
    m_subtitle = title.subtitle;
    m_subtitle->setObjectName(QStringLiteral("cleanup.subtitle"));
    m_scan = new GlyphButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Scan Again"),
        GlyphButton::Look::primary(Theme::accent, false));
    m_scan->setObjectName(QStringLiteral("cleanup.scan"));
    connect(m_scan, &QAbstractButton::clicked, this, [this] { m_model.scanCleanup(); });
    header->addWidget(m_scan);
    m_column->addLayout(header);
    m_column->addWidget(new SafetyNote);
    m_column->addStretch(1);

    connect(&model, &AppModel::cleanupCardsChanged, this, &CleanupView::refresh);
    connect(&model, &AppModel::cleanupSamplesChanged, this, &CleanupView::refresh);
    connect(&model, &AppModel::isScanningCleanupChanged, this, &CleanupView::refresh);
    // The signals report later changes, so the first state has to be fetched here.
    refresh();
}

void CleanupView::refresh()
{
    const bool scanning = m_model.isScanningCleanup();
    m_subtitle->setText(subtitleFor(m_model.reclaimableBytes()));
    m_scan->setLabel(scanning ? QStringLiteral("Scanning…") : QStringLiteral("Scan Again"));
    m_scan->setEnabled(!scanning);

    // Deleting the old body also takes it out of the column. Both branches below set m_body again,
    // so it must not be used in between. Cards the model still holds stay on view during a scan.
    delete m_body;
    if (m_model.cleanupCards().isEmpty()) {
        const EmptyTexts t = emptyTextsFor(scanning);
        auto *empty = new EmptyStateView(t.symbol, t.title, t.message);
        empty->setObjectName(QStringLiteral("cleanup.empty"));
        empty->setAccessibleName(t.title);
        empty->setFixedHeight(360);
        m_body = empty;
    } else {
        // A card's shadow margin lies inside its widget on both sides, so it is added twice to the
        // widths and taken twice from the gap. Were it 4, the figures would be 268, 428 and 6, and
        // the visible gap 4 + 6 + 4 = 14.
        auto *grid = new AdaptiveGrid(260 + 2 * CardButton::shadowMargin,
            420 + 2 * CardButton::shadowMargin, 14 - 2 * CardButton::shadowMargin);
        grid->setObjectName(QStringLiteral("cleanup.grid"));
        for (const CleanupCard &card : m_model.cleanupCards())
            grid->addWidget(new CleanupCardView(m_model, card));
        m_body = grid;
    }
    // Position 1 is just after the header, above the safety note.
    m_column->insertWidget(1, m_body);
}

} // namespace folby
