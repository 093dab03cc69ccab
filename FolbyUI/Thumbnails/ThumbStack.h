#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyUI/Theme/ThemeColor.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>

namespace folby {

// Up to three files as a fanned stack of cards (the first on top, the second turned
// −9° to the left, the third +9° to the right, both at 0.9 scale), or, without files,
// a tinted rounded square with a symbol. The widget is 1.7 × size wide and 1.15 × size
// high; the cards' pictures come from the thumbnail cache.
class ThumbStack : public QWidget
{
    Q_OBJECT
public:
    ThumbStack(const QList<FileItem> &items, QString symbol, ThemeColor color, qreal size,
        QWidget *parent = nullptr);

    void setItems(const QList<FileItem> &items);
    const QList<FileItem> &items() const { return m_items; }
    // The cards drawn: the first three items.
    int cardCount() const { return int(std::min<qsizetype>(m_items.size(), 3)); }

    // Rotation (degrees), offset and scale of card k (0, 1 or 2) for a card side.
    struct CardPlacement
    {
        qreal rotation;
        QPointF offset;
        qreal scale;
    };
    static CardPlacement placement(int k, qreal size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void request();

    QList<FileItem> m_items;
    QString m_symbol;
    ThemeColor m_color;
    qreal m_size;
    QHash<qint64, QPixmap> m_pictures;
};

} // namespace folby
