#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QFont>
#include <QWidget>

namespace folby {

// A short text on a capsule: optional leading symbol, padding, fill and text colours.
// The common shape of pills, count capsules and badges.
class CapsuleText : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        QFont font;
        ThemeColor foreground;
        ThemeColor fill;
        qreal horizontalPadding = 8;
        qreal verticalPadding = 3;
        QString symbol; // empty: none
        qreal symbolSize = 9.5;
        qreal spacing = 4;
    };

    CapsuleText(const QString &text, Look look, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    const Look &look() const { return m_look; }
    void setLook(Look look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    Look m_look;
};

} // namespace folby
