#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QString>
#include <QWidget>

namespace folby {

// One symbol drawn at a size in a colour, like a character of text ("chevron.right"
// closing a card row). Takes no input.
class SymbolGlyph : public QWidget
{
    Q_OBJECT
public:
    SymbolGlyph(QString symbol, qreal size, ThemeColor color, QWidget *parent = nullptr);
    void setSymbol(const QString &symbol);
    void setColor(ThemeColor color);
    QString symbol() const { return m_symbol; }
    ThemeColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    qreal m_size;
    ThemeColor m_color;
};

} // namespace folby
