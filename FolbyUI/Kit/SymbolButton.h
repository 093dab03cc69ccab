#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QToolButton>

namespace folby {

// A borderless tool button showing one symbol, tinted when painted: the secondary text
// colour, the accent while checked, a neutral wash under the pointer or while pressed.
class SymbolButton : public QToolButton
{
    Q_OBJECT
public:
    SymbolButton(const QString &symbol, const QString &accessibleName, qreal symbolSize = 15,
        QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    qreal m_symbolSize;
};

} // namespace folby
