#pragma once

#include "FolbyCore/FileItem.h"

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

namespace folby {

// Thumbnail widget, full column width and 180 px tall, rounded. Draws the ThumbnailCache
// picture, falling back to the kind symbol while none is ready. Emits clicked() for the
// preview window; dragging exports the file.
class InspectorPreview : public QWidget
{
    Q_OBJECT
public:
    static constexpr int previewHeight = 180;
    static constexpr qreal points = 260;

    explicit InspectorPreview(const FileItem &item, QWidget *parent = nullptr);

    // Another file (or a newer record of it): its picture is looked up afresh.
    void setItem(const FileItem &item);
    // Whether a picture is drawn: the thumbnail is in memory.
    bool hasImage() const;
    QSize sizeHint() const override { return QSize(240, previewHeight); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // What the picture drawn depends on.
    struct Look
    {
        qint64 picture = 0; // the thumbnail's cache key; 0 for none
        QString symbol; // without a thumbnail: the kind symbol, in its colour
        QRgb symbolColor = 0;
        QRgb fill = 0;
        QRgb edge = 0;
        QSize size;
        qreal dpr = 1;
        bool operator==(const Look &) const = default;
    };

    FileItem m_item;
    Look m_look;
    QPixmap m_composed;
    QPoint m_pressAt;
    bool m_pressed = false;
};

} // namespace folby
