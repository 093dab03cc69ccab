#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyUI/Theme/ThemeColor.h"

#include <QList>
#include <QWidget>

namespace folby {

// Up to three sample files as a fanned stack of small cards, `size` points high; with
// no samples, the symbol on a square washed with its colour.
class SampleStack : public QWidget
{
    Q_OBJECT
public:
    SampleStack(QList<FileItem> samples, QString symbol, ThemeColor color, qreal size,
        QWidget *parent = nullptr);
    const QList<FileItem> &samples() const { return m_samples; }
    // Shows other samples (the first three of them) in the same place.
    void setSamples(const QList<FileItem> &samples);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<FileItem> m_samples;
    QString m_symbol;
    ThemeColor m_color;
    qreal m_size;
};

} // namespace folby
