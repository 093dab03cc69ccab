#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace folby {

// The result of a batch file action (trash, move, rename of several files, zip).
struct ActionOutcome
{
    // A file left alone or whose change failed, with the text that says why.
    struct Entry
    {
        QString name;
        QString reason;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    std::optional<qint64> batchID; // absent when nothing was journalled
    int done = 0; // files changed (zip: files put into the archive)
    qint64 bytes = 0; // bytes freed; only trash fills it
    QList<Entry> skipped; // refused by a check, in the order given
    QList<Entry> failed; // tried and failed, in the order given

    friend bool operator==(const ActionOutcome &, const ActionOutcome &) = default;
};

} // namespace folby
