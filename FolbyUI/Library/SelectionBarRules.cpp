/*
 * Turns a selection into the entries of its bar, the count text, the question of where to move it
 * and the name pairs for auto-naming. Whole records are first reduced to a summary and the entries
 * are chosen from that alone, so a caller without the records gets the same bar. The functions
 * keep no state between calls.
 */
#include "FolbyUI/Library/SelectionBarRules.h"

#include "FolbyCore/EnrichState.h"
#include "FolbyCore/NameState.h"

namespace folby {

QList<SelectionBarRules::Button> SelectionBarRules::entries(const FileList &selected)
{
    return entries(summaryOf(selected));
}

SelectionSummary SelectionBarRules::summaryOf(const FileList &selected)
{
    SelectionSummary summary;
    summary.count = selected.size();
    // The records are whole, so the two facts below are final even when both stay false.
    summary.factsKnown = true;
    for (const FileItem &f : selected) {
        summary.size += f.size;
        summary.bytes += f.reclaimableSize();
        summary.recognisedText = summary.recognisedText || f.ocrState == EnrichState::done;
        summary.suggestedName = summary.suggestedName || f.nameState == NameState::suggested;
    }
    return summary;
}

QList<SelectionBarRules::Button> SelectionBarRules::entries(const SelectionSummary &selection)
{
    QList<Button> list;
    list.append(
        { QStringLiteral("quickLook"), QStringLiteral("eye"), QStringLiteral("Quick Look") });
    list.append(
        { QStringLiteral("open"), QStringLiteral("arrow.up.forward.app"), QStringLiteral("Open") });
    list.append({ QStringLiteral("share"), QStringLiteral("square.and.arrow.up"),
        QStringLiteral("Share") });
    if (selection.recognisedText)
        list.append({ QStringLiteral("copyText"), QStringLiteral("text.viewfinder"),
            QStringLiteral("Copy Text") });
    // A default Button has an empty name, which stands for a rule between groups. The
    // unconditional buttons on both sides keep two rules from meeting.
    list.append(Button());
    if (selection.count == 1)
        list.append(
            { QStringLiteral("rename"), QStringLiteral("pencil"), QStringLiteral("Rename") });
    if (selection.suggestedName)
        list.append({ QStringLiteral("autoName"), QStringLiteral("character.cursor.ibeam"),
            QStringLiteral("Auto-name") });
    list.append(
        { QStringLiteral("move"), QStringLiteral("folder"), QStringLiteral("Move to\u2026") });
    list.append({ QStringLiteral("zip"), QStringLiteral("doc.zipper"), QStringLiteral("Zip") });
    list.append({ QStringLiteral("reveal"), QStringLiteral("magnifyingglass"),
        QStringLiteral("Show in Files") });
    list.append(Button());
    list.append({ QStringLiteral("trash"), QStringLiteral("trash"), QStringLiteral("Move to Trash"),
        true });
    return list;
}

QString SelectionBarRules::countText(qsizetype count, const QLocale &locale)
{
    // Any other count, 0 included, takes the locale's grouping: 1234 gives "1,234 selected" in US
    // English.
    if (count == 1)
        return QStringLiteral("1 selected");
    return locale.toString(qint64(count)) + QStringLiteral(" selected");
}

QString SelectionBarRules::moveMessage(qsizetype count)
{
    const QString what = count == 1
        ? QStringLiteral("this file")
        : QStringLiteral("these ") + QString::number(count) + QStringLiteral(" files");
    return QStringLiteral("Choose where to move ") + what
        + QStringLiteral(". You can undo this from History.");
}

QList<QPair<FileItem, QString>> SelectionBarRules::autoNamePairs(const FileList &selected)
{
    QList<QPair<FileItem, QString>> pairs;
    // The suggested state alone is not enough: a file whose suggested name is absent or empty is
    // passed over. The result can therefore be empty although entries, which goes by the state,
    // offers Auto-name.
    for (const FileItem &f : selected)
        if (f.nameState == NameState::suggested && f.suggestedName && !f.suggestedName->isEmpty())
            pairs.append({ f, *f.suggestedName });
    return pairs;
}

} // namespace folby
