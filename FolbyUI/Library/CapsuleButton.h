#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QAbstractButton>

namespace folby {

// A capsule button with a symbol before its label, in the quiet style (neutral fill,
// secondary text) or the tinted one (a 12 % wash of its colour, coloured label). Its
// label is its accessible name.
class CapsuleButton : public QAbstractButton
{
    Q_OBJECT
public:
    // Quiet style.
    CapsuleButton(const QString &symbol, const QString &text, QWidget *parent = nullptr);
    // Tinted style.
    CapsuleButton(
        const QString &symbol, const QString &text, ThemeColor tint, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Only the symbol, where the row has no room for the label (which stays the
    // accessible name).
    void setLabelShown(bool shown);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QFont labelFont() const;

    QString m_symbol;
    bool m_tinted = false;
    bool m_keyboardFocus = false;
    bool m_labelShown = true;
    ThemeColor m_tint;
};

} // namespace folby
