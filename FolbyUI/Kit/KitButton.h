#pragma once

#include "FolbyUI/Kit/ButtonStyles.h"

#include <QAbstractButton>

#include <variant>

namespace folby {

// A push button drawn in one of the kit's button styles. Its label is its text and
// its accessible name; keyboard focus shows as an accent ring.
class KitButton : public QAbstractButton
{
    Q_OBJECT
public:
    using Style = std::variant<PrimaryButtonStyle, QuietButtonStyle>;

    KitButton(const QString &text, Style style, QWidget *parent = nullptr);

    static KitButton *primary(
        const QString &text, ThemeColor color, bool prominent, QWidget *parent = nullptr);
    static KitButton *quiet(const QString &text, QWidget *parent = nullptr);

    // A symbol drawn before the label in the label's colour, at the label's size.
    void setSymbol(const QString &symbol);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_keyboardFocus = false;
    Style m_style;
    QString m_symbol;
};

} // namespace folby
