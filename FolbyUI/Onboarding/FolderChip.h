#pragma once

#include <QAbstractButton>

namespace folby {

// A standard folder of the scope step: a 172 × 44 chip with a tile, the folder's name
// and a check (on) or a plus (off). Clicking toggles it.
class FolderChip : public QAbstractButton
{
    Q_OBJECT
public:
    FolderChip(const QString &symbol, const QString &title, QWidget *parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return m_on; }

    QSize sizeHint() const override { return QSize(172, 44); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_symbol;
    bool m_on = false;
    bool m_keyboardFocus = false;
};

} // namespace folby
