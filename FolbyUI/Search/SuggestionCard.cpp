#include "FolbyUI/Search/SuggestionCard.h"

#include "FolbyCore/FileCategory.h"
#include "FolbyUI/Kit/CardBackground.h"
#include "FolbyUI/Kit/HoverLift.h"
#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace folby {

SuggestionCard::SuggestionCard(AppModel &model, SearchSuggestion suggestion, QWidget *parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_suggestion(std::move(suggestion))
    , m_lift(new HoverLift(this, true))
{
    setObjectName(u"suggestionCard."_s + m_suggestion.title);
    setAccessibleName(accessibleNameFor(m_suggestion));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { m_model.search(m_suggestion.query); });
}

ThemeColor SuggestionCard::tintFor(const QString &colorKey)
{
    if (colorKey == u"sensitive"_s)
        return Theme::warning;
    if (const auto category = FileCategory::fromRawValue(colorKey))
        return Theme::categoryColor(*category);
    return Theme::accent;
}

QString SuggestionCard::accessibleNameFor(const SearchSuggestion &s)
{
    return s.title + u", "_s + QString::number(s.count) + u" results"_s;
}

QFont SuggestionCard::titleFontFor(const QString &title, qreal width)
{
    // A title a little too long for its card takes a size or two smaller when that
    // holds it whole; one too long even then keeps the card's size and ends in "…". A
    // little room is kept: the painted text can come out a few pixels wider than the
    // measured one.
    for (const qreal size : { 13.5, 12.5, 11.5 }) {
        const QFont font = Theme::plainFont(size, QFont::DemiBold);
        if (QFontMetricsF(font).horizontalAdvance(title) <= width - 2)
            return font;
    }
    return Theme::plainFont(13.5, QFont::DemiBold);
}

void SuggestionCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Theme::appearanceOf(this);
    const QRectF card = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    p.setTransform(m_lift->transform(card));
    CardBackground::paint(p, card, 14, std::nullopt, this);
    if (hasFocus()) {
        QPainterPath ring;
        ring.addRoundedRect(card.adjusted(-1, -1, 1, 1), 15, 15);
        p.setPen(QPen(Theme::accent.withOpacity(0.6).resolve(a), 1.5));
        p.drawPath(ring);
    }

    const QRectF inner = card.adjusted(12, 12, -12, -12);
    const qreal tile = 34;
    IconTile::paint(p, QRectF(inner.left(), inner.center().y() - tile / 2, tile, tile),
        m_suggestion.symbol, tintFor(m_suggestion.colorKey).resolve(a), false);

    // Trailing: the arrow, then the count capsule before it.
    const qreal arrow = 10;
    const QRectF arrowRect(inner.right() - arrow, inner.center().y() - arrow / 2, arrow, arrow);
    Symbols::paint(p, arrowRect, u"arrow.up.right"_s, Theme::textTertiary.resolve(a));
    const QFont countFont = Theme::monospacedDigits(Theme::roundedFont(11.5, QFont::DemiBold));
    const QString count = QLocale().toString(m_suggestion.count);
    const QFontMetricsF cm(countFont);
    const qreal capsuleW = cm.horizontalAdvance(count) + 16, capsuleH = cm.height() + 6;
    const QRectF capsule(
        arrowRect.left() - 12 - capsuleW, inner.center().y() - capsuleH / 2, capsuleW, capsuleH);
    QPainterPath pill;
    pill.addRoundedRect(capsule, capsuleH / 2, capsuleH / 2);
    p.fillPath(pill, Theme::fill.resolve(a));
    p.setFont(countFont);
    p.setPen(Theme::textSecondary.resolve(a));
    p.drawText(capsule, Qt::AlignCenter, count);

    // Title and quoted query between the tile and the figures (6 at least before them).
    const qreal left = inner.left() + tile + 12;
    const qreal right = capsule.left() - 6;
    const qreal width = qMax<qreal>(0, right - left);
    const QFont titleFont = titleFontFor(m_suggestion.title, width);
    const QFont queryFont = Theme::plainFont(11.5);
    const QFontMetricsF tm(titleFont), qm(queryFont);
    const qreal block = tm.height() + 2 + qm.height();
    const qreal top = inner.center().y() - block / 2;
    p.setFont(titleFont);
    p.setPen(Theme::text.resolve(a));
    m_shownTitle = tm.elidedText(m_suggestion.title, Qt::ElideRight, width);
    p.drawText(
        QRectF(left, top, width, tm.height()), Qt::AlignLeft | Qt::AlignVCenter, m_shownTitle);
    p.setFont(queryFont);
    p.setPen(Theme::textTertiary.resolve(a));
    p.drawText(QRectF(left, top + tm.height() + 2, width, qm.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        qm.elidedText(u"\u201c"_s + m_suggestion.query + u"\u201d"_s, Qt::ElideRight, width));
}

} // namespace folby
