#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <optional>

namespace folby {

class RowReader;

// One user action over a set of files, with figures over its items.
struct ActionBatch
{
    qint64 id = 0;
    QString kind; // "trash", "move", "rename" or "zip"
    QString title;
    QString source; // "you", "auto-name", …
    QDateTime createdAt;
    std::optional<QDateTime> undoneAt;
    qint64 itemCount = 0;
    qint64 doneCount = 0;
    qint64 restoredCount = 0;
    qint64 unmovedCount = 0; // items that failed, were skipped or never finished
    qint64 bytes = 0; // of the items still away, done or gone (a put-back frees nothing)

    // Reads a row of the batch listing: the batch's columns and n, d, r, u and bytes.
    static ActionBatch decode(const RowReader &row);

    friend bool operator==(const ActionBatch &, const ActionBatch &) = default;
};

size_t qHash(const ActionBatch &batch, size_t seed = 0) noexcept;

} // namespace folby
