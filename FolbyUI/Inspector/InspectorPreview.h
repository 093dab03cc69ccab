#pragma once

#include "FolbyCore/FileItem.h"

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
    FileItem m_item;
    QPoint m_pressAt;
    bool m_pressed = false;
};

} // namespace folby
