/*
 * Lays out and paints one query chip, and routes clicks and keys to its menu or its cross. The
 * kind of chip is fixed on construction; setChip() later swaps only the content through adopt().
 * The size hints, the elided label and the painting all reckon with chromeWidth(), so the parts
 * stay aligned at any width the layout gives.
 */
#include "FolbyUI/Kit/ChipLabel.h"

#include "FolbyUI/Kit/RemoveButton.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace folby {

namespace {

constexpr qreal kSymbol = 10;
constexpr qreal kSpacing = 5;
// Width kept for the chevron, whose points lie from 1 to 7 within it.
constexpr qreal kTrail = 8;
constexpr qreal kPadX = 9;
constexpr qreal kPadY = 4;

QFont labelFont() { return Theme::plainFont(12, QFont::Medium); }

} // namespace

ChipLabel::ChipLabel(
    const QueryChip &chip, bool showsMenu, std::function<void()> onRemove, QWidget *parent)
    : QWidget(parent)
    , m_showsMenu(showsMenu)
{
    // A menu wins over a remove action: with both given, no cross is made and onRemove is not
    // used.
    if (showsMenu) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    } else if (onRemove) {
        m_remove = new RemoveButton(RemoveButton::Size::compact, this);
        connect(m_remove, &QAbstractButton::clicked, this, [onRemove] { onRemove(); });
    }
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Comes after the cross is made, so that adopt() can name it too.
    adopt(chip);
}

void ChipLabel::setChip(const QueryChip &chip)
{
    if (chip == m_chip)
        return;
    // Only the label can change the width; the symbol's box has a fixed size.
    const bool resized = chip.label != m_chip.label;
    adopt(chip);
    if (resized)
        updateGeometry();
    update();
}

void ChipLabel::adopt(const QueryChip &chip)
{
    m_chip = chip;
    setObjectName(QStringLiteral("chip.") + chip.id);
    setAccessibleName(chip.label);
    if (m_remove) {
        m_remove->setObjectName(QStringLiteral("chip.remove.") + chip.id);
        m_remove->setAccessibleName(QStringLiteral("Remove ") + chip.label);
        m_remove->setToolTip(QStringLiteral("Remove ") + chip.label);
    }
}

namespace {

// Room a chip takes besides its label.
qreal chromeWidth(bool trailing, bool removable)
{
    // Without a trailing part this is 9 + 10 + 5 + 9 = 33; a chevron makes it 46 and the 12 wide
    // cross 50.
    qreal w = kPadX + kSymbol + kSpacing + kPadX;
    if (trailing)
        w += kSpacing + (removable ? 12 : kTrail);
    return w;
}

} // namespace

QSize ChipLabel::sizeHint() const
{
    const QFontMetricsF fm(labelFont());
    // A 300 wide label counts as 220, so a chip with a menu asks for 266.
    const qreal label = std::min<qreal>(fm.horizontalAdvance(m_chip.label), maxLabelWidth);
    const qreal w = chromeWidth(m_showsMenu || m_remove, m_remove) + label;
    // At least 12 high before padding, the height of the cross.
    return QSize(qCeil(w), qCeil(std::max(fm.height(), 12.0) + 2 * kPadY));
}

QSize ChipLabel::minimumSizeHint() const
{
    const QFontMetricsF fm(labelFont());
    const qreal label = std::min<qreal>(fm.horizontalAdvance(m_chip.label), minLabelWidth);
    return QSize(
        qCeil(chromeWidth(m_showsMenu || m_remove, m_remove) + label), sizeHint().height());
}

QString ChipLabel::shownLabel() const
{
    const qreal room = std::max<qreal>(0, width() - chromeWidth(m_showsMenu || m_remove, m_remove));
    // The extra half point keeps a label that just fits from being elided by rounding.
    return QFontMetricsF(labelFont()).elidedText(m_chip.label, Qt::ElideRight, room + 0.5);
}

void ChipLabel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The cross is a child widget, not painted here, so it must be moved at each resize: in a chip
    // 100 wide it starts at 100 - 9 - 12 = 79.
    if (m_remove)
        m_remove->setGeometry(int(width() - kPadX - 12), (height() - 12) / 2, 12, 12);
}

void ChipLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, Theme::color(Theme::accentSoft, this));
    p.setPen(QPen(Theme::color(Theme::accent.withOpacity(hasFocus() ? 0.8 : 0.25), this), 1));
    p.drawPath(capsule);

    const QColor ink = Theme::color(Theme::accentDeep, this);
    qreal x = kPadX;
    Symbols::paint(p, QRectF(x, (height() - kSymbol) / 2.0, kSymbol, kSymbol), m_chip.symbol, ink);
    x += kSymbol + kSpacing;
    const QFontMetricsF fm(labelFont());
    p.setFont(labelFont());
    p.setPen(ink);
    const qreal room = std::max<qreal>(0, width() - chromeWidth(m_showsMenu || m_remove, m_remove));
    const QString shown = shownLabel();
    // The half point of tolerance in shownLabel() can let the text exceed the room, so its width
    // is capped before the chevron is placed after it.
    const qreal textWidth = std::min(fm.horizontalAdvance(shown), room);
    p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    x += textWidth + kSpacing;
    if (m_showsMenu) {
        QColor faint = ink;
        faint.setAlphaF(0.7f);
        p.setPen(QPen(faint, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const qreal cy = height() / 2.0;
        p.drawPolyline(QPolygonF(
            { QPointF(x + 1, cy - 1.5), QPointF(x + 4, cy + 1.5), QPointF(x + 7, cy - 1.5) }));
    }
}

void ChipLabel::openMenu()
{
    // popup() returns at once; the menu opens two pixels below the chip's left end.
    if (m_showsMenu && m_menu)
        m_menu->popup(mapToGlobal(QPoint(0, height() + 2)));
}

void ChipLabel::mousePressEvent(QMouseEvent *event)
{
    if (m_showsMenu && m_menu)
        openMenu();
    else
        QWidget::mousePressEvent(event);
}

void ChipLabel::keyPressEvent(QKeyEvent *event)
{
    if (m_showsMenu
        && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
            || event->key() == Qt::Key_Down))
        openMenu();
    else
        QWidget::keyPressEvent(event);
}

} // namespace folby
