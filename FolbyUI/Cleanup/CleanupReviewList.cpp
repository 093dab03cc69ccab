/*
 * Loads, sorts, ticks and trashes the candidates of one clean-up kind, announcing new state
 * through the changed signal. load asks the loader for a future and tags it with a sequence
 * number; apply checks that tag, replaces the items, settles the ticks and ends the loading state.
 * The items stay in load order, and sorted copies, ticked files and totals are worked out from
 * them on request. Construction starts no load, so a listener can connect to changed first.
 */
#include "FolbyUI/Cleanup/CleanupReviewList.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/Logging.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyUI/Kit/FutureResult.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/OnNewBatch.h"

#include <QPointer>

#include <algorithm>

namespace folby {

namespace {

// The order of names the file manager shows: case ignored, runs of digits compared as
// numbers ("photo 2" before "photo 10"), the rest by the locale.
int naturalCompare(const QString &a, const QString &b)
{
    // Both names are walked in step, one run of digits or other characters at a time. For "photo
    // 2" and "photo 10" the runs "photo " tie, then "2" is shorter than "10", so the first name
    // sorts first.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            QStringView na = QStringView(a).sliced(i, ei - i),
                        nb = QStringView(b).sliced(j, ej - j);
            // Leading zeros are dropped so that length can stand for size: "007" and "7" tie. The
            // last digit stays, so "000" becomes "0" and not an empty run.
            while (na.size() > 1 && na.front() == u'0')
                na = na.sliced(1);
            while (nb.size() > 1 && nb.front() == u'0')
                nb = nb.sliced(1);
            if (na.size() != nb.size())
                return na.size() < nb.size() ? -1 : 1;
            if (const int c = na.compare(nb); c != 0)
                return c;
            i = ei;
            j = ej;
            continue;
        }
        // At most one side starts with a digit here, and its text run is then empty. The other run
        // has at least one character, so the loop moves on.
        qsizetype ei = i, ej = j;
        while (ei < a.size() && !a[ei].isDigit())
            ++ei;
        while (ej < b.size() && !b[ej].isDigit())
            ++ej;
        const QString ta = a.mid(i, ei - i).toCaseFolded(), tb = b.mid(j, ej - j).toCaseFolded();
        if (const int c = QString::localeAwareCompare(ta, tb); c != 0)
            return c;
        i = ei;
        j = ej;
    }
    // All runs so far were equal, so a name with something left sorts after: "photo" comes before
    // "photo2".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

CleanupReviewList::CleanupReviewList(AppModel &model, CleanupKind kind, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_kind(kind)
    , m_loader([&model](CleanupKind k) { return model.engine().library().cleanupFiles(k); })
{
    onNewBatch(model, this, [this] { load(true); });
}

// Clearing before the load keeps files and ticks of the former kind from being trashed under the
// new one. The sort order is kept.
void CleanupReviewList::setKind(CleanupKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    m_items.clear();
    m_checked.clear();
    emit changed();
    load(false);
}

void CleanupReviewList::setSort(ResultSort sort)
{
    if (sort == m_sort)
        return;
    m_sort = sort;
    emit changed();
}

void CleanupReviewList::load(bool keepSelection)
{
    // m_loading starts out true, so the first load emits nothing here. A reload that keeps the
    // ticks leaves the list on view while it runs.
    if (!keepSelection && !m_loading) {
        m_loading = true;
        emit changed();
    }
    // Raised before the loader is asked, so an answer to load 1 that arrives after load 2 began
    // fails the check in apply and is dropped.
    const quint64 sequence = ++m_sequence;
    const CleanupKind kind = m_kind;
    whenFinished(this, m_loader(kind),
        [this, sequence, kind, keepSelection](const QFuture<QList<FileItem>> &done) {
            // result() needs a finished value to take. A read that threw goes on to the handler
            // below, which applies an empty list so that loading ends.
            if (!done.isCanceled() && done.resultCount() > 0) {
                apply(sequence, kind, keepSelection, done.result());
                return;
            }
            rethrowInto(done, [&](const std::exception &) {
                qCWarning(lcUi) << "clean-up review: reading the candidates of" << kind.rawValue()
                                << "failed";
                apply(sequence, kind, keepSelection, {});
            });
        });
}

void CleanupReviewList::apply(
    quint64 sequence, CleanupKind kind, bool keepSelection, const QList<FileItem> &files)
{
    // Only the newest load for the kind shown may set the list.
    if (sequence != m_sequence || kind != m_kind)
        return;
    m_items = files;
    // A reload narrows the ticks to ids still listed, so new arrivals come in unticked; a full
    // load sets them afresh.
    const QSet<qint64> ids = TickedFiles::idsOf(files);
    if (keepSelection)
        m_checked.keepOnly(ids);
    else
        m_checked.assign(preselects(kind) ? ids : QSet<qint64>());
    // Cleared before the signal, since the view reads loading() to choose its page.
    m_loading = false;
    emit changed();
}

bool CleanupReviewList::preselects(CleanupKind kind) { return kind != CleanupKind::unusedApps; }

const QList<std::pair<ResultSort, QString>> &CleanupReviewList::sortOptions()
{
    // The view uses a position in this list as its menu index. Largest comes first to match the
    // starting value of m_sort.
    static const QList<std::pair<ResultSort, QString>> options = {
        { ResultSort::largest, QStringLiteral("Largest") },
        { ResultSort::oldest, QStringLiteral("Oldest") },
        { ResultSort::newest, QStringLiteral("Newest") },
        { ResultSort::name, QStringLiteral("Name") },
    };
    return options;
}

QList<FileItem> CleanupReviewList::sorted(const QList<FileItem> &items, ResultSort sort)
{
    QList<FileItem> out = items;
    // A file without a date counts as the smallest number, so it comes first under Oldest and last
    // under Newest. The sorts are stable, so ties keep their load order.
    const auto added = [](const FileItem &f) {
        const auto d = f.effectiveAddedAt();
        return d ? d->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    };
    switch (sort) {
    case ResultSort::oldest:
        std::stable_sort(out.begin(), out.end(),
            [&](const FileItem &a, const FileItem &b) { return added(a) < added(b); });
        break;
    case ResultSort::newest:
        std::stable_sort(out.begin(), out.end(),
            [&](const FileItem &a, const FileItem &b) { return added(a) > added(b); });
        break;
    case ResultSort::name:
        std::stable_sort(out.begin(), out.end(), [](const FileItem &a, const FileItem &b) {
            return naturalCompare(a.name, b.name) < 0;
        });
        break;
    default:
        std::stable_sort(out.begin(), out.end(), [](const FileItem &a, const FileItem &b) {
            return a.reclaimableSize() > b.reclaimableSize();
        });
        break;
    }
    return out;
}

QList<FileItem> CleanupReviewList::sortedItems() const { return sorted(m_items, m_sort); }

QList<FileItem> CleanupReviewList::selectedItems() const { return m_checked.in(m_items); }

qint64 CleanupReviewList::selectedBytes() const
{
    qint64 total = 0;
    for (const FileItem &f : selectedItems())
        total += f.reclaimableSize();
    return total;
}

bool CleanupReviewList::isChecked(const FileItem &file) const { return m_checked.contains(file); }

void CleanupReviewList::setChecked(const FileItem &file, bool on)
{
    if (m_checked.set(file, on))
        emit changed();
}

bool CleanupReviewList::allSelected() const { return m_checked.coversAll(m_items); }

void CleanupReviewList::setAllSelected(bool on)
{
    if (m_checked.setAll(m_items, on))
        emit changed();
}

// The ids are gathered before m_items changes, because files may be a reference to m_items itself,
// as when the view trashes all.
void CleanupReviewList::trash(const QList<FileItem> &files)
{
    m_model.trash(files, batchTitle(files.size()));
    const QSet<qint64> gone = TickedFiles::idsOf(files);
    m_items.removeIf([&](const FileItem &f) { return f.id && gone.contains(*f.id); });
    m_checked.remove(gone);
    emit changed();
}

QString CleanupReviewList::selectedCountText() const
{
    return QString::number(selectedItems().size()) + QStringLiteral(" selected");
}

QString CleanupReviewList::batchTitle(qsizetype count) const
{
    return m_kind.title() + QStringLiteral(": moved ") + itemCountPhrase(count)
        + QStringLiteral(" to the Trash");
}

QString CleanupReviewList::confirmTitle() const
{
    return QStringLiteral("Move all ") + itemCountPhrase(m_items.size())
        + QStringLiteral(" to the Trash?");
}

QString CleanupReviewList::confirmMessage() const
{
    qint64 total = 0;
    for (const FileItem &f : m_items)
        total += f.reclaimableSize();
    return QStringLiteral("That frees ") + ByteFormat::shortString(total)
        + QStringLiteral(". You can put them back from History.");
}

QString CleanupReviewList::emptyMessage() const
{
    return QStringLiteral("Nothing matches \u201C") + m_kind.rule().toLower()
        + QStringLiteral("\u201D right now.");
}

} // namespace folby
