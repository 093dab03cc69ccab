/*
 * Builds one clickable card for a cleanup suggestion: icon and sample stack on top, title and rule
 * in the middle, size and item count at the bottom. The constructor reads everything once from the
 * card and the model's samples, and nothing here refreshes it, so changed figures need a new card.
 * A click only changes the model's selection.
 */
#include "FolbyUI/Cleanup/CleanupCardView.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyUI/Kit/BigBytes.h"
#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/SymbolGlyph.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Rules/CleanupTarget.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/SampleStack.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace folby {

// Keeps the order of the card's sample ids and skips any id missing from the hash, so the result
// may be shorter than the id list, or empty.
QList<FileItem> CleanupCardView::samplesOf(
    const CleanupCard &card, const QHash<qint64, FileItem> &samples)
{
    QList<FileItem> found;
    for (qint64 id : card.sampleIDs) {
        const auto it = samples.constFind(id);
        if (it != samples.constEnd())
            found.append(*it);
    }
    return found;
}

QString CleanupCardView::accessibleNameOf(const CleanupCard &card)
{
    return card.kind.title() + QStringLiteral(": ") + ByteFormat::shortString(card.bytes)
        + QStringLiteral(", ") + itemCountPhrase(card.count);
}

CleanupCardView::CleanupCardView(AppModel &model, CleanupCard card, QWidget *parent)
    : CardButton(16, 14, Theme::cleanupColor(card.kind), parent)
    , m_card(std::move(card))
{
    // From here on only m_card is valid: the base class read card.kind before the member
    // initialiser moved the parameter's contents away.
    setObjectName(QStringLiteral("cleanup.card.") + m_card.id());
    setAccessibleName(accessibleNameOf(m_card));
    setHoverLift(true);
    const ThemeColor tint = Theme::cleanupColor(m_card.kind);
    contentLayout()->setSpacing(14);

    auto *top = new QHBoxLayout;
    top->addWidget(new IconTile(m_card.kind.symbol(), tint, 36), 0, Qt::AlignTop);
    top->addStretch(1);
    auto *stack = new SampleStack(
        samplesOf(m_card, model.cleanupSamples()), m_card.kind.symbol(), tint, 40);
    stack->setFixedHeight(48);
    top->addWidget(stack, 0, Qt::AlignTop);
    contentLayout()->addLayout(top);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *title = new ThemedLabel(m_card.kind.title(), Theme::text);
    title->setFont(Theme::roundedFont(14, QFont::DemiBold));
    texts->addWidget(title);
    auto *rule = new ThemedLabel(m_card.kind.rule(), Theme::textSecondary);
    rule->setFont(Theme::plainFont(11.5));
    rule->setWordWrap(true);
    texts->addWidget(rule);
    contentLayout()->addLayout(texts);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new BigBytes(m_card.bytes, 26, Theme::text), 0, Qt::AlignBottom);
    bottom->addStretch(1);
    auto *count = new ThemedLabel(itemCountPhrase(m_card.count), Theme::textSecondary);
    count->setObjectName(QStringLiteral("count"));
    count->setFont(Theme::monospacedDigits(Theme::plainFont(11.5, QFont::Medium)));
    bottom->addWidget(count, 0, Qt::AlignBottom);
    // The layout adds its own spacing between count and chevron, so the spacer makes up the
    // difference to 4: with a spacing of 6 it is -2, and -2 + 6 = 4.
    bottom->addSpacing(4 - bottom->spacing());
    bottom->addWidget(new SymbolGlyph(QStringLiteral("chevron.right"), 9, Theme::textSecondary), 0,
        Qt::AlignBottom);
    contentLayout()->addLayout(bottom);

    const CleanupKind kind = m_card.kind;
    // The kind is captured by value because the local is gone by the time of a click; the model is
    // captured by reference and must outlive the card.
    connect(this, &CardButton::clicked, this,
        [&model, kind] { model.setSelection(cleanupTarget(kind)); });
}

} // namespace folby
