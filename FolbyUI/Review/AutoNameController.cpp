/*
 * Keeps the files with suggested names, their ticks and their typed names, and passes decisions on
 * the ticked ones to the model. A load stores the full answer in m_loaded; apply derives m_items
 * from it by leaving out the ids in m_hidden, then settles the ticks. Keeping names hides the rows
 * at once and settles m_hidden and m_loaded when the model answers. The constructor only
 * subscribes, so the owner calls load() for the first list.
 */
#include "FolbyUI/Review/AutoNameController.h"

#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/OnNewBatch.h"
#include "FolbyUI/Model/ReadInto.h"

#include <QPointer>

namespace folby {

AutoNameController::AutoNameController(AppModel &model, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_mode(AutoNameMode::current(model.settings()))
{
    connect(&model, &AppModel::renameSuggestionCountChanged, this, &AutoNameController::load);
    onNewBatch(model, this, [this] { load(); });
    // The picker and the empty state follow the stored setting, whoever changes it.
    connect(&model.settings(), &Settings::changed, this, [this](const QString &key) {
        if (key != AutoNameMode::settingsKey())
            return;
        const AutoNameMode mode = AutoNameMode::current(m_model.settings());
        if (mode == m_mode)
            return;
        m_mode = mode;
        emit changed();
    });
}

// m_mode is not set here: it follows in the constructor's settings handler, which also emits
// changed().
void AutoNameController::setMode(AutoNameMode mode) { m_model.setAutoNameMode(mode); }

QString AutoNameController::currentName(const FileItem &file) const
{
    // A typed name is stored by id and wins over the suggestion, even when it is empty.
    if (file.id) {
        const auto typed = m_names.constFind(*file.id);
        if (typed != m_names.cend())
            return *typed;
    }
    return file.suggestedName.value_or(file.name);
}

void AutoNameController::setName(const FileItem &file, const QString &name)
{
    if (file.id)
        m_names.insert(*file.id, name);
}

bool AutoNameController::isChecked(const FileItem &file) const { return m_checked.contains(file); }

void AutoNameController::setChecked(const FileItem &file, bool on)
{
    if (m_checked.set(file, on)) {
        // A choice by hand ends the hold on unticked rows: if it clears the last tick, the next
        // load ticks every listed row.
        m_untickedByChoice = false;
        emit changed();
    }
}

bool AutoNameController::allSelected() const { return m_checked.coversAll(m_items); }

void AutoNameController::setAllSelected(bool on)
{
    m_checked.setAll(m_items, on);
    m_untickedByChoice = false;
    emit changed();
}

QString AutoNameController::emptyTitle() const
{
    return m_mode == AutoNameMode::Off ? QStringLiteral("Auto-name is off")
                                       : QStringLiteral("No names to suggest");
}

QString AutoNameController::emptyMessage() const
{
    return m_mode == AutoNameMode::Off
        ? QStringLiteral(
            "Turn it on above and Folby will suggest names for screenshots and downloads like "
            "\u201cinvoice_83920.pdf\u201d.")
        : QStringLiteral(
            "New screenshots and generically named downloads will appear here with a better name.");
}

void AutoNameController::load()
{
    // Only the newest load is applied: an older one finishing later would bring back
    // rows that were handled since, ticked.
    const quint64 sequence = ++m_sequence;
    readInto(m_model.engine().library().nameSuggestions(), this, "reading name suggestions",
        [this, sequence](const QList<FileItem> &files) {
            if (sequence != m_sequence)
                return;
            // Stored with the hidden rows included, so that a refused keep can list them again
            // without a new read.
            m_loaded = files;
            apply(files);
            m_loading = false;
            emit changed();
            emit loaded();
        });
}

void AutoNameController::apply(const QList<FileItem> &files)
{
    m_items.clear();
    for (const FileItem &f : files) {
        // Files without an id are dropped here, which is why code walking m_items can dereference
        // the id unchecked.
        if (f.id && !m_hidden.contains(*f.id))
            m_items.append(f);
    }
    const QSet<qint64> ids = TickedFiles::idsOf(m_items);
    if (m_checked.isEmpty() && !m_untickedByChoice) {
        m_checked.assign(ids);
        return;
    }
    // Ticks survive for the files still listed. When none does (the ticked files were
    // renamed), the rows left were unticked by the person and stay so at later loads.
    m_checked.keepOnly(ids);
    // With rows 1, 2, 3 and ticks on 1 and 2, a load returning only 3 leaves no tick and sets the
    // flag, so 3 stays unticked at later loads. An empty list resets it, and rows arriving after
    // that start ticked.
    m_untickedByChoice = m_checked.isEmpty() && !m_items.isEmpty();
}

void AutoNameController::keepCurrentNames()
{
    const QList<FileItem> files = m_checked.in(m_items);
    if (files.isEmpty())
        return;
    const QSet<qint64> ids = m_checked.ids();
    m_hidden.unite(ids);
    m_items.removeIf([&](const FileItem &f) { return ids.contains(*f.id); });
    m_checked.clear();
    m_untickedByChoice = false; // the rows left are ticked by the next load
    emit changed();
    // The answer may come after the controller is destroyed, so the callback holds a guarded
    // pointer.
    QPointer<AutoNameController> self(this);
    m_model.keepCurrentNames(files, [self, ids](bool stored) {
        if (!self)
            return;
        self->m_hidden.subtract(ids);
        if (stored)
            self->m_loaded.removeIf([&](const FileItem &f) { return ids.contains(*f.id); });
        // Refused: the rows come back as they were listed, unticked.
        const TickedFiles checked = self->m_checked;
        self->apply(self->m_loaded);
        // apply ticks every row when none is ticked, as right after a keep, so the earlier ticks
        // are put back over its result.
        self->m_checked = checked;
        self->m_checked.keepOnly(TickedFiles::idsOf(self->m_items));
        emit self->changed();
    });
}

void AutoNameController::renameChecked()
{
    QList<QPair<FileItem, QString>> pairs;
    for (const FileItem &f : m_checked.in(m_items))
        pairs.append({ f, currentName(f) });
    // Rows stay listed here, unlike in keepCurrentNames; they go when a later load no longer
    // returns them.
    m_model.applyNames(pairs);
}

} // namespace folby
