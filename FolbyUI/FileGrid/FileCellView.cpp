#include "FolbyUI/FileGrid/FileCellView.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/DurationFormat.h"
#include "FolbyCore/PathText.h"
#include "FolbyPlatform/ThreadPools.h"
#include "FolbyUI/FileGrid/CellThumbnails.h"
#include "FolbyUI/FileGrid/FileTypeIcon.h"
#include "FolbyUI/Kit/FutureResult.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Theme/CachedLayer.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/ThumbnailCache.h"

#include <QDir>
#include <QFontMetrics>
#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>

#include <atomic>

namespace folby {

namespace {

quint64 nextToken()
{
    static quint64 counter = 0;
    return ++counter;
}

QFont titleFont(int width) { return Theme::plainFont(width < 120 ? 11 : 12, QFont::Medium); }

QFont metaFont() { return Theme::monospacedDigits(Theme::plainFont(10.5)); }

// What a rounded layer below is drawn for.
struct Layer
{
    QSizeF size;
    qreal radius;
    qreal dpr;
    QRgb color;
    qreal borderWidth;
    friend bool operator==(const Layer &, const Layer &) = default;
};

size_t qHash(const Layer &l, size_t seed = 0)
{
    return qHashMulti(
        seed, l.size.width(), l.size.height(), l.radius, l.dpr, l.color, l.borderWidth);
}

// A rounded rectangle filled, or its border stroked, at one size, radius, colour and
// width: every cell of a size draws the same ones (its well, its border, the tint of a
// selected cell), so each is drawn once and then copied. (A path filled antialiased is
// handed out in pieces to other threads, which the painting waits for: on a busy
// machine, a wait each time.)
QPixmap roundedLayer(QSizeF size, qreal radius, qreal dpr, QColor color, qreal borderWidth)
{
    // Three or four of these a cell at every paint: found by value, not by a key written
    // out as text. A handful of sizes and looks at a time; the bound is for a window
    // resized through many cell sizes.
    static QHash<Layer, QPixmap> known;
    const Layer wanted { size, radius, dpr, color.rgba(), borderWidth };
    if (const auto it = known.constFind(wanted); it != known.cend())
        return it.value();
    const QString key
        = QStringLiteral("folby.cellLayer:%1:%2:%3").arg(radius).arg(color.rgba()).arg(borderWidth);
    const QPixmap made = cachedLayer(key, size, dpr, [&](QPainter &p) {
        const QRectF shape(QPointF(0, 0), size);
        if (borderWidth <= 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRoundedRect(shape, radius, radius);
        } else {
            const qreal half = borderWidth / 2;
            p.setPen(QPen(color, borderWidth));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(
                shape.adjusted(half, half, -half, -half), radius - half, radius - half);
        }
    });
    constexpr qsizetype keptAtMost = 64;
    if (known.size() >= keptAtMost)
        known.clear();
    if (!made.isNull())
        known.insert(wanted, made);
    return made;
}

QFont badgeFont(bool size)
{
    return Theme::monospacedDigits(
        Theme::plainFont(size ? 12 : 10, size ? QFont::Bold : QFont::DemiBold));
}

} // namespace

bool FileCellView::isWide() const
{
    return m_item
        && (m_item->category == FileCategory::images || m_item->category == FileCategory::videos);
}

QRectF FileCellView::pictureBox(const QRectF &well, bool wide)
{
    const qreal w = well.width();
    return wide ? well : well.adjusted(0.1 * w, 0.1 * w, -0.1 * w, -0.1 * w);
}

QImage FileCellView::fitted(const QImage &image, QSize pixels, bool fill, bool wide, qreal dpr)
{
    const QImage scaled = image.scaled(pixels,
        fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage canvas(fill ? pixels : scaled.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    if (fill && wide) {
        QPainterPath round;
        round.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(pixels)), 12 * dpr, 12 * dpr);
        p.setClipPath(round);
    }
    p.drawImage(
        QPointF((canvas.width() - scaled.width()) / 2.0, (canvas.height() - scaled.height()) / 2.0),
        scaled);
    p.end();
    return canvas;
}

void FileCellView::setFrameHint(int width, qreal dpr)
{
    m_hintWidth = width;
    m_hintDpr = dpr;
    prepareScaled();
}

void FileCellView::prepareScaled()
{
    if (m_image.isNull() || m_hintWidth <= 0)
        return;
    const bool wide = isWide();
    const QSize pixels
        = (pictureBox(QRectF(0, 0, m_hintWidth, m_hintWidth), wide).size() * m_hintDpr).toSize();
    if ((m_scaledFor == pixels && !m_scaled.isNull())
        || (m_fitting.isValid() && m_fittingFor == pixels))
        return;
    m_fittingFor = pixels;
    m_fitting = ThreadPools::runUserInitiated(
        [image = m_image, pixels, fill = m_fill, wide, dpr = m_hintDpr] {
            return fitted(image, pixels, fill, wide, dpr);
        });
}

bool FileCellView::configure(const FileItem &file, CellDetail detail, int pointSize)
{
    // Another file, another version of it, or a size that takes another pixel bucket.
    const bool reload = !m_item || m_item->id != file.id || m_item->path != file.path
        || m_item->modifiedAt != file.modifiedAt || m_item->size != file.size
        || ThumbnailCache::bucket(ThumbnailCache::coveringPoints(m_pointSize))
            != ThumbnailCache::bucket(ThumbnailCache::coveringPoints(pointSize));
    m_item = file;
    m_detail = detail;
    m_pointSize = pointSize;
    QString title = oneLine(file.displayName());
    QString meta;
    m_badge.clear();
    if (detail == CellDetail::size) {
        meta = file.typeName() + QStringLiteral(" \u00b7 ") + PathText::lastComponent(file.dirPath);
        m_badge = QLatin1Char(' ') + ByteFormat::shortString(file.size) + QLatin1Char(' ');
    } else {
        meta = ByteFormat::shortString(file.size) + QStringLiteral(" \u00b7 ")
            + dayPhrase(file.effectiveAddedAt());
        if (file.duration && *file.duration > 0
            && (file.category == FileCategory::videos || file.category == FileCategory::music))
            m_badge = QStringLiteral(" \u25b6 ") + DurationFormat::clock(*file.duration)
                + QLatin1Char(' ');
    }
    // The cells on screen are configured again whenever records arrive: texts that stay
    // keep what was cut to the cell's width.
    if (title != m_title || meta != m_meta) {
        m_title = std::move(title);
        m_meta = std::move(meta);
        m_elidedFor = -1;
    }
    return reload;
}

void FileCellView::loadThumbnail(
    CellThumbnails *source, QObject *context, std::function<void()> shown)
{
    m_loadToken = nextToken();
    if (!m_item)
        return;
    const bool fill
        = m_item->category == FileCategory::images || m_item->category == FileCategory::videos;
    if (source) {
        const QImage cached
            = source->cached(*m_item, int(ThumbnailCache::coveringPoints(m_pointSize)));
        if (!cached.isNull()) {
            showImage(cached, fill);
            return;
        }
    }
    // The kind icon until the picture comes.
    m_image = QImage();
    m_scaled = QPixmap();
    m_scaledFor = QSize();
    m_fitting = QFuture<QImage>();
    m_fittingFor = QSize();
    m_placeholder = true;
    m_fill = false;
    if (!source)
        return;
    const quint64 token = m_loadToken;
    const std::optional<qint64> id = m_item->id;
    // A picture at least as large as the pixels it is painted into.
    onResult(context, source->thumbnail(*m_item, int(ThumbnailCache::coveringPoints(m_pointSize))),
        [this, token, id, fill, shown](const QImage &image) {
            if (token != m_loadToken || !m_item || m_item->id != id || image.isNull())
                return;
            showImage(image, fill);
            if (shown)
                shown();
        });
}

void FileCellView::showImage(const QImage &image, bool fill)
{
    m_scaled = QPixmap();
    m_scaledFor = QSize();
    m_fitting = QFuture<QImage>();
    m_fittingFor = QSize();
    m_image = image;
    m_fill = fill;
    m_placeholder = false;
    prepareScaled();
}

void FileCellView::prepareForReuse()
{
    m_loadToken = nextToken(); // a pending load no longer applies
    m_image = QImage();
    m_scaled = QPixmap();
    m_scaledFor = QSize();
    m_fitting = QFuture<QImage>();
    m_fittingFor = QSize();
    m_hintWidth = 0;
    m_elidedFor = -1;
    m_placeholder = true;
    m_hovering = false;
    m_selected = false;
    m_item.reset();
}

QString FileCellView::accessibleLabel() const
{
    if (!m_item)
        return {};
    const auto kind = FileKind::of(m_item->ext, m_item->isScreenshot);
    const QString kindTitle = kind ? kind->title() : m_item->category.title();
    return m_item->displayName() + QStringLiteral(", ") + kindTitle + QStringLiteral(", ")
        + ByteFormat::shortString(m_item->size);
}

QString FileCellView::toolTip() const
{
    if (!m_item)
        return {};
    const QString home = QDir::homePath();
    if (m_item->path == home)
        return QStringLiteral("~");
    if (m_item->path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + m_item->path.mid(home.size());
    return m_item->path;
}

QRect FileCellView::wellRect(const QRect &frame)
{
    return QRect(frame.topLeft(), QSize(frame.width(), frame.width()));
}

QRect FileCellView::quickLookRect(const QRect &frame)
{
    return QRect(frame.left() + frame.width() - 34, frame.top() + 8, 26, 26);
}

QRect FileCellView::copyTextRect(const QRect &frame)
{
    return QRect(frame.left() + frame.width() - 64, frame.top() + 8, 26, 26);
}

FileCellView::Button FileCellView::buttonAt(const QRect &frame, const QPoint &point) const
{
    if (!m_hovering || !m_item)
        return Button::none;
    if (quickLookRect(frame).contains(point))
        return Button::quickLook;
    if (copyTextShown() && copyTextRect(frame).contains(point))
        return Button::copyText;
    return Button::none;
}

void FileCellView::paint(
    QPainter &painter, const QRect &frame, Appearance appearance, bool reduceMotion) const
{
    const int w = frame.width();
    const auto color = [appearance](ThemeColor c) { return c.resolve(appearance); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Selection and hover tint, 6 points beyond the cell.
    if (m_selected || m_hovering) {
        const QColor tint = m_selected ? color(Theme::accent.withOpacity(0.13))
                                       : color(Theme::text.withOpacity(0.06));
        const QRect highlight = frame.adjusted(-6, -6, 6, 6);
        painter.drawPixmap(highlight.topLeft(), roundedLayer(highlight.size(), 16, dpr, tint, 0));
    }

    // The well lifts by 2 points under the pointer (not when selected, not with reduce motion).
    QRectF well(wellRect(frame));
    if (m_hovering && !m_selected && !reduceMotion)
        well.translate(0, -2);
    painter.drawPixmap(well.topLeft(), roundedLayer(well.size(), 12, dpr, color(Theme::fill), 0));

    // The picture: a thumbnail fills the well (images, videos) or fits inside a 10 %
    // margin. It is scaled once to the pixels it covers, corners cut, then only copied.
    if (!m_image.isNull()) {
        const bool wide = isWide();
        const QRectF box = pictureBox(well, wide);
        const QSize pixels = (box.size() * dpr).toSize();
        if (m_scaledFor != pixels || m_scaled.isNull()) {
            // Prepared on a worker when the cell was configured: taken here (a job not
            // started yet runs on this thread); else made now.
            QImage canvas = m_fitting.isValid() && m_fittingFor == pixels
                ? m_fitting.result()
                : fitted(m_image, pixels, m_fill, wide, dpr);
            m_fitting = QFuture<QImage>();
            m_fittingFor = QSize();
            m_scaledFor = pixels;
            m_scaled = QPixmap::fromImage(std::move(canvas));
            m_scaled.setDevicePixelRatio(dpr);
        }
        const QSizeF size = QSizeF(m_scaled.size()) / dpr;
        painter.drawPixmap(
            QPointF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2),
            m_scaled);
    } else if (m_item) {
        const FileTypeIcon &icon = fileTypeIcon(*m_item);
        const qreal side = std::round(w * 0.42);
        Symbols::paint(painter,
            QRectF(well.center().x() - side / 2, well.center().y() - side / 2, side, side),
            icon.symbol, color(icon.tint));
    }

    // Border of the well.
    const qreal borderWidth = m_selected ? 2.5 : m_hovering ? 1.5 : 1.0;
    const QColor border = m_selected ? color(Theme::accent)
        : m_hovering                 ? color(Theme::accent.withOpacity(0.55))
                                     : color(Theme::cellBorder);
    painter.drawPixmap(well.topLeft(), roundedLayer(well.size(), 12, dpr, border, borderWidth));

    // The corner badge: play time or size, bottom-left of the well.
    if (!m_badge.isEmpty()) {
        const QFont font = badgeFont(m_detail == CellDetail::size);
        const QFontMetrics fm(font);
        const qreal height = std::max(fm.height() + 2.0, 16.0);
        const QRectF badge(
            well.left() + 8, well.bottom() - 8 - height, fm.horizontalAdvance(m_badge) + 6, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 140));
        painter.drawRoundedRect(badge, height / 2, height / 2);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, m_badge);
    }

