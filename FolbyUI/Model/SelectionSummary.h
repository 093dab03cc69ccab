#pragma once

#include <QList>
#include <QtGlobal>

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

} // namespace folby
