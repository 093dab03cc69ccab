#pragma once

#include "FolbyUI/Model/ModelTypes.h"

#include <QString>

namespace folby {

class AppModel;

// "Copy Text" for the callers that name it here: the shared file action, which reads
// every text in one capped background read and reports in a toast.
class CopyText
{
public:
    CopyText() = delete;

    static void run(const FileList &files, AppModel &model);
    // The toast detail: "12 words from 3 items".
    static QString detail(qint64 words, qint64 files);
};

} // namespace folby
