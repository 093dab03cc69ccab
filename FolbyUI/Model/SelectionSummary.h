#pragma once

#include "FolbyStore/FileKey.h"

#include <QList>
#include <QSet>
#include <QtGlobal>

#include <algorithm>

namespace folby {

// What the views show of the selected, listed files without holding their records: how
// many they are and what they take on disk (from the rows' keys), their first rows in
// list order, and the facts that decide which actions are offered. The facts come from
// the records when all of them are read, else from a read of the index apart; until
// then `factsKnown` is false and the facts are false.
struct SelectionSummary
{
    qsizetype count = 0;
    qint64 size = 0; // the files' sizes, as their cells give them
    qint64 bytes = 0; // what trashing them frees: the files' reclaimable sizes
    QList<qsizetype> firstRows; // the first three rows selected, in list order

    bool factsKnown = false;
    bool recognisedText = false; // some file has text recognised in it
    bool suggestedName = false; // some file waits with a suggested name

    bool isEmpty() const { return count == 0; }
    friend bool operator==(const SelectionSummary &, const SelectionSummary &) = default;
};

// The facts of a selection, read from the index.
struct SelectionFacts
{
    bool recognisedText = false;
    bool suggestedName = false;
};

// The count, sizes and first rows of the listed files among `ids`, from the list's keys
// alone (so any thread may work it out), with the ids found, in list order.
struct SelectionCount
{
    SelectionSummary summary;
    QList<qint64> listed;
};

inline SelectionCount countSelection(const QList<FileKey> &keys, const QSet<qint64> &ids)
{
    SelectionCount counted;
    if (ids.isEmpty())
        return counted;
    counted.listed.reserve(std::min(ids.size(), keys.size()));
    for (qsizetype row = 0; row < keys.size(); ++row) {
        const FileKey &key = keys.at(row);
        if (!ids.contains(key.id))
            continue;
        counted.listed.append(key.id);
        ++counted.summary.count;
        counted.summary.size += key.size;
        counted.summary.bytes += key.reclaimable;
        if (counted.summary.firstRows.size() < 3)
            counted.summary.firstRows.append(row);
    }
    return counted;
}

} // namespace folby
