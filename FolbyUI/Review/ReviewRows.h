#pragma once

#include "FolbyCore/FileItem.h"

#include <QHash>
#include <QList>
#include <QVBoxLayout>

namespace folby {

// The rows of a review list, one per listed file, in a column that ends in a stretch.
// They are made again only when the files or their order changed, so a row keeps what
// is being typed in it while ticks come and go; the ticks are set on every sync, without
// the row reporting them back. A Row has item() and setChecked(bool).
template <typename Row> class ReviewRows
{
public:
    explicit ReviewRows(QVBoxLayout *column = nullptr)
        : m_column(column)
    { }

    Row *row(qint64 id) const { return m_rows.value(id); }

    // `make` builds the row of a file; `ticked` tells whether a file is ticked.
    template <typename Make, typename Ticked>
    void sync(const QList<FileItem> &items, Make make, Ticked ticked)
    {
        QList<qint64> order;
        for (const FileItem &f : items)
            order.append(f.id.value_or(0));
        bool same = order == m_order;
        for (qsizetype i = 0; same && i < items.size(); ++i)
            same = m_rows.value(order[i])->item() == items[i];
        if (!same) {
            for (Row *row : std::as_const(m_rows))
                row->deleteLater();
            m_rows.clear();
            for (const FileItem &f : items) {
                Row *row = make(f);
                m_column->insertWidget(m_column->count() - 1, row);
                m_rows.insert(f.id.value_or(0), row);
            }
            m_order = order;
        }
        for (const FileItem &f : items)
            m_rows.value(f.id.value_or(0))->setChecked(ticked(f));
    }

private:
    QVBoxLayout *m_column;
    QHash<qint64, Row *> m_rows;
    QList<qint64> m_order;
};

} // namespace folby
