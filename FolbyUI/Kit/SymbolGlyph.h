#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QString>
#include <QWidget>

namespace folby {

// One symbol drawn at a size in a colour, like a character of text ("chevron.right"
// closing a card row). Takes no input. By default it asks for a little room around the
// symbol and centres it in whatever it gets; setMargin fixes the box instead.
class SymbolGlyph : public QWidget
{
    Q_OBJECT
public:
    SymbolGlyph(QString symbol, qreal size, ThemeColor color, QWidget *parent = nullptr);
    void setSymbol(const QString &symbol);
    void setColor(ThemeColor color);
    // Fixes the box to the size rounded up plus `margin` on every side, the symbol
    // drawn `margin` in from the top left (a mark that lines up with text beside it).
    void setMargin(int margin);
    QString symbol() const { return m_symbol; }
    ThemeColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    qreal m_size;
    ThemeColor m_color;
    int m_margin = -1; // none set: centred
};

} // namespace folby
