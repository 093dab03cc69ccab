#pragma once

#include "FolbyUI/Model/ModelTypes.h"

#include <QString>

namespace folby {

class AppModel;

// "Copy Text from Selection": the stored text of each file, read off the GUI thread,
// joined by a blank line onto the clipboard, then a toast that says how many words
// from how many files; or "No text found" when none of them has any.
class CopyText
{
public:
    CopyText() = delete;

    static void run(const FileList &files, AppModel &model);
    // The toast detail: "12 words from 3 items".
    static QString detail(qint64 words, qint64 files);
    static qint64 wordCount(const QString &text);
};

} // namespace folby
