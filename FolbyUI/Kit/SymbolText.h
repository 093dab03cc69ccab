#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace folby {

// A line of text after a leading symbol, both in one colour ("checkmark.circle.fill"
// before "Access granted"). The symbol is as tall as the font's capitals and digits
// (`ascent`), or fills the line less a point all round (`lineHeight`); the text starts 5
// after it. Takes its size from the text, never wraps or cuts it.
class SymbolText : public QWidget
{
    Q_OBJECT
public:
    enum class SymbolSize { ascent, lineHeight };
    Q_ENUM(SymbolSize)

    SymbolText(QString symbol, QString text, QFont font, ThemeColor color,
        SymbolSize symbolSize = SymbolSize::ascent, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The symbol's side and the room kept clear on each side of it.
    qreal symbolSide() const;
    qreal symbolInset() const;

    QString m_symbol;
    QString m_text;
    QFont m_font;
    ThemeColor m_color;
    SymbolSize m_symbolSize;
};

} // namespace folby
