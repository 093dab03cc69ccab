/*
 * Lays out one duplicate group as a title row with a trash button above a sideways-scrolling strip
 * of tiles. The card works on its own copy of the group, and DuplicateRules supplies the texts and
 * decides which files are extras. Both actions, trashing the extras and choosing another keeper,
 * go to the model; the card doesn't alter its copy or its tiles itself.
 */
#include "FolbyUI/Duplicates/DuplicateGroupCard.h"

#include "FolbyUI/Duplicates/DuplicateRules.h"
#include "FolbyUI/Duplicates/DuplicateTile.h"
#include "FolbyUI/Kit/GlyphButton.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace folby {

DuplicateGroupCard::DuplicateGroupCard(AppModel &model, DuplicateGroup group, QWidget *parent)
    : CardBackground(16, 14, std::nullopt, parent)
    , m_model(model)
    , m_group(std::move(group))
{
    setObjectName(QStringLiteral("duplicates.group"));
    contentLayout()->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new ThemedLabel(DuplicateRules::cardTitle(m_group), Theme::text);
    title->setObjectName(QStringLiteral("duplicates.group.title"));
    title->setFont(Theme::roundedFont(13.5, QFont::DemiBold));
    texts->addWidget(title);
    auto *subtitle = new ThemedLabel(DuplicateRules::cardSubtitle(m_group), Theme::textSecondary);
    subtitle->setObjectName(QStringLiteral("duplicates.group.subtitle"));
    subtitle->setFont(Theme::plainFont(11.5));
    texts->addWidget(subtitle);
    titleRow->addLayout(texts, 1);
    m_trash = new GlyphButton(QStringLiteral("trash"), DuplicateRules::trashButtonLabel(m_group),
        GlyphButton::Look::primary(Theme::danger, false));
    m_trash->setObjectName(QStringLiteral("duplicates.group.trash"));
    connect(m_trash, &QAbstractButton::clicked, this, &DuplicateGroupCard::trashExtras);
    titleRow->addWidget(m_trash, 0, Qt::AlignTop);
    contentLayout()->addLayout(titleRow);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_strip = new QWidget;
    m_strip->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(m_strip);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(12);
    // The callback captures the file by value, because the loop's reference is gone by the time a
    // tile is clicked.
    for (const FileItem &file : m_group.files) {
        const bool keeper = file.id == m_group.keeperID;
        row->addWidget(new DuplicateTile(m_model, file, keeper, [this, file] { choose(file); }));
    }
    row->addStretch(1);
    scroll->setWidget(m_strip);
    // QScrollArea::setWidget() turns background filling on for its widget, so it has to be
    // switched off again after that call.
    m_strip->setAutoFillBackground(false);
    // The scroll area isn't set to resize its widget, so the strip must take its own size once all
    // tiles are in.
    m_strip->adjustSize();
    // With the vertical scroll bar off, anything taller than this height would be out of reach.
    scroll->setFixedHeight(m_strip->sizeHint().height() + 12);
    contentLayout()->addWidget(scroll);
}

QList<DuplicateTile *> DuplicateGroupCard::tiles() const
{
    return m_strip->findChildren<DuplicateTile *>();
}

void DuplicateGroupCard::trashExtras()
{
    std::optional<FileItem> kept;
    const QList<FileItem> extras = DuplicateRules::extrasToTrash(m_group, &kept);
    // Empty when the group has a single file or no keeper can be settled; then nothing is moved.
    if (extras.isEmpty())
        return;
    m_model.trash(
        extras, DuplicateRules::groupBatchTitle(kept ? kept->name : QString(), extras.size()));
}

void DuplicateGroupCard::choose(const FileItem &file)
{
    // The model identifies a keeper by id, so a file without one can't be chosen.
    if (!file.id)
        return;
    m_model.setKeeper(m_group.id, *file.id, m_group.isLookAlike);
}

} // namespace folby
