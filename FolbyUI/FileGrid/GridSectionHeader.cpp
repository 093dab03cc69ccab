/*
 * Draws a section's title with a smaller line of count and size beside it. configure() builds and
 * stores the two texts and asks for a repaint only when one differs; paintEvent() then lays them
 * out from the current fonts and height, so nothing about positions is cached.
 */
#include "FolbyUI/FileGrid/GridSectionHeader.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Theme/Theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace folby {

namespace {
QFont headerTitleFont() { return Theme::plainFont(15, QFont::DemiBold); }
QFont headerMetaFont() { return Theme::monospacedDigits(Theme::plainFont(11.5)); }
} // namespace

GridSectionHeader::GridSectionHeader(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("gridSectionHeader"));
    // Qt no longer clears the widget before painting, so paintEvent() must fill the whole
    // rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GridSectionHeader::configure(const QString &title, qint64 count, qint64 bytes)
{
    QString meta
        = itemCountPhrase(count) + QStringLiteral(" \u00b7 ") + ByteFormat::shortString(bytes);
    // Told again whenever records arrive for the rows on screen: painted only for a change.
    if (title == m_title && meta == m_meta)
        return;
    m_title = title;
    m_meta = std::move(meta);
    setAccessibleName(title + QStringLiteral(", ") + itemCountPhrase(count));
    update();
}

void GridSectionHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(Theme::background, this));
    const QFont tf = headerTitleFont();
    const QFont mf = headerMetaFont();
    const QFontMetrics tm(tf);
    const QFontMetrics mm(mf);
    const QSize titleSize(tm.horizontalAdvance(m_title), tm.height());
    // Centred, then moved 2 down: a height of 40 and a text height of 20 put the top at 12.
    const QRect titleRect(
        26, (height() - titleSize.height()) / 2 + 2, titleSize.width(), titleSize.height());
    painter.setFont(tf);
    painter.setPen(Theme::color(Theme::text, this));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, m_title);
    const QSize metaSize(mm.horizontalAdvance(m_meta), mm.height());
    // QRect::right() and bottom() name the last pixel inside, hence the + 1 before the gap of 10.
    // A title 100 wide ends at 125 and the meta text starts at 136; its last row lies 2 above the
    // title's.
    const QRect metaRect(titleRect.right() + 1 + 10, titleRect.bottom() - 1 - metaSize.height(),
        metaSize.width(), metaSize.height());
    painter.setFont(mf);
    painter.setPen(Theme::color(Theme::textTertiary, this));
    painter.drawText(metaRect, Qt::AlignLeft | Qt::AlignVCenter, m_meta);
}

} // namespace folby
