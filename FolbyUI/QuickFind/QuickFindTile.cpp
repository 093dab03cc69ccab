/*
 * Paints one search result and turns mouse input on it into signals or a file drag. The geometry
 * is fixed at construction, so selection changes only the painting, within padding reserved around
 * the picture. Each paint asks the shared thumbnail cache for the picture and falls back to a kind
 * symbol. The tile reports its index and leaves selecting and opening to its listener.
 */
#include "FolbyUI/QuickFind/QuickFindTile.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyUI/Kit/Motion.h"
#include "FolbyUI/Rules/InspectorFacts.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/ThumbnailCache.h"
#include "FolbyUI/Thumbnails/ThumbnailView.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace folby {

namespace {
// A selected picture grows by 1.95 on each side and its widest shadow layer adds 5, so 6.95 of
// these 8 are used at the left and right.
constexpr int kPad = 8; // room for the shadow and the enlarged picture
constexpr int kGap = 7;
QFont nameFont(bool selected)
{
    return Theme::plainFont(11.5, selected ? QFont::DemiBold : QFont::Normal);
}
QFont sizeFont() { return Theme::plainFont(10.5); }
} // namespace

QuickFindTile::QuickFindTile(const FileItem &item, int index, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_index(index)
{
    setObjectName(QStringLiteral("quickFindTile"));
    setAccessibleName(item.displayName());
    setToolTip(item.displayName());
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

QSize QuickFindTile::sizeHint() const
{
    // The width is 130 + 2 * 8 = 146. The name is measured in the heavier selected font, so its
    // line has room in either state.
    return QSize(side + 2 * kPad,
        kPad + side + kGap + QFontMetrics(nameFont(true)).height() + kGap / 2
            + QFontMetrics(sizeFont()).height() + 2);
}

void QuickFindTile::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void QuickFindTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF frame(kPad, kPad, side, side);
    if (m_selected && !reduceMotion()) {
        const qreal grow = side * 0.03 / 2;
        frame.adjust(-grow, -grow, grow, grow);
    }
    // Shadow.
    const int layers = m_selected ? 5 : 2;
    // Translucent layers are stacked from the widest to the narrowest, so the shade is densest
    // next to the picture. Selected, five layers of alpha 0.04 reach out 5, 4, 3, 2 and 1;
    // otherwise two of 0.03 reach out 1.5 and 0.75.
    for (int i = layers; i >= 1; --i) {
        QColor shade(0, 0, 0);
        shade.setAlphaF((m_selected ? 0.2 : 0.06) / layers);
        const qreal spread = (m_selected ? 10.0 : 3.0) * i / layers;
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(
            frame.translated(0, 3).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
            12 + spread / 2, 12 + spread / 2);
    }
    QPainterPath shape;
    shape.addRoundedRect(frame, 12, 12);
    p.fillPath(shape, Theme::color(Theme::fill, this));
    // The clip rounds the picture's corners; it is lifted before the border and the text are
    // drawn.
    p.save();
    p.setClipPath(shape);
    const QPixmap cached = ThumbnailCache::shared().request(m_item, side, this);
    if (!cached.isNull()) {
        ThumbnailView::paint(p, frame, cached, m_item, side, ThumbnailView::ContentMode::fill);
    } else {
        const qreal s = 46;
        Symbols::paint(p, QRectF(frame.center().x() - s / 2, frame.center().y() - s / 2, s, s),
            InspectorFacts::kindSymbol(m_item),
            Theme::color(Theme::categoryColor(m_item.category), this));
    }
    p.restore();
    const qreal border = m_selected ? 3 : 1;
    p.setPen(QPen(Theme::color(m_selected ? Theme::accent : Theme::hairline, this), border));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves in by half the width: a border of 3 gives an
    // inset of 1.5 and a radius of 10.5, and its outer edge meets the picture's.
    p.drawRoundedRect(frame.adjusted(border / 2, border / 2, -border / 2, -border / 2),
        12 - border / 2, 12 - border / 2);

    int y = kPad + side + kGap;
    const QFontMetrics nm(nameFont(m_selected));
    p.setFont(nameFont(m_selected));
    p.setPen(Theme::color(Theme::text, this));
    // Eliding in the middle keeps the end of a long name, and with it the extension, in view.
    p.drawText(QRect(kPad, y, side, nm.height()), Qt::AlignHCenter | Qt::AlignVCenter,
        nm.elidedText(m_item.displayName(), Qt::ElideMiddle, side));
    y += nm.height() + kGap / 2;
    p.setFont(sizeFont());
    p.setPen(Theme::color(Theme::textTertiary, this));
    p.drawText(QRect(kPad, y, side, QFontMetrics(sizeFont()).height()), Qt::AlignHCenter,
        ByteFormat::shortString(m_item.size));
}

void QuickFindTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressAt = event->position().toPoint();
        // Sent on the press, not the release, so a file is already selected when a drag begins.
        // The base class is not called: the event stays accepted and does not reach the panel,
        // which would start moving the window.
        emit clicked(m_index);
    }
}

void QuickFindTile::mouseMoveEvent(QMouseEvent *event)
{
    // Small movements during a click stay below the drag distance and start nothing.
    if (!(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressAt).manhattanLength()
            < QApplication::startDragDistance())
        return;
    auto *data = new QMimeData;
    data->setUrls({ QUrl::fromLocalFile(m_item.path) });
    auto *drag = new QDrag(this);
    // The drag takes ownership of the mime data.
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

void QuickFindTile::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(m_index);
}

} // namespace folby
