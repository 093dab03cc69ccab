#pragma once

#include <QAbstractButton>

namespace folby {

// One of the two big choices of the scope step: a 290 × 138 card with a tile, a check
// circle, a title and a line of text; an accent edge and glow when selected, a
// lighter accent edge under the pointer. The whole card is the button.
class OptionCard : public QAbstractButton
{
    Q_OBJECT
public:
    OptionCard(const QString &symbol, const QString &title, const QString &text,
        QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    static constexpr int shadowMargin = 14;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_symbol;
    QString m_title;
    QString m_text;
    bool m_selected = false;
    bool m_hovering = false;
};

} // namespace folby
