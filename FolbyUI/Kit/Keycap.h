#pragma once

#include <QWidget>

class QPainter;

namespace folby {

// A label drawn like a key of the keyboard, its text never wrapped or cut. `raised`: 11
// semibold text centred in a box at least 16 wide with 6 × 2 around it, on a small raised
// key (the keys of a hint). `outlined`: 12 medium text inset 8 × 3 in a hairline frame
// (a shortcut set in a form).
class Keycap : public QWidget
{
    Q_OBJECT
public:
    enum class Look { raised, outlined };
    Q_ENUM(Look)

    explicit Keycap(const QString &text, QWidget *parent = nullptr);
    Keycap(const QString &text, Look look, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    Look look() const { return m_look; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintOutlined(QPainter &p);

    QString m_text;
    Look m_look = Look::raised;
};

} // namespace folby
