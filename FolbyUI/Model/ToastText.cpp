/*
 * Builds the sentences for toasts and for the batch titles kept in the history. The functions hold
 * no state and share three helpers: one words the count, one cuts a path to its last component and
 * one adds the quotes. Functions that take a folder or archive accept a full path and shorten it
 * themselves, while those that take a name quote it as given.
 */
#include "FolbyUI/Model/ToastText.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyUI/Kit/Wording.h"

#include <QLocale>

namespace folby {

// The folby:: qualifier reaches the free function; without it the name would find this member and
// call itself forever.
QString ToastText::itemCountPhrase(qint64 count) { return folby::itemCountPhrase(count); }

// Trailing slashes go first, so "/home/docs/" gives "docs" and not an empty string. The size check
// stops at a lone "/", which then yields an empty name. Text without a slash comes back whole.
QString ToastText::lastComponent(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(u'/');
    return slash < 0 ? p : p.mid(slash + 1);
}

QString ToastText::quoted(const QString &text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

// The wording equals that of moved(), but this is the batch title and that one the outcome
// message, so a change to one leaves the other as it was.
QString ToastText::moveTitle(qint64 files, const QString &folder)
{
    return QStringLiteral("Moved ") + itemCountPhrase(files) + QStringLiteral(" to ")
        + quoted(lastComponent(folder));
}

QString ToastText::zipTitle(qint64 files)
{
    return QStringLiteral("Zipped ") + itemCountPhrase(files);
}

QString ToastText::autoNameTitle(qint64 pairs)
{
    return QStringLiteral("Auto-named ") + itemCountPhrase(pairs);
}

// The query is quoted as typed in front of the result, as in “old logs”: moved 3 items to the
// Trash.
QString ToastText::commandTrashTitle(const QString &query, qint64 files)
{
    return quoted(query) + QStringLiteral(": moved ") + itemCountPhrase(files)
        + QStringLiteral(" to the Trash");
}

QString ToastText::commandZipTitle(qint64 files, const QString &archive)
{
    return QStringLiteral("Zipped ") + itemCountPhrase(files) + QStringLiteral(" into ")
        + quoted(lastComponent(archive));
}

// Only a list of exactly one file shows a name. An empty list goes to the overload below and reads
// "Moved 0 items to the Trash".
QString ToastText::trashTitle(const QList<FileItem> &files)
{
    if (files.size() == 1)
        return QStringLiteral("Moved ") + quoted(files.first().name)
            + QStringLiteral(" to the Trash");
    return trashTitle(files.size());
}

QString ToastText::trashTitle(qint64 files)
{
    // The history names the batch with the plain count, whatever the locale groups.
    const QString count
        = files == 1 ? QStringLiteral("1 item") : QString::number(files) + QStringLiteral(" items");
    return QStringLiteral("Moved ") + count + QStringLiteral(" to the Trash");
}

// Unlike trashTitle(), this groups digits by locale: for 1234 files an English locale shows "1,234
// items" here, while the batch title says "1234 items".
QString ToastText::trashed(qint64 done)
{
    return QStringLiteral("Moved ") + itemCountPhrase(done) + QStringLiteral(" to the Trash");
}

// The skipped part appears only above zero, after a middle dot, so a complete run shows just the
// freed size.
QString ToastText::trashedDetail(qint64 bytes, qint64 skipped)
{
    QString detail = ByteFormat::shortString(bytes) + QStringLiteral(" freed");
    if (skipped > 0)
        detail += QStringLiteral(" \u00B7 ") + QLocale().toString(skipped)
            + QStringLiteral(" skipped");
    return detail;
}

// Takes the bare file name: nothing is cut off, so a full path would appear whole between the
// quotes.
QString ToastText::couldNotMove(const QString &name)
{
    return QStringLiteral("Couldn't move ") + quoted(name);
}

QString ToastText::moved(qint64 done, const QString &folder)
{
    return QStringLiteral("Moved ") + itemCountPhrase(done) + QStringLiteral(" to ")
        + quoted(lastComponent(folder));
}

QString ToastText::created(const QString &archive)
{
    return QStringLiteral("Created ") + quoted(lastComponent(archive));
}

QString ToastText::originalsUntouched() { return QStringLiteral("Originals untouched."); }

QString ToastText::commandZipDetail(qint64 done)
{
    return itemCountPhrase(done) + QStringLiteral(" zipped. Originals untouched.");
}

QString ToastText::couldNotZip() { return QStringLiteral("Couldn't zip"); }

QString ToastText::renamedMany(qint64 done)
{
    return QStringLiteral("Renamed ") + itemCountPhrase(done);
}

QString ToastText::renamedManyDetail() { return QStringLiteral("Undo puts every old name back."); }

QString ToastText::couldNotRenameNamed(const QString &name)
{
    return QStringLiteral("Couldn't rename ") + quoted(name);
}

QString ToastText::renamedTo(const QString &newName)
{
    return QStringLiteral("Renamed to ") + quoted(newName);
}

QString ToastText::couldNotRename() { return QStringLiteral("Couldn't rename"); }

QString ToastText::nothingToRename() { return QStringLiteral("Nothing to rename"); }

QString ToastText::nothingToRenameDetail()
{
    return QStringLiteral("These files already have good names, or no readable text.");
}

QString ToastText::putBack(qint64 restored)
{
    return QStringLiteral("Put back ") + itemCountPhrase(restored);
}

// The count stands alone, without "items", and the mark gets its own quotes: 2 gives 2 restored
// with “(restored)” in the name.
QString ToastText::restoredWithMarkDetail(qint64 renamed)
{
    return QLocale().toString(renamed) + QStringLiteral(" restored with ")
        + quoted(QStringLiteral("(restored)")) + QStringLiteral(" in the name");
}

QString ToastText::noLongerInTrash(qint64 gone)
{
    return QLocale().toString(gone) + QStringLiteral(" no longer in the Trash");
}

QString ToastText::couldNotPutBack(const QString &name)
{
    return QStringLiteral("Couldn't put ") + quoted(name) + QStringLiteral(" back");
}

// A single file gets a sentence without a count; any other number, zero included, goes through the
// item-count phrase.
QString ToastText::markedNotSensitive(qint64 files)
{
    if (files == 1)
        return QStringLiteral("Marked as not sensitive");
    return QStringLiteral("Marked ") + itemCountPhrase(files) + QStringLiteral(" as not sensitive");
}

QString ToastText::couldNotMarkNotSensitive()
{
    return QStringLiteral("Couldn't mark as not sensitive");
}

QString ToastText::couldNotKeepNames() { return QStringLiteral("Couldn't keep the current names"); }

QString ToastText::savedAsSmartShelf() { return QStringLiteral("Saved as a Smart Shelf"); }

QString ToastText::savedAsSmartShelfDetail()
{
    return QStringLiteral("Find it in the sidebar any time.");
}

QString ToastText::couldNotSaveSmartShelf()
{
    return QStringLiteral("Couldn't save the Smart Shelf");
}

QString ToastText::couldNotRemoveSmartShelf()
{
    return QStringLiteral("Couldn't remove the Smart Shelf");
}

} // namespace folby
