#pragma once

#include <QAbstractButton>
#include <functional>

namespace folby {

// Circular icon button with a caption underneath (the caption doubles as the
// accessible name). The circle's accent tint deepens on hover; the button stretches
// to an equal share of its row.
class RoundAction : public QAbstractButton
{
    Q_OBJECT
public:
    RoundAction(const QString &symbol, const QString &title, std::function<void()> action,
        QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    // The circle's opacity: 1.0 under the pointer, 0.7 otherwise.
    qreal circleOpacity() const { return m_hovering ? 1.0 : 0.7; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    QString m_symbol;
    bool m_hovering = false;
};

} // namespace folby
