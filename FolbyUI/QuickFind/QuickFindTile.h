#pragma once

#include "FolbyCore/FileItem.h"

#include <QPoint>
#include <QWidget>

namespace folby {

// One result of Quick Find: a 130-point square picture of the file (its kind symbol
// until a picture comes) with its name and size below. The selected tile has an accent
// border, a deeper shadow and, unless motion is reduced, a slightly larger picture.
// A click selects it, a double click opens it, a drag carries the file out.
class QuickFindTile : public QWidget
{
    Q_OBJECT
public:
    static constexpr int side = 130;

    QuickFindTile(const FileItem &item, int index, QWidget *parent = nullptr);

    const FileItem &item() const { return m_item; }
    int index() const { return m_index; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;

signals:
    void clicked(int index);
    void doubleClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    FileItem m_item;
    int m_index;
    bool m_selected = false;
    QPoint m_pressAt;
};

} // namespace folby
