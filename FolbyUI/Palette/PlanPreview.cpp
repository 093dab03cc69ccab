/*
 * Builds the whole preview once, in the constructor; there is no way to update it, so another plan
 * needs another widget. The rows are stacked from the top: pills, sentence, and then either the
 * line for no matches, which ends the construction, or the strip of tiles and the footer with its
 * button. Words, button colour and the number of tiles come from PlanPreviewText, and a click goes
 * straight to the callback passed in.
 */
#include "FolbyUI/Palette/PlanPreview.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyUI/Kit/ChipLabel.h"
#include "FolbyUI/Kit/ElidedLabel.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/Pill.h"
#include "FolbyUI/Kit/SymbolText.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Palette/PlanPreviewText.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/FileThumb.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace folby {

namespace {

// The box is returned without a parent; adding it to the row's layout gives it to the strip's
// widget, which then owns it.
QWidget *tile(const FileItem &file)
{
    auto *box = new QWidget;
    box->setFixedWidth(76);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(new FileThumb(file, QSize(76, 76), 9));
    // Cut in the middle, so that both the start of the name and its extension stay readable in 76
    // pixels.
    auto *name = new ElidedLabel(file.displayName(), Theme::text, Qt::ElideMiddle);
    name->setFont(Theme::plainFont(10.5));
    name->setFixedWidth(76);
    column->addWidget(name);
    return box;
}

} // namespace

PlanPreview::PlanPreview(const CommandPlan &plan, std::optional<qint64> total,
    std::function<void()> run, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("planPreview"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // The verb, the understood constraints (shown, not edited here) and the target.
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    auto *verb
        = new Pill(plan.command.verb.title(), plan.command.verb.symbol(), Theme::accent, true);
    verb->setObjectName(QStringLiteral("planVerb"));
    chips->addWidget(verb);
    for (const QueryChip &chip : plan.spec.chips()) {
        auto *label = new ChipLabel(chip);
        label->setObjectName(QStringLiteral("planChip"));
        chips->addWidget(label);
    }
    if (const auto target = PlanPreviewText::targetPill(plan)) {
        auto *pill
            = new Pill(*target, QStringLiteral("folder"), PlanPreviewText::targetBlue, false);
        pill->setObjectName(QStringLiteral("planTarget"));
        chips->addWidget(pill);
    }
    // Takes up the spare width, which keeps the pills together at the left.
    chips->addStretch(1);
    column->addLayout(chips);

    auto *sentence = new ThemedLabel(
        PlanPreviewText::sentence(plan, total, DataDirectory::home()), Theme::text);
    sentence->setObjectName(QStringLiteral("planSentence"));
    sentence->setFont(Theme::plainFont(14, QFont::DemiBold));
    // A long destination path runs on to further lines instead of forcing the sheet wider.
    sentence->setWordWrap(true);
    column->addWidget(sentence);

    // An empty plan stops here with m_button still null, so callers of runButton() must be ready
    // for a null pointer.
    if (plan.files.isEmpty()) {
        auto *none = new ThemedLabel(PlanPreviewText::noMatch(), Theme::textSecondary);
        none->setObjectName(QStringLiteral("planNoMatch"));
        none->setFont(Theme::plainFont(12.5));
        column->addWidget(none);
        return;
    }

    // The tiles scroll in their strip; the count of the files left out stays at its
    // end, outside the strip, so it shows however narrow the sheet is.
    auto *tilesRow = new QHBoxLayout;
    tilesRow->setSpacing(10);
    auto *strip = new QScrollArea;
    strip->setObjectName(QStringLiteral("planTiles"));
    strip->setFrameShape(QFrame::NoFrame);
    // Hiding the bars does not turn scrolling off: the strip can still be moved by wheel or from
    // code.
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the tiles' widget fills its background, so the sheet shows through
    // between the tiles.
    strip->viewport()->setAutoFillBackground(false);
    auto *tiles = new QWidget;
    tiles->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(tiles);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Both bounds matter: 5 files give 5 tiles, while 40 give 12 tiles and a "+28" label.
    for (qsizetype i = 0; i < plan.files.size() && i < PlanPreviewText::tileCount; ++i)
        row->addWidget(tile(plan.files.at(i)));
    row->addStretch(1);
    // The strip takes ownership here. The layout is set and filled beforehand, as QScrollArea
    // expects of the widget it is given.
    strip->setWidget(tiles);
    // Lets the tiles' widget grow to the width of the strip, where the stretch at the end of the
    // row keeps the tiles to the left.
    strip->setWidgetResizable(true);
    // Read only after the tiles are in, since the hint depends on them; it covers the thumbnail,
    // the gap and the name.
    strip->setFixedHeight(tiles->sizeHint().height());
    strip->setMinimumWidth(76);
    tilesRow->addWidget(strip, 1);
    if (const auto more = PlanPreviewText::moreTiles(plan)) {
        auto *label = new ThemedLabel(*more, Theme::textSecondary);
        label->setObjectName(QStringLiteral("planMore"));
        label->setFont(Theme::plainFont(13, QFont::DemiBold));
        label->setAlignment(Qt::AlignCenter);
        // As tall as a thumbnail and aligned to the top, so the text is centred beside the
        // pictures and not beside picture and name together.
        label->setFixedSize(60, 76);
        tilesRow->addWidget(label, 0, Qt::AlignTop);
    }
    column->addLayout(tilesRow);

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    auto *note = new SymbolText(QStringLiteral("arrow.uturn.backward.circle"),
        PlanPreviewText::footer(plan), Theme::plainFont(11.5), Theme::textTertiary,
        SymbolText::SymbolSize::lineHeight);
    note->setObjectName(QStringLiteral("planFooter"));
    footer->addWidget(note);
    footer->addStretch(1);
    m_button = KitButton::primary(PlanPreviewText::buttonTitle(plan) + QStringLiteral("  \u21B5"),
        PlanPreviewText::buttonColor(plan), true);
    m_button->setObjectName(QStringLiteral("planRun"));
    // The visible title ends in a Return sign; the accessible name leaves it out, so a screen
    // reader gets only the words.
    m_button->setAccessibleName(PlanPreviewText::buttonTitle(plan));
    m_button->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    // The callback is copied into the connection, because the parameter is gone once the
    // constructor returns. It must not be empty: calling an empty std::function throws.
    connect(m_button, &QAbstractButton::clicked, this, [run] { run(); });
    footer->addWidget(m_button);
    column->addLayout(footer);
}

} // namespace folby
