#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyEngine/ActionOutcome.h"
#include "FolbyEngine/CommandPlan.h"
#include "FolbyUI/Model/Toast.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace folby {

class AppModel;

// The operations through which the user changes files, each carried out by the
// file-action service with the source "you" and reported in one toast: to the Trash,
// into a folder, zip, rename one or many, run a planned command, undo a batch, put
// back chosen items, undo the latest action, and mark files as not sensitive.
class FileOperations
{
public:
    explicit FileOperations(AppModel &model);

    static const QString &source();

    void trash(const QList<FileItem> &files, const QString &title);
    // The same for files given by their ids (a long selection): their records are read
    // by the action as it goes.
    void trashByID(const QList<qint64> &ids, const QString &title);
    void move(const QList<FileItem> &files, const QString &folder);
    void zip(const QList<FileItem> &files);
    void rename(const FileItem &file, const QString &newName);
    void applyNames(const QList<QPair<FileItem, QString>> &pairs);
    void execute(const CommandPlan &plan);
    void undo(qint64 batchID);
    void putBack(qint64 batchID, const QSet<qint64> &itemIDs);
    void undoLatest();
    void markNotSensitive(const QList<FileItem> &files, std::function<void(bool stored)> stored);

    // Where zip() puts the archive of these files: their one folder, or the Desktop of
    // the home folder when they come from several; "{n} items.zip" for several files.
    static QString archivePath(const QList<FileItem> &files, const QString &home);

private:
    // Reports a trash of the files with these ids and reloads what it changed.
    void trashed(const QList<qint64> &ids, const ActionOutcome &outcome);
    // Takes files acted on out of the selection.
    void deselect(const QList<qint64> &ids);
    // Shows the success toast when something was done, else an error toast from the
    // first refused entry (skipped first unless `failedOnly`); no entry, no toast.
    void report(const ActionOutcome &outcome, const std::function<Toast()> &success,
        const std::function<QString(const QString &name)> &errorMessage, bool failedOnly);
    void zipInto(const QList<FileItem> &files, const QString &archive, const QString &title,
        std::function<QString(int done)> successDetail);

    AppModel &m_model;
};

} // namespace folby
