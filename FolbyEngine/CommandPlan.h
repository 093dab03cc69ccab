#pragma once

#include "FolbyCore/DoCommand.h"
#include "FolbyCore/FileItem.h"
#include "FolbyCore/QuerySpec.h"

#include <QList>
#include <QString>

#include <optional>

namespace folby {

// What a "do" command would act on: its query parsed, the files that match it and,
// for a move or a zip, where the result goes. A plain value.
struct CommandPlan
{
    DoCommand command;
    QuerySpec spec;
    QList<FileItem> files; // in the order of the compiled query
    std::optional<QString> destination; // absolute path: a move's folder, a zip's archive
    bool destinationExists = false; // a move's folder is already there

    // The sum of the files' sizes; stays at the largest value instead of wrapping.
    qint64 bytes() const;

    friend bool operator==(const CommandPlan &a, const CommandPlan &b)
    {
        return a.command == b.command && a.spec == b.spec && a.files == b.files
            && a.destination == b.destination && a.destinationExists == b.destinationExists;
    }
};

} // namespace folby
