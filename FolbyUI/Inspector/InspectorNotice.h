#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QWidget>

class QHBoxLayout;

namespace folby {

// A notice of the inspector: a row padded 10 on a rounded rectangle (corner 11) washed
// with a Theme colour at an opacity. Content goes into row().
class InspectorNotice : public QWidget
{
    Q_OBJECT
public:
    InspectorNotice(ThemeColor fill, qreal opacity, int spacing, QWidget *parent = nullptr);

    QHBoxLayout *row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeColor m_fill;
    qreal m_opacity;
    QHBoxLayout *m_row;
};

} // namespace folby
