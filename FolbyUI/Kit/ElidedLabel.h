#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace folby {

// One line of text in a Theme colour, shortened with "…" where it does not fit (at
// the start, in the middle or at the end), optionally struck through. It asks for its
// natural width but accepts any.
class ElidedLabel : public QWidget
{
    Q_OBJECT
public:
    ElidedLabel(
        const QString &text, ThemeColor color, Qt::TextElideMode mode, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setColor(ThemeColor color);
    void setStrikeOut(bool strike);
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    ThemeColor m_color;
    Qt::TextElideMode m_mode;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

} // namespace folby
