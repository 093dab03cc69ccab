#pragma once

#include <QWidget>

class QHBoxLayout;

namespace folby {

// The bar under a review list: a row inset 24 × 12 on the raised surface with a
// divider along its top edge. Controls go into row().
class ReviewBar : public QWidget
{
    Q_OBJECT
public:
    explicit ReviewBar(QWidget *parent = nullptr);
    QHBoxLayout *row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_row;
};

} // namespace folby
