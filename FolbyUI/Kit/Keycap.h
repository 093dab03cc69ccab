#pragma once

#include <QWidget>

namespace folby {

// A label drawn like a key of the keyboard: 11 semibold text, never wrapped or cut,
// centred in a box at least 16 wide with 6 × 2 around it, on a small raised key.
class Keycap : public QWidget
{
    Q_OBJECT
public:
    explicit Keycap(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

} // namespace folby
