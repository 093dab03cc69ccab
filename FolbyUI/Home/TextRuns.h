#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

namespace folby {

// Texts in several fonts and colours on one baseline ("Your computer is 73% tidy" with the
// figure in the accent). The colours are resolved when painted. Never wraps; the last
// run is elided when the widget is narrower than the text.
class TextRuns : public QWidget
{
    Q_OBJECT
public:
    struct Run
    {
        QString text;
        QFont font;
        ThemeColor color;
    };

    explicit TextRuns(QList<Run> runs = {}, QWidget *parent = nullptr);
    void setRuns(QList<Run> runs);
    const QList<Run> &runs() const { return m_runs; }
    // The runs' texts joined: what the widget reads as.
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Run> m_runs;
};

} // namespace folby
