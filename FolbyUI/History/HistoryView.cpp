/*
 * Shows the model's batches as cards under day titles in one scrolling column. Coming on screen
 * asks the model to reload, and its batchesChanged signal leads to rebuild, which lays the whole
 * list out again. Day titles are made anew on each pass, while cards are carried over by batch id.
 * The set of open ids is kept apart from the cards, so it can also set the state of a card made
 * later.
 */
#include "FolbyUI/History/HistoryView.h"

#include "FolbyUI/History/BatchCard.h"
#include "FolbyUI/History/HistoryDays.h"
#include "FolbyUI/Kit/EmptyStateView.h"
#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace folby {

namespace {

constexpr ThemeColor kHistoryTint = ThemeColor::pair(0x64748B, 0x94A3B8);

} // namespace

HistoryView::HistoryView(AppModel &model, QWidget *parent)
    : DetailScreenWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("screen.history"));
    setAccessibleName(QStringLiteral("History"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("historyScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // A bar that is always there keeps the content width the same whether or not the list is long
    // enough to scroll.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(28, 22, 28, 22);
    column->setSpacing(18);

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new IconTile(QStringLiteral("clock.arrow.circlepath"), kHistoryTint, 42));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto *title = new ThemedLabel(QStringLiteral("History"), Theme::text);
    title->setObjectName(QStringLiteral("screenTitle"));
    title->setFont(Theme::titleFont());
    titles->addWidget(title);
    auto *line = new ThemedLabel(
        QStringLiteral(
            "Everything Folby moved, renamed or trashed. Put anything back with one click."),
        Theme::textSecondary);
    line->setFont(Theme::plainFont(13));
    line->setWordWrap(true);
    titles->addWidget(line);
    header->addLayout(titles, 1);
    column->addLayout(header);

    m_empty = new EmptyStateView(QStringLiteral("clock.arrow.circlepath"),
        QStringLiteral("No changes yet"),
        QStringLiteral("When you move files to the Trash or rename them, they\u2019re listed here "
                       "so you can always undo."));
    m_empty->setFixedHeight(320);
    column->addWidget(m_empty);

    m_listBox = new QWidget;
    m_listBox->setObjectName(QStringLiteral("historyList"));
    m_list = new QVBoxLayout(m_listBox);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(10);
    column->addWidget(m_listBox);
    // Takes up the spare height, so a short list stays at the top.
    column->addStretch(1);
    // The content must have its layout before it is handed to the scroll area; a layout added
    // afterwards would leave it invisible.
    m_scroll->setWidget(content);

    connect(&model, &AppModel::batchesChanged, this, &HistoryView::rebuild);
    // Shows what the model already holds, without waiting for its next signal.
    rebuild();
}

void HistoryView::showEvent(QShowEvent *event)
{
    DetailScreenWidget::showEvent(event);
    // Only asks for the data; the cards change when the model emits batchesChanged.
    load();
}

void HistoryView::load() { m_model.reloadBatches(); }

void HistoryView::rebuild()
{
    const QList<ActionBatch> &batches = m_model.batches();
    m_empty->setVisible(batches.isEmpty());
    m_listBox->setVisible(!batches.isEmpty());

    // Cards are kept by batch id, so an open card stays open with its items.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        // Taking an item out of the layout leaves its widget alive as a child of m_listBox. Cards
        // are therefore spared here and added again below, while the day titles are thrown away.
        QWidget *w = item->widget();
        if (w && !qobject_cast<BatchCard *>(w))
            w->deleteLater();
        delete item;
    }
    QHash<qint64, BatchCard *> kept;
    m_dayTitles.clear();
    // Sections are told apart by their day, so two years' same weekday and date stay two.
    const QList<HistoryDays::Section> sections
        = HistoryDays::sections(batches, QDate::currentDate());
    for (const HistoryDays::Section &section : sections) {
        auto *title = new ThemedLabel(section.title, Theme::textTertiary);
        title->setObjectName(QStringLiteral("dayTitle"));
        QFont f = Theme::plainFont(11, QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        title->setFont(f);
        title->setContentsMargins(0, 6, 0, 0);
        m_list->addWidget(title);
        m_dayTitles << section.title;
        for (const ActionBatch &batch : section.batches) {
            // Taking the card out of m_cards marks it as still in use: what remains there after
            // the loop belongs to batches no longer listed. This counts on each batch id appearing
            // once in the list.
            BatchCard *card = m_cards.take(batch.id);
            if (card) {
                card->setBatch(batch);
            } else {
                // An id found in m_expanded makes the new card start open, so a batch that left
                // the list and came back is open again.
                card = new BatchCard(m_model, batch, m_expanded.contains(batch.id));
                const qint64 id = batch.id;
                // The id is captured by value because the batch belongs to a section list that
                // ends with this call.
                card->onExpandedChanged = [this, id](bool open) {
                    if (open)
                        m_expanded.insert(id);
                    else
                        m_expanded.remove(id);
                };
            }
            kept.insert(batch.id, card);
            m_list->addWidget(card);
        }
    }
    for (BatchCard *gone : std::as_const(m_cards))
        gone->deleteLater();
    m_cards = kept;
}

} // namespace folby
