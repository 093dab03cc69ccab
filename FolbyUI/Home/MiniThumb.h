#pragma once

#include "FolbyCore/FileItem.h"

#include <QPoint>
#include <QWidget>

class QMimeData;
class QTimer;

namespace folby {

class AppModel;

// A small picture of one file with its name under it, `height` high and
// `height × aspect` wide; a video with a duration carries it in a badge. Under the
// pointer it grows a little (not when motion is reduced) and its shadow deepens. A
// click previews the file, a double click opens it, and it can be dragged out as the
// file itself.
class MiniThumb : public QWidget
{
    Q_OBJECT
public:
    MiniThumb(
        AppModel &model, FileItem item, qreal height, qreal aspect, QWidget *parent = nullptr);

    const FileItem &item() const { return m_item; }
    // The duration badge's text, empty when the file shows none.
    static QString durationBadge(const FileItem &item);

    // What a drag carries: the file itself.
    static QMimeData *mimeDataFor(const FileItem &item);
    // What the clicks do.
    void preview();
    void open();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void startDrag();

    AppModel &m_model;
    FileItem m_item;
    qreal m_height;
    qreal m_aspect;
    bool m_hovering = false;
    QPoint m_pressAt;
    bool m_pressed = false;
    QTimer *m_singleClick;
};

} // namespace folby
