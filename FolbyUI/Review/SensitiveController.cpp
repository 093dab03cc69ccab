/*
 * Keeps the list of flagged files and derives the visible rows and ticks from it. A load replaces
 * the full list, then applyFilter narrows it by group and pending dismissals, trims the ticks and
 * emits changed. Group switches and dismissals go through the same filter without reading again.
 * Moves and trashing are handed to the model, and the list catches up through the reloads set up
 * in watchModel.
 */
#include "FolbyUI/Review/SensitiveController.h"

#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/OnNewBatch.h"
#include "FolbyUI/Model/ReadInto.h"

#include <QPointer>

namespace folby {

SensitiveController::SensitiveController(AppModel &model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    watchModel();
}

// One action may raise both signals and start two loads; the sequence number in load settles which
// result counts.
void SensitiveController::watchModel()
{
    connect(&m_model, &AppModel::sensitiveCountChanged, this, &SensitiveController::load);
    onNewBatch(m_model, this, [this] { load(); });
}

// One shared kind is enough, so a file with several kinds can belong to more than one group.
bool SensitiveController::belongs(const FileItem &file, SensitiveKind::Group group)
{
    const QSet<SensitiveKind> kinds = group.kinds();
    for (SensitiveKind kind : file.sensitive()) {
        if (kinds.contains(kind))
            return true;
    }
    return false;
}

QString SensitiveController::folderPanelMessage(qsizetype files)
{
    // One file gives "this file", three give "these 3 files".
    const QString which = files == 1
        ? QStringLiteral("this file")
        : QStringLiteral("these ") + QString::number(files) + QStringLiteral(" files");
    return QStringLiteral("Choose a private folder for ") + which
        + QStringLiteral(". You can undo this from History.");
}

QString SensitiveController::trashTitle(qsizetype files)
{
    return QStringLiteral("Sensitive: moved ") + itemCountPhrase(files)
        + QStringLiteral(" to the Trash");
}

void SensitiveController::setGroup(SensitiveKind::Group group)
{
    if (group == m_group)
        return;
    m_group = group;
    applyFilter();
}

// Counts from the full list rather than the filtered one, so every group has a number whichever is
// showing. A file in two groups is counted in both, so the numbers need not add up to the number
// of files.
qsizetype SensitiveController::count(SensitiveKind::Group group) const
{
    qsizetype n = 0;
    for (const FileItem &f : m_all) {
        if (!(f.id && m_hidden.contains(*f.id)) && belongs(f, group))
            ++n;
    }
    return n;
}

bool SensitiveController::isChecked(const FileItem &file) const { return m_checked.contains(file); }

void SensitiveController::setChecked(const FileItem &file, bool on)
{
    if (m_checked.set(file, on))
        emit changed();
}

bool SensitiveController::allSelected() const { return m_checked.coversAll(m_items); }

void SensitiveController::setAllSelected(bool on)
{
    m_checked.setAll(m_items, on);
    emit changed();
}

QList<FileItem> SensitiveController::selectedFiles() const { return m_checked.in(m_items); }

void SensitiveController::load()
{
    // Only the newest load is applied: an older one finishing later would bring back
    // rows that were handled since.
    const quint64 sequence = ++m_sequence;
    QSet<SensitiveKind> every;
    for (SensitiveKind kind : SensitiveKind::allCases())
        every.insert(kind);
    // If loads 1 and 2 are both under way, m_sequence is 2, so the result of load 1 is dropped
    // even when it arrives last.
    readInto(m_model.engine().library().sensitiveFiles(every), this, "reading sensitive files",
        [this, sequence](const QList<FileItem> &files) {
            if (sequence != m_sequence)
                return;
            m_all = files;
            // Cleared before applyFilter, because the changed signal it emits makes listeners read
            // isLoading().
            m_loading = false;
            applyFilter();
            emit loaded();
        });
}

void SensitiveController::applyFilter()
{
    m_items.clear();
    for (const FileItem &f : std::as_const(m_all)) {
        if (!(f.id && m_hidden.contains(*f.id)) && belongs(f, m_group))
            m_items.append(f);
    }
    // Ticks on rows that just left the list are dropped, so an action on the selection cannot
    // reach a file the user no longer sees. Returning to the earlier group does not bring them
    // back.
    m_checked.keepOnly(TickedFiles::idsOf(m_items));
    emit changed();
}

void SensitiveController::markSafe(const QList<FileItem> &files)
{
    const QSet<qint64> ids = TickedFiles::idsOf(files);
    // The rows leave at once; they come back only if the store refuses the dismissal.
    m_hidden.unite(ids);
    applyFilter();
    // The answer may come after this object is gone, so the closure holds a guarded pointer
    // instead of using this.
    QPointer<SensitiveController> self(this);
    m_model.markNotSensitive(files, [self, ids](bool stored) {
        if (!self)
            return;
        self->m_hidden.subtract(ids);
        if (stored) {
            // Removed from the full list before filtering, since the ids have just left m_hidden
            // and the rows would otherwise show again until the next load.
            self->m_all.removeIf([&](const FileItem &f) { return f.id && ids.contains(*f.id); });
        }
        self->applyFilter();
    });
}

void SensitiveController::moveToFolder(const QList<FileItem> &files, const QString &folder)
{
    if (files.isEmpty() || folder.isEmpty())
        return;
    m_model.move(files, folder);
}

void SensitiveController::trashSelected()
{
    const QList<FileItem> files = selectedFiles();
    if (files.isEmpty())
        return;
    m_model.trash(files, trashTitle(files.size()));
}

} // namespace folby
