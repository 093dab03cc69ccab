#pragma once

#include <QList>
#include <QWidget>

namespace folby {

// Cards in as many columns as fit, each column between `minColumn` and `maxColumn`
// wide with `spacing` between columns and rows; the columns are centred when they
// reach their greatest width. Each row is as tall as its tallest card.
class AdaptiveGrid : public QWidget
{
    Q_OBJECT
public:
    AdaptiveGrid(int minColumn, int maxColumn, int spacing, QWidget *parent = nullptr);
    void addWidget(QWidget *widget);
    // The number of columns and their width for a grid `width` wide.
    static int columnsFor(int width, int minColumn, int spacing);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int width);
    int columnWidth(int width, int columns) const;

    int m_min;
    int m_max;
    int m_spacing;
    QList<QWidget *> m_widgets;
};

} // namespace folby
