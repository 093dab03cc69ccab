#pragma once

#include "FolbyUI/Model/ModelTypes.h"
#include "FolbyUI/Model/SelectionSummary.h"

#include <QLocale>
#include <QString>

namespace folby {

// What the selection bar shows for a selection, and what its actions are given.
class SelectionBarRules
{
public:
    SelectionBarRules() = delete;

    struct Button
    {
        QString name; // object name suffix: "quickLook", "open", …
        QString symbol;
        QString title;
        bool danger = false;
        friend bool operator==(const Button &, const Button &) = default;
    };
    // An entry of the bar: a button, or a rule between groups (empty name).
    static QList<Button> entries(const SelectionSummary &selection);
    static QList<Button> entries(const FileList &selected);
    // The summary of records given whole (every one read).
    static SelectionSummary summaryOf(const FileList &selected);
    // "1 selected", or the number with the locale's grouping and " selected".
    static QString countText(qsizetype count, const QLocale &locale = QLocale());
    // "Choose where to move this file. …" or "… these <n> files. …" (plain digits).
    static QString moveMessage(qsizetype count);
    // The files whose naming state is "suggested" and that carry a suggested name,
    // each with that name, in list order.
    static QList<QPair<FileItem, QString>> autoNamePairs(const FileList &selected);
};

} // namespace folby
