/*
 * Draws a clickable capsule holding a title and a number, and reports a size that matches what it
 * draws. The setters store the count and the selected flag and ask for a repaint; painting then
 * picks its colours from that flag. The measurements in the size hint and in the painting must
 * stay in step, or the count is clipped or loses its margin.
 */
#include "FolbyUI/Review/GroupChip.h"

#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace folby {

GroupChip::GroupChip(const QString &title, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    setFont(Theme::plainFont(12, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The selected chip reads as selected to assistive technology.
    setCheckable(true);
}

void GroupChip::setCount(qint64 count)
{
    if (count == m_count)
        return;
    m_count = count;
    // A count with more digits needs a wider chip, so the layout has to ask for the size hint
    // again before the repaint is of use.
    updateGeometry();
    update();
}

void GroupChip::setSelected(bool selected)
{
    m_selected = selected;
    setChecked(selected);
    update();
}

// With a title 40 wide and digits 14 wide the width is 11 + 40 + 6 + 14 + 11 = 82.
QSize GroupChip::sizeHint() const
{
    const QFontMetrics fm(font());
    const QFontMetrics digits(Theme::monospacedDigits(font()));
    return QSize(11 + fm.horizontalAdvance(text()) + 6
            + digits.horizontalAdvance(QString::number(m_count)) + 11,
        fm.height() + 12);
}

void GroupChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, Theme::color(m_selected ? Theme::accent : Theme::fill, this));
    const QFontMetrics fm(font());
    const int titleWidth = fm.horizontalAdvance(text());
    p.setFont(font());
    p.setPen(Theme::color(m_selected ? Theme::onAccent : Theme::textSecondary, this));
    p.drawText(QRectF(11, 0, titleWidth + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    p.setFont(Theme::monospacedDigits(font()));
    p.setPen(
        Theme::color(m_selected ? Theme::onAccent.withOpacity(0.8) : Theme::textTertiary, this));
    // The count starts 17 past the title's width: the left margin of 11 plus the gap of 6. For a
    // title 40 wide in a chip 82 wide it starts at 57 and has 25 left, 14 for the digits and 11
    // for the right margin.
    p.drawText(QRectF(11 + titleWidth + 6, 0, r.width() - titleWidth - 17, r.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        QString::asprintf("%lld", static_cast<long long>(m_count)));
}

} // namespace folby
