#pragma once

#include "FolbyCore/FileItem.h"

#include <QList>
#include <QString>

namespace folby {

// The wording of the model's toasts and batch titles. Two count forms appear: the
// item-count phrase ("1 item", else the count in the locale's integer format with
// grouping, then " items") and the plain count (decimal digits, no grouping).
class ToastText
{
public:
    ToastText() = delete;

    static QString itemCountPhrase(qint64 count);
    // The last path component of a folder or file path. Not PathText's: that one names
    // the root "/", this one leaves it unnamed, and the batch titles it words are kept
    // in the history.
    static QString lastComponent(const QString &path);
    // “text” with typographic quotes.
    static QString quoted(const QString &text);

    // Batch titles.
    static QString moveTitle(qint64 files, const QString &folder);
    static QString zipTitle(qint64 files);
    static QString autoNameTitle(qint64 pairs);
    static QString commandTrashTitle(const QString &query, qint64 files);
    static QString commandZipTitle(qint64 files, const QString &archive);
    // Files moved to the Trash from a selection: "Moved “a.pdf” to the Trash" for one,
    // else "Moved 3 items to the Trash" (the plain count).
    static QString trashTitle(const QList<FileItem> &files);
    // The same for several files given by their number.
    static QString trashTitle(qint64 files);

    // Outcome messages.
    static QString trashed(qint64 done);
    static QString trashedDetail(qint64 bytes, qint64 skipped);
    static QString couldNotMove(const QString &name);
    static QString moved(qint64 done, const QString &folder);
    static QString created(const QString &archive);
    static QString originalsUntouched();
    static QString commandZipDetail(qint64 done);
    static QString couldNotZip();
    static QString renamedMany(qint64 done);
    static QString renamedManyDetail();
    static QString couldNotRenameNamed(const QString &name);
    static QString renamedTo(const QString &newName);
    static QString couldNotRename();
    static QString nothingToRename();
    static QString nothingToRenameDetail();
    static QString putBack(qint64 restored);
    static QString restoredWithMarkDetail(qint64 renamed);
    static QString noLongerInTrash(qint64 gone);
    static QString couldNotPutBack(const QString &name);
    static QString markedNotSensitive(qint64 files);
    static QString couldNotMarkNotSensitive();
    static QString couldNotKeepNames();
    static QString savedAsSmartShelf();
    static QString savedAsSmartShelfDetail();
    static QString couldNotSaveSmartShelf();
    static QString couldNotRemoveSmartShelf();
};

} // namespace folby
