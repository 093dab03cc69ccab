#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QAbstractButton>

namespace folby {

// An icon button of the selection bar: its symbol at 13 points in its tint (at 78 %
// until the pointer is over it, when a faint capsule appears behind it), 32 × 28. Its
// title is its tooltip and accessible name; it shows no text.
class BarButton : public QAbstractButton
{
    Q_OBJECT
public:
    BarButton(
        const QString &symbol, const QString &title, ThemeColor tint, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    ThemeColor tint() const { return m_tint; }
    QSize sizeHint() const override { return { 32, 28 }; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_symbol;
    ThemeColor m_tint;
    bool m_hovering = false;
};

} // namespace folby
