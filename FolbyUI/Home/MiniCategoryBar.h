#pragma once

#include "FolbyUI/Home/HomeDashboard.h"

#include <QWidget>

namespace folby {

class AppModel;

// The library's bytes by category as one thin bar of coloured segments (each at least
// 2 points wide), clipped to a capsule; each segment names its category and size in
// a tooltip.
class MiniCategoryBar : public QWidget
{
    Q_OBJECT
public:
    explicit MiniCategoryBar(AppModel &model, QWidget *parent = nullptr);
    QList<HomeDashboard::BarSegment> segments() const;
    QSize sizeHint() const override { return QSize(120, 5); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    AppModel &m_model;
};

} // namespace folby
