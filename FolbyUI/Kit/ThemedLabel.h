#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QLabel>

namespace folby {

// A label whose text colour is a Theme colour resolved when it is painted, so it
// follows the window's appearance without a style sheet. Sizing, wrapping and
// alignment are QLabel's own.
class ThemedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ThemedLabel(const QString &text, ThemeColor color, QWidget *parent = nullptr);

    void setColor(ThemeColor color);
    // Where a text too long for one line loses characters (the end by default).
    void setElideMode(Qt::TextElideMode mode);
    ThemeColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeColor m_color;
    Qt::TextElideMode m_elide = Qt::ElideRight;
};

} // namespace folby
