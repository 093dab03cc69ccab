#pragma once

// What every part of the file actions shares: the texts shown when a file is not
// acted on, and the path words they all speak. Internal to the file actions.

#include "FolbyCore/FileItem.h"
#include "FolbyCore/PathText.h"

#include <QString>

namespace folby::detail {

const QString &textOpenElsewhere();
const QString &textRunning();
const QString &textGone();
const QString &textReplaced();
const QString &textAlreadyThere();
const QString &textEnterDifferentName();
const QString &textNameTaken();
const QString &textCouldntRecord();
const QString &textCouldntZip();
const QString &textPermission();
const QString &textDiskNotConnected();
const QString &textInterruptedBefore();
const QString &textInterruptedAfter();

inline QString parentOf(const QString &path) { return PathText::deletingLastComponent(path); }

inline QString lastComponent(const QString &path) { return PathText::lastComponent(path); }

// A cleaned name that can stand as one path component: not empty, not "." or
// "..", and without a NUL, which would cut the path short at the system call.
inline bool isUsableName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QChar(0));
}

inline qint64 trashBytes(const FileItem &file) { return file.privateSize.value_or(file.size); }

// The "done" states of a trash batch are written this many at a time.
constexpr qsizetype doneGroupSize = 256;

} // namespace folby::detail
