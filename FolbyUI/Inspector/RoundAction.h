#pragma once

#include <QAbstractButton>
#include <functional>

namespace folby {

// The round action of the inspector: a symbol on a soft accent circle (fuller while
// the pointer is over it) with its title below, which is also its accessible name.
// It takes an equal share of a row's width.
class RoundAction : public QAbstractButton
{
    Q_OBJECT
public:
    RoundAction(const QString &symbol, const QString &title, std::function<void()> action,
        QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    bool hovering() const { return m_hovering; }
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