    // Name and caption under the well.
    static const QFont titleLarge = titleFont(120);
    static const QFont titleSmall = titleFont(119);
    static const QFont metaLine = metaFont();
    const QFont &tf = w < 120 ? titleSmall : titleLarge;
    if (m_elidedFor != w) {
        m_elidedFor = w;
        m_titleElided = QFontMetrics(tf).elidedText(m_title, Qt::ElideMiddle, w - 4);
        m_metaElided = QFontMetrics(metaLine).elidedText(m_meta, Qt::ElideRight, w - 4);
    }
    painter.setFont(tf);
    painter.setPen(m_selected ? color(Theme::accentDeep) : color(Theme::text));
    const QRect titleRect(frame.left() + 2, frame.top() + w + (w < 110 ? 4 : 5), w - 4, 16);
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter, m_titleElided);
    if (w >= 110) {
        painter.setFont(metaLine);
        painter.setPen(color(Theme::textTertiary));
        const QRect metaRect(frame.left() + 2, frame.top() + w + 24, w - 4, 14);
        painter.drawText(metaRect, Qt::AlignHCenter | Qt::AlignVCenter, m_metaElided);
    }

    // Hover buttons, top-right of the well.
    if (m_hovering && m_item) {
        const auto button = [&](const QRect &r, const QString &symbol) {
            QRectF rect = QRectF(r).translated(0, well.top() - frame.top());
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 30));
            painter.drawEllipse(rect.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5));
            painter.setBrush(color(Theme::surface.withOpacity(0.92)));
            painter.setPen(QPen(QColor(0, 0, 0, 31), 0.5));
            painter.drawEllipse(rect);
            Symbols::paint(painter, rect.adjusted(6, 6, -6, -6), symbol, color(Theme::text));
        };
        button(quickLookRect(frame), QStringLiteral("eye"));
        if (copyTextShown())
            button(copyTextRect(frame), QStringLiteral("text.viewfinder"));
    }
    painter.restore();
}

} // namespace folby
