#include "FolbyUI/Thumbnails/SampleStack.h"

#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Theme/CachedLayer.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/FilePicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace folby {

SampleStack::SampleStack(
    QList<FileItem> samples, QString symbol, ThemeColor color, qreal size, QWidget *parent)
    : QWidget(parent)
    , m_samples(samples.mid(0, 3))
    , m_symbol(std::move(symbol))
    , m_color(color)
    , m_size(size)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SampleStack::setSamples(const QList<FileItem> &samples)
{
    QList<FileItem> first = samples.mid(0, 3);
    if (first == m_samples)
        return;
    const bool resized = first.isEmpty() != m_samples.isEmpty();
    m_samples = std::move(first);
    if (resized)
        updateGeometry();
    update();
}

QSize SampleStack::sizeHint() const
{
    const int extra = m_samples.isEmpty() ? 0 : int(m_size * 0.5);
    return QSize(int(m_size) + extra + 8, int(m_size) + 8);
}

void SampleStack::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    if (m_samples.isEmpty()) {
        const QRectF tile(centre.x() - m_size / 2, centre.y() - m_size / 2, m_size, m_size);
        QPainterPath shape;
        shape.addRoundedRect(tile, m_size * 0.26, m_size * 0.26);
        p.fillPath(shape, Theme::color(m_color.withOpacity(0.14), this));
        const qreal side = m_size * 0.45;
        Symbols::paint(p, QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side),
            m_symbol, Theme::color(m_color, this));
        return;
    }
    const int n = int(m_samples.size());
    const qreal w = m_size * 0.8, h = m_size;
    const QRectF card(-w / 2, -h / 2, w, h);
    // The stack is drawn once for its pictures and colours and copied (its rotated rounded
    // shapes, antialiased, are most of Home's paint): the pictures are asked for first, and
    // a thumbnail that arrives makes another stack.
    QList<QPixmap> pictures;
    QString key = QStringLiteral("folby.stack:%1:%2:%3:%4")
                      .arg(m_size)
                      .arg(Theme::color(Theme::surfaceRaised, this).rgba())
                      .arg(Theme::color(Theme::fill, this).rgba())
                      .arg(n);
    for (const FileItem &sample : std::as_const(m_samples)) {
        pictures.append(FilePicture::picture(card, sample, this));
        // The path's length first: no two lists of paths make one key. (Joined, not through
        // arg(): a path may hold a "%1".) The category gives the symbol shown without a
        // thumbnail, and two may share a colour.
        key += u':' + QString::number(sample.path.size()) + u':' + sample.path + u'/'
            + QString::number(pictures.last().cacheKey()) + u'/' + sample.category.rawValue() + u'/'
            + QString::number(Theme::color(Theme::categoryColor(sample.category), this).rgba());
    }
    const auto draw = [&](QPainter &q, const QRectF &area) {
        q.setRenderHint(QPainter::Antialiasing);
        const QPointF middle = area.center();
        // The first sample on top, the others fanned out behind it.
        for (int i = n - 1; i >= 0; --i) {
            const qreal angle = n == 1 ? 0 : (i == 0 ? 0 : (i == 1 ? -8 : 8));
            const qreal dx = n == 1 ? 0 : (i == 0 ? 0 : (i == 1 ? -m_size * 0.22 : m_size * 0.22));
            q.save();
            q.translate(middle.x() + dx, middle.y());
            q.rotate(angle);
            QPainterPath outline;
            outline.addRoundedRect(card.adjusted(-1.5, -1.5, 1.5, 1.5), 8, 8);
            q.fillPath(outline.translated(0, 1.5), QColor(0, 0, 0, 24));
            q.fillPath(outline, Theme::color(Theme::surfaceRaised, this));
            FilePicture::paint(q, card, m_samples[i], pictures[i], 6.5, this);
            q.restore();
        }
    };
    if (!drawCachedLayer(p, QRectF(rect()), 0, key, draw))
        draw(p, QRectF(rect()));
}

} // namespace folby
