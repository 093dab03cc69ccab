/*
 * Shows the first few files of a list as overlapping cards. Setting the items starts the requests
 * for their pictures, which are stored by file id as they arrive; painting only reads that store
 * and never asks the cache itself. Each arrival schedules a repaint.
 */
#include "FolbyUI/Thumbnails/ThumbStack.h"

#include "FolbyUI/Kit/FutureResult.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/ThumbnailCache.h"
#include "FolbyUI/Thumbnails/ThumbnailView.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace folby {

ThumbStack::ThumbStack(
    const QList<FileItem> &items, QString symbol, ThemeColor color, qreal size, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_color(color)
    , m_size(size)
{
    setItems(items);
}

void ThumbStack::setItems(const QList<FileItem> &items)
{
    m_items = items;
    // Pictures still in the cache's memory are put back by request() before the repaint runs.
    m_pictures.clear();
    request();
    update();
}

ThumbStack::CardPlacement ThumbStack::placement(int k, qreal size)
{
    // With a size of 100, card 1 sits 22 points left and 4 down.
    switch (k) {
    case 1:
        return { -9, QPointF(-0.22 * size, 4), 0.9 };
    case 2:
        return { 9, QPointF(0.22 * size, 4), 0.9 };
    default:
        return { 0, QPointF(0, 0), 1.0 };
    }
}

QSize ThumbStack::sizeHint() const
{
    // Rounded up so no fraction is lost: a size of 50 gives 85 × 58.
    return { int(std::ceil(1.7 * m_size)), int(std::ceil(1.15 * m_size)) };
}

void ThumbStack::request()
{
    ThumbnailCache &cache = ThumbnailCache::shared();
    for (int k = 0; k < cardCount(); ++k) {
        const FileItem &item = m_items.at(k);
        const qint64 id = item.id.value_or(0);
        const QPixmap hit = cache.cachedPixmap(item, m_size);
        if (!hit.isNull()) {
            m_pictures.insert(id, hit);
            continue;
        }
        // The result may come after the widget is gone, so the callback holds a guarded pointer.
        QPointer<ThumbStack> self(this);
        onResult(this, cache.thumbnail(item, m_size), [self, id](const QImage &image) {
            if (!self || image.isNull())
                return;
            // setItems() may have replaced the list meanwhile; a picture whose id is no longer in
            // it is dropped.
            for (const FileItem &f : self->m_items)
                if (f.id.value_or(0) == id) {
                    self->m_pictures.insert(id, QPixmap::fromImage(image));
                    self->update();
                    return;
                }
        });
    }
}

void ThumbStack::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    if (m_items.isEmpty()) {
        QRectF square(0, 0, m_size, m_size);
        square.moveCenter(centre);
        QColor wash = Theme::color(m_color, this);
        wash.setAlphaF(wash.alphaF() * 0.12f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(square, 12, 12);
        const qreal glyph = m_size * 0.36;
        QRectF symbolRect(0, 0, glyph, glyph);
        symbolRect.moveCenter(centre);
        Symbols::paint(painter, symbolRect, m_symbol, Theme::color(m_color, this));
        return;
    }
    // Drawn from back to front, so item 0 ends on top.
    for (int k = cardCount() - 1; k >= 0; --k) {
        const FileItem &item = m_items.at(k);
        const CardPlacement place = placement(k, m_size);
        painter.save();
        // The last transform set applies first: the card is scaled and turned about its own
        // centre, then moved, so the offset itself is not scaled.
        painter.translate(centre + place.offset);
        painter.rotate(place.rotation);
        painter.scale(place.scale, place.scale);
        const QRectF card(-m_size / 2, -m_size / 2, m_size, m_size);
        QPainterPath shape;
        shape.addRoundedRect(card, 10, 10);
        // Shadow: black at 16 %, a soft blur approximated by widening strokes.
        painter.setPen(Qt::NoPen);
        // Three passes grow the card by 3, 2 and 1 points a side, each with alpha 13 of 255. They
        // overlap, so the shadow is darkest next to the card.
        for (int i = 6; i >= 1; i -= 2) {
            painter.setBrush(QColor(0, 0, 0, int(255 * 0.16 / 3)));
            painter.drawRoundedRect(
                card.translated(0, 3).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), 10 + i / 2.0,
                10 + i / 2.0);
        }
        painter.setBrush(Theme::color(Theme::surfaceRaised, this));
        painter.drawPath(shape);
        painter.save();
        painter.setClipPath(shape);
        // A card whose picture has not arrived passes a null pixmap.
        ThumbnailView::paint(painter, card, m_pictures.value(item.id.value_or(0)), item, m_size,
            ThumbnailView::ContentMode::fill);
        painter.restore();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 255, 255, int(255 * 0.9)), 2));
        // The pen is 2 wide and the inset 1, so the border covers just the card's outer 2 points;
        // radius 9 keeps it parallel to the outer 10.
        painter.drawRoundedRect(card.adjusted(1, 1, -1, -1), 9, 9);
        painter.restore();
    }
}

} // namespace folby
