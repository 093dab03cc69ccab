/*
 * Passes the files straight on to the shared action, and words the toast detail with its count
 * formatted for the default locale.
 */
#include "FolbyUI/Model/CopyText.h"

#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Model/SharedFileActions.h"

#include <QLocale>

namespace folby {

void CopyText::run(const FileList &files, AppModel &model)
{
    SharedFileActions::copyText(files, model);
}

QString CopyText::detail(qint64 words, qint64 files)
{
    return QLocale().toString(words) + QStringLiteral(" words from ") + itemCountPhrase(files);
}

} // namespace folby
