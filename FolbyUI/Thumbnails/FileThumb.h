#pragma once

#include "FolbyCore/FileItem.h"

#include <QWidget>

#include <functional>

namespace folby {

// The small picture of a file in the review lists and the plan preview: a rounded tile
// on the neutral fill, edged inside by a hairline, showing the file's thumbnail from
// the shared cache (the symbol of its kind until then, or when it has none). A click
// runs `onClick` (the lists open the preview window with it).
class FileThumb : public QWidget
{
    Q_OBJECT
public:
    FileThumb(const FileItem &item, QSize size, qreal radius, QWidget *parent = nullptr);

    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    FileItem m_item;
    qreal m_radius;
};

} // namespace folby
