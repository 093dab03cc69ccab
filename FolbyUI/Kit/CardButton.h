#pragma once

#include "FolbyUI/Kit/CardBackground.h"

namespace folby {

// A card that is one button: a click anywhere on it (its gaps included), Space or
// Return while it has focus, runs clicked(). Lifts under the pointer when asked.
// Its children are shown, not pressed: they pass the pointer through to the card.
class CardButton : public CardBackground
{
    Q_OBJECT
public:
    CardButton(qreal padding, qreal radius, std::optional<ThemeColor> tint = std::nullopt,
        QWidget *parent = nullptr);
    // Runs the click as the user would.
    void click() { emit clicked(); }

signals:
    void clicked();
    void hoveringChanged(bool hovering);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void childEvent(QChildEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_pressed = false;
    bool m_keyboardFocus = false;
};

} // namespace folby
