#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyUI/FileGrid/CellDetail.h"
#include "FolbyUI/Theme/Appearance.h"

#include <QFuture>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class QPainter;

namespace folby {

class CellThumbnails;

// One cell of the file grid, drawn by the grid itself: a square thumbnail well with
// rounded corners, the name and a caption line under it, a dark corner badge for the
// play time of videos and music (or the size), and two round hover buttons (Quick Look
// and Copy Text). The grid keeps a small pool of these for the cells on screen; each
// one keeps the picture it loaded, so an in-place refresh keeps it.
class FileCellView
{
public:
    enum class Button { none, quickLook, copyText };

    const std::optional<FileItem> &item() const { return m_item; }
    int pointSize() const { return m_pointSize; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    bool hovering() const { return m_hovering; }
    void setHovering(bool hovering) { m_hovering = hovering; }

    // Shows `file`. Returns whether its picture must be loaded again (another id,
    // modification date or size than the file shown before, or another pixel bucket).
    bool configure(const FileItem &file, CellDetail detail, int pointSize);
    // Asks `source` for the picture: the memory cache first (no placeholder flash),
    // else the kind icon at once and the thumbnail later. A result that comes back
    // after the cell was reused or reloaded is dropped. `shown` runs when a late
    // picture was taken.
    void loadThumbnail(CellThumbnails *source, QObject *context, std::function<void()> shown);
    void showImage(const QImage &image, bool fill);
    // The width the cell is laid out at and the screen's pixel ratio: the picture is
    // then scaled and its corners cut on a worker, ready before the cell is drawn.
    void setFrameHint(int width, qreal dpr);
    void prepareForReuse();

    const QString &title() const { return m_title; }
    const QString &meta() const { return m_meta; }
    // The badge text, empty when the badge is hidden.
    const QString &badgeText() const { return m_badge; }
    bool copyTextShown() const { return m_item && m_item->ocrState == 1; }
    bool hasPicture() const { return !m_image.isNull(); }
    QSize pictureSize() const { return m_image.size(); }
    bool pictureFills() const { return m_fill; }
    QString accessibleLabel() const;
    QString toolTip() const;

    // Geometry inside a cell frame (the frame's own coordinates, y down).
    static QRect wellRect(const QRect &frame);
    static QRect quickLookRect(const QRect &frame);
    static QRect copyTextRect(const QRect &frame);
    Button buttonAt(const QRect &frame, const QPoint &point) const;

    void paint(
        QPainter &painter, const QRect &frame, Appearance appearance, bool reduceMotion) const;

private:
    bool isWide() const;
    void prepareScaled();
    static QRectF pictureBox(const QRectF &well, bool wide);
    static QImage fitted(const QImage &image, QSize pixels, bool fill, bool wide, qreal dpr);

    std::optional<FileItem> m_item;
    CellDetail m_detail = CellDetail::standard;
    int m_pointSize = 168;
    bool m_selected = false;
    bool m_hovering = false;
    QString m_title;
    QString m_meta;
    QString m_badge;
    QImage m_image;
    bool m_fill = false;
    bool m_placeholder = true;
    quint64 m_loadToken = 0;
    // What drawing made of the above, kept until the size or the content changes.
    mutable QPixmap m_scaled;
    mutable QSize m_scaledFor;
    mutable QFuture<QImage> m_fitting;
    mutable QSize m_fittingFor;
    int m_hintWidth = 0;
    qreal m_hintDpr = 1.0;
    mutable QString m_titleElided;
    mutable QString m_metaElided;
    mutable int m_elidedFor = -1;
};

} // namespace folby
