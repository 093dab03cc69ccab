/*
 * Runs the file actions asked for through the model: each is handed to the engine or to the
 * model's reads, whose answer comes later through onResult with the model as its context. The
 * continuation turns that answer into a toast, asks for the reloads the change calls for, and
 * emits operationFinished last. No state is kept here apart from the reference to the model, so
 * whatever a continuation needs is captured by value when the action starts. A toast carries the
 * id of its batch where the action can be undone, and undoLatest reads it from there.
 */
#include "FolbyUI/Model/FileOperations.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyPlatform/ThreadPools.h"
#include "FolbyUI/Kit/FutureResult.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/FileListLoader.h"
#include "FolbyUI/Model/ModelReads.h"
#include "FolbyUI/Model/ScanRunner.h"
#include "FolbyUI/Model/ToastText.h"

#include <QPointer>

#include <algorithm>

namespace folby {

namespace {

// Files without an id are left out, so the result can be shorter than the list given; the order is
// kept.
QList<qint64> idsOf(const QList<FileItem> &files)
{
    QList<qint64> ids;
    for (const FileItem &f : files) {
        if (f.id)
            ids.append(*f.id);
    }
    return ids;
}

} // namespace

FileOperations::FileOperations(AppModel &model)
    : m_model(model)
{ }

// The label passed to the engine with each new action. It is a function-local static, so the
// reference returned stays valid after the call.
const QString &FileOperations::source()
{
    static const QString you = QStringLiteral("you");
    return you;
}

// Shows at most one toast for a whole outcome. One file done is enough for success, even if others
// were skipped or failed; an outcome with no entries at all shows nothing. Both callbacks run
// before this returns, which is why callers may pass lambdas that capture the outcome by
// reference.
void FileOperations::report(const ActionOutcome &outcome, const std::function<Toast()> &success,
    const std::function<QString(const QString &)> &errorMessage, bool failedOnly)
{
    if (outcome.done >= 1) {
        m_model.showToast(success());
        return;
    }
    const ActionOutcome::Entry *entry = nullptr;
    // Skipped files come before failed ones: with 0 done, 2 skipped and 1 failed, the first
    // skipped file is named with its reason. With failedOnly the same outcome names the failed
    // file.
    if (!failedOnly && !outcome.skipped.isEmpty())
        entry = &outcome.skipped.first();
    else if (!outcome.failed.isEmpty())
        entry = &outcome.failed.first();
    if (entry)
        m_model.showToast(Toast::error(errorMessage(entry->name), entry->reason));
}

void FileOperations::trash(const QList<FileItem> &files, const QString &title)
{
    if (files.isEmpty())
        return;
    // The ids are taken now because the continuation runs after this call has returned, when the
    // caller's list may be gone.
    const QList<qint64> ids = idsOf(files);
    onResult(&m_model, m_model.engine().actions().trash(files, title, source()),
        [this, ids](const ActionOutcome &o) { trashed(ids, o); });
}

void FileOperations::trashByID(const QList<qint64> &ids, const QString &title)
{
    if (ids.isEmpty())
        return;
    onResult(&m_model, m_model.engine().actions().trashByID(ids, title, source()),
        [this, ids](const ActionOutcome &o) { trashed(ids, o); });
}

// The common end of trash and trashByID. All the ids asked for leave the selection, including
// those of files that were skipped or failed.
void FileOperations::trashed(const QList<qint64> &ids, const ActionOutcome &o)
{
    deselect(ids);
    report(
        o,
        [&] {
            return Toast::info(ToastText::trashed(o.done),
                ToastText::trashedDetail(o.bytes, o.skipped.size()), o.batchID);
        },
        [](const QString &name) { return ToastText::couldNotMove(name); }, false);
    m_model.reloadBatches();
    m_model.scanCleanup();
    // Duplicates are scanned again only if they were scanned before; an action does not start the
    // first scan.
    if (m_model.duplicatesScanned())
        m_model.scanDuplicates();
    // Files that left the library leave the duplicate groups at once, so a group whose
    // other copies went can never be emptied by a second action.
    if (o.done > 0) {
        // The outcome gives the number of files done, not which of the ids they were, so the store
        // is asked which ids are gone before anything is dropped from the groups.
        onResult(&m_model, m_model.reads().goneIDs(ids),
            [this](const QSet<qint64> &gone) { ScanRunner(m_model).dropFiles(gone); });
    }
    emit m_model.operationFinished();
}

void FileOperations::deselect(const QList<qint64> &ids)
{
    const FileIDSet &selected = m_model.selectedIDs();
    if (selected.isEmpty())
        return;
    // The larger of the two sizes decides: 500 selected and 500 acted on are handled here at once,
    // while 501 selected and a single id go to the worker.
    if (std::max(selected.size(), ids.size()) <= FileListLoader::selectionKeptRead) {
        // The reference is to the model's own set, so the ids are removed from a copy and the
        // model is given the result in one change.
        FileIDSet left = selected;
        for (qint64 id : ids)
            left.remove(id);
        m_model.setSelectedIDs(left);
        return;
    }
    // A long selection, or a long list acted on, is worked out on a worker; what is left
    // applies only to the selection it was worked out from.
    const quint64 version = m_model.selectionVersion();
    // Capturing by value copies the set behind the reference, so the worker never reads the
    // model's selection while it may be changing.
    onResult(&m_model, ThreadPools::runUserInitiated([selected, ids] {
        FileIDSet left = selected;
        for (qint64 id : ids)
            left.remove(id);
        return left;
    }),
        [this, version](const FileIDSet &left) {
            if (version == m_model.selectionVersion())
                m_model.setSelectedIDs(left);
        });
}

// Unlike trashing, a move leaves the selection as it is and refreshes the statistics instead of
// scanning again.
void FileOperations::move(const QList<FileItem> &files, const QString &folder)
{
    const QString title = ToastText::moveTitle(files.size(), folder);
    onResult(&m_model, m_model.engine().actions().move(files, folder, title, source()),
        [this, folder](const ActionOutcome &o) {
            report(
                o,
                [&] {
                    return Toast::info(ToastText::moved(o.done, folder), std::nullopt, o.batchID);
                },
                [](const QString &name) { return ToastText::couldNotMove(name); }, false);
            m_model.reloadBatches();
            m_model.refreshStats();
            emit m_model.operationFinished();
        });
}

// Builds the path only; it does not look at the disk. Three files from two folders give "3
// items.zip" on the Desktop under home, and three from one folder give the same name in that
// folder.
QString FileOperations::archivePath(const QList<FileItem> &files, const QString &home)
{
    QSet<QString> folders;
    for (const FileItem &f : files)
        folders.insert(f.dirPath);
    const QString folder
        = folders.size() == 1 ? *folders.begin() : home + QStringLiteral("/Desktop");
    QString base;
    if (files.size() == 1) {
        base = files.first().name;
        const qsizetype dot = base.lastIndexOf(u'.');
        // Only the last extension goes: "report.tar.gz" becomes "report.tar", then
        // "report.tar.zip". A dot at 0 is part of the name, so ".profile" stays whole, as does a
        // name without a dot, where the index is -1.
        if (dot > 0)
            base.truncate(dot);
    } else {
        base = QString::number(files.size()) + QStringLiteral(" items");
    }
    return folder + u'/' + base + QStringLiteral(".zip");
}

void FileOperations::zip(const QList<FileItem> &files)
{
    if (files.isEmpty())
        return;
    zipInto(files, archivePath(files, DataDirectory::home()), ToastText::zipTitle(files.size()),
        [](int) { return ToastText::originalsUntouched(); });
}

// Serves both zip and execute, which differ in archive path, title and detail text. The
// continuation holds its own copies of archive and successDetail, since both callers have returned
// by then. The error text ignores the file's name because it speaks of the archive as a whole.
void FileOperations::zipInto(const QList<FileItem> &files, const QString &archive,
    const QString &title, std::function<QString(int)> successDetail)
{
    onResult(&m_model, m_model.engine().actions().zip(files, archive, title, source()),
        [=, this](const ActionOutcome &o) {
            report(
                o,
                [&] {
                    return Toast::info(
                        ToastText::created(archive), successDetail(o.done), o.batchID);
                },
                [](const QString &) { return ToastText::couldNotZip(); }, true);
            m_model.reloadBatches();
            emit m_model.operationFinished();
        });
}

// The engine answers with a value or an error for the one file, not with an ActionOutcome, so the
// toast is chosen here and not by report.
void FileOperations::rename(const FileItem &file, const QString &newName)
{
    onResult(&m_model, m_model.engine().actions().rename(file, newName, source()),
        [this, newName](const Result<FileActions::Renamed> &r) {
            // Undo takes back this rename's own batch, never whatever batch is newest.
            if (r)
                m_model.showToast(
                    Toast::info(ToastText::renamedTo(newName), std::nullopt, r.value().batchID));
            else
                m_model.showToast(Toast::error(ToastText::couldNotRename(), r.error()));
            emit m_model.operationFinished();
        });
}

void FileOperations::applyNames(const QList<QPair<FileItem, QString>> &pairs)
{
    if (pairs.isEmpty())
        return;
    onResult(&m_model,
        m_model.engine().actions().renameBatch(
            pairs, ToastText::autoNameTitle(pairs.size()), source()),
        [this](const ActionOutcome &o) {
            report(
                o,
                [&] {
                    return Toast::info(
                        ToastText::renamedMany(o.done), ToastText::renamedManyDetail(), o.batchID);
                },
                [](const QString &name) { return ToastText::couldNotRenameNamed(name); }, false);
            m_model.reloadBatches();
            m_model.refreshStats();
            emit m_model.operationFinished();
        });
}

// The plan's verb must be set before the call. A move or zip without a destination does nothing
// and does not emit operationFinished; show only starts a search.
void FileOperations::execute(const CommandPlan &plan)
{
    switch (plan.command.verb.value()) {
    case DoCommand::Verb::trash:
        trash(plan.files, ToastText::commandTrashTitle(plan.command.query, plan.files.size()));
        break;
    case DoCommand::Verb::move:
        if (plan.destination)
            move(plan.files, *plan.destination);
        break;
    case DoCommand::Verb::zip:
        if (plan.destination) {
            zipInto(plan.files, *plan.destination,
                ToastText::commandZipTitle(plan.files.size(), *plan.destination),
                [](int done) { return ToastText::commandZipDetail(done); });
        }
        break;
    case DoCommand::Verb::rename:
        // Reading stored text, extracting text and asking for names run on a worker.
        onResult(&m_model, m_model.reads().nameSuggestions(plan.files),
            [this](const ModelReads::NamePairs &pairs) {
                if (!pairs.isEmpty()) {
                    // From here applyNames reports the end of the operation. Without the return,
                    // operationFinished would be emitted twice and the toast would say that there
                    // was nothing to rename.
                    applyNames(pairs);
                    return;
                }
                m_model.showToast(
                    Toast::info(ToastText::nothingToRename(), ToastText::nothingToRenameDetail()));
                emit m_model.operationFinished();
            });
        break;
    case DoCommand::Verb::show:
        m_model.search(plan.command.query);
        break;
    }
}

void FileOperations::undo(qint64 batchID)
{
    onResult(&m_model, m_model.engine().actions().restore(batchID),
        [this](const FileActions::RestoreOutcome &o) {
            // The old toast goes first, as it may still offer the batch just restored, and an
            // outcome that matches no case below would leave it showing.
            m_model.setToast(std::nullopt);
            std::optional<QString> detail;
            // The detail is used only beside a success, and renamed files take precedence over
            // gone ones. With 3 restored and 2 gone, the toast tells of both; with 0 restored,
            // none failed and 2 gone, the last case below speaks instead.
            if (!o.renamed.isEmpty())
                detail = ToastText::restoredWithMarkDetail(o.renamed.size());
            else if (o.gone > 0)
                detail = ToastText::noLongerInTrash(o.gone);
            if (o.restored > 0)
                m_model.showToast(Toast::info(ToastText::putBack(o.restored), detail));
            else if (!o.failed.isEmpty())
                m_model.showToast(Toast::error(
                    ToastText::couldNotPutBack(o.failed.first().name), o.failed.first().reason));
            else if (o.gone > 0) // every file had left the Trash: say so rather than nothing
                m_model.showToast(Toast::info(ToastText::noLongerInTrash(o.gone)));
            m_model.reloadBatches();
            m_model.scanCleanup();
            emit m_model.operationFinished();
        });
}

// Restores just the given items of a batch. The toast on screen is not cleared first, as undo
// does, and cleanup is not scanned again.
void FileOperations::putBack(qint64 batchID, const QSet<qint64> &itemIDs)
{
    onResult(&m_model, m_model.engine().actions().restore(batchID, itemIDs),
        [this](const FileActions::RestoreOutcome &o) {
            if (o.restored > 0)
                m_model.showToast(Toast::info(ToastText::putBack(o.restored)));
            else if (!o.failed.isEmpty())
                m_model.showToast(Toast::error(
                    ToastText::couldNotPutBack(o.failed.first().name), o.failed.first().reason));
            m_model.reloadBatches();
            emit m_model.operationFinished();
        });
}

// The batch offered by the toast on screen wins. Otherwise the first batch in the model's order
// that is not yet undone and has at least one file done is taken, so the meaning of "latest" rests
// on that order.
void FileOperations::undoLatest()
{
    if (m_model.toast() && m_model.toast()->batchID) {
        undo(*m_model.toast()->batchID);
        return;
    }
    for (const ActionBatch &b : m_model.batches()) {
        if (!b.undoneAt && b.doneCount > 0) {
            undo(b.id);
            return;
        }
    }
}

void FileOperations::markNotSensitive(
    const QList<FileItem> &files, std::function<void(bool)> stored)
{
    const qsizetype count = files.size();
    onResult(
        &m_model, m_model.reads().dismissSensitive(idsOf(files)), [this, count, stored](bool ok) {
            // A dismissal the store did not take is never reported as done.
            if (ok)
                m_model.showToast(Toast::info(ToastText::markedNotSensitive(count)));
            else
                m_model.showToast(Toast::error(ToastText::couldNotMarkNotSensitive()));
            // The callback is optional, and calling an empty std::function would throw. It hears
            // of failure as well as success, before the statistics are refreshed.
            if (stored)
                stored(ok);
            m_model.refreshStats();
            emit m_model.operationFinished();
        });
}

} // namespace folby
