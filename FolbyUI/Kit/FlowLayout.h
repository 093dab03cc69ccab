#pragma once

#include <QLayout>
#include <QList>

namespace folby {

// Sets its items side by side from the leading edge at their ideal sizes and wraps
// into a further row when the next one would pass the right edge; the first item of a
// row stays there however wide it is (it is never shrunk). Every item sits at the top
// of its row. `spacing` separates neighbours and rows.
class FlowLayout : public QLayout
{
    Q_OBJECT
public:
    explicit FlowLayout(int spacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    // Width used when measuring without one.
    static constexpr int defaultWidth = 280;

    // The size the items take in `width` (defaultWidth when negative).
    QSize measure(int width) const;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places (when `apply`) or only measures; returns the height used.
    int walk(const QRect &bounds, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_gap;
};

} // namespace folby
