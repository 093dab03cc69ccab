#include "FolbyUI/Review/SensitiveController.h"

#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Review/ReadInto.h"

#include <QPointer>

namespace folby {

namespace {

std::optional<qint64> newestBatch(const AppModel &model)
{
    if (model.batches().isEmpty())
        return std::nullopt;
    return model.batches().first().id;
}

} // namespace

SensitiveController::SensitiveController(AppModel &model, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_newestBatch(newestBatch(model))
{
    watchModel();
}

void SensitiveController::watchModel()
{
    connect(&m_model, &AppModel::sensitiveCountChanged, this, &SensitiveController::load);
    connect(&m_model, &AppModel::batchesChanged, this, [this] {
        const std::optional<qint64> newest = newestBatch(m_model);
        if (newest == m_newestBatch)
            return;
        m_newestBatch = newest;
        load();
    });
}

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
    const QString which = files == 1 ? QStringLiteral("this file")
                                     : QStringLiteral("these ") + QString::number(files) + QStringLiteral(" files");
    return QStringLiteral("Choose a private folder for ") + which + QStringLiteral(". You can undo this from History.");
}

QString SensitiveController::trashTitle(qsizetype files)
{
    return QStringLiteral("Sensitive: moved ") + itemCountPhrase(files) + QStringLiteral(" to the Trash");
}

void SensitiveController::setGroup(SensitiveKind::Group group)
{
    if (group == m_group)
        return;
    m_group = group;
    applyFilter();
}

qsizetype SensitiveController::count(SensitiveKind::Group group) const
{
    qsizetype n = 0;
    for (const FileItem &f : m_all) {
        if (!(f.id && m_hidden.contains(*f.id)) && belongs(f, group))
            ++n;
    }
    return n;
}

bool SensitiveController::isChecked(const FileItem &file) const { return file.id && m_checked.contains(*file.id); }

void SensitiveController::setChecked(const FileItem &file, bool on)
{
    if (!file.id || isChecked(file) == on)
        return;
    if (on)
        m_checked.insert(*file.id);
    else
        m_checked.remove(*file.id);
    emit changed();
}

bool SensitiveController::allSelected() const
{
    return !m_items.isEmpty() && m_checked.size() == m_items.size();
}

void SensitiveController::setAllSelected(bool on)
{
    m_checked.clear();
    if (on) {
        for (const FileItem &f : m_items) {
            if (f.id)
                m_checked.insert(*f.id);
        }
    }
    emit changed();
}

QList<FileItem> SensitiveController::selectedFiles() const
{
    QList<FileItem> out;
    for (const FileItem &f : m_items) {
        if (isChecked(f))
            out.append(f);
    }
    return out;
}

void SensitiveController::load()
{
    // Only the newest load is applied: an older one finishing later would bring back
    // rows that were handled since.
    const quint64 sequence = ++m_sequence;
    QSet<SensitiveKind> every;
    for (SensitiveKind kind : SensitiveKind::allCases())
        every.insert(kind);
    readInto(m_model.engine().library().sensitiveFiles(every), this, "reading sensitive files",
        [this, sequence](const QList<FileItem> &files) {
            if (sequence != m_sequence)
                return;
            m_all = files;
            m_loading = false;
            applyFilter();
            emit loaded();
        });
}

void SensitiveController::applyFilter()
{
    m_items.clear();
    QSet<qint64> listed;
    for (const FileItem &f : std::as_const(m_all)) {
        if (f.id && m_hidden.contains(*f.id))
            continue;
        if (belongs(f, m_group)) {
            m_items.append(f);
            if (f.id)
                listed.insert(*f.id);
        }
    }
    m_checked.intersect(listed);
    emit changed();
}

void SensitiveController::markSafe(const QList<FileItem> &files)
{
    QSet<qint64> ids;
    for (const FileItem &f : files) {
        if (f.id)
            ids.insert(*f.id);
    }
    // The rows leave at once; they come back only if the store refuses the dismissal.
    m_hidden.unite(ids);
    applyFilter();
    QPointer<SensitiveController> self(this);
    m_model.markNotSensitive(files, [self, ids](bool stored) {
        if (!self)
            return;
        self->m_hidden.subtract(ids);
        if (stored) {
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
