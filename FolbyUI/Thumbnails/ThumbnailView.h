#pragma once

#include "FolbyCore/FileItem.h"

#include <QPixmap>
#include <QWidget>

class QPainter;
class QVariantAnimation;

namespace folby {

// One file's thumbnail, filling the widget: the picture from the thumbnail cache, or
// the file's type icon (inset by 18 % of the wanted size, at 90 % opacity) until it
// arrives. A picture already in memory shows on the first paint; one that has to be
// made fades in over 0.16 s (at once when the desktop asks for reduced motion).
// Pictures and videos fit or fill as asked; every other kind always fits.
class ThumbnailView : public QWidget
{
    Q_OBJECT
public:
    enum class ContentMode { fit, fill };

    explicit ThumbnailView(QWidget *parent = nullptr);
    ThumbnailView(const FileItem &item, qreal points, ContentMode mode, QWidget *parent = nullptr);

    // A new file, size or mode. The shown picture stays until the new one is set.
    void setItem(const FileItem &item, qreal points, ContentMode mode = ContentMode::fill);
    const FileItem &item() const { return m_item; }
    qreal points() const { return m_points; }
    bool hasImage() const { return !m_image.isNull(); }
    // Rounded clipping of the frame (0: square).
    void setCornerRadius(qreal radius);

    // Draws a thumbnail (or, without a picture, the file's icon) into `rect`; for item
    // delegates and other painters.
    static void paint(QPainter &painter, const QRectF &rect, const QPixmap &image,
        const FileItem &item, qreal points, ContentMode mode, qreal opacity = 1.0);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void load();
    QString identity() const;

    FileItem m_item;
    qreal m_points = 64;
    ContentMode m_mode = ContentMode::fill;
    qreal m_radius = 0;
    QPixmap m_image;
    qreal m_opacity = 1.0;
    QString m_loaded; // the identity whose load was started
    quint64 m_generation = 0;
    QVariantAnimation *m_fade = nullptr;
};

} // namespace folby
