#pragma once

#include <QAbstractButton>

namespace folby {

// The large continue button of the first run: the title and an arrow in on-accent text
// on a 240 × 44 capsule with a top-to-bottom green gradient, a faint white edge and an
// accent shadow. It is the page's default action: Return presses it while it is
// enabled and shown. A hidden button (setConcealed) keeps its place, draws nothing and
// cannot be pressed.
class BigButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit BigButton(const QString &title, QWidget *parent = nullptr);

    void setConcealed(bool concealed);
    bool isConcealed() const { return m_concealed; }
    // The opacity it is drawn at (1, 0.5 for a disabled scope button, 0 concealed).
    void setDrawOpacity(qreal opacity);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int shadowMargin = 12;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    bool m_concealed = false;
    qreal m_opacity = 1.0;
};

} // namespace folby
