#pragma once

#include "FolbyEngine/CommandPlan.h"
#include "FolbyUI/Theme/ThemeColor.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace folby {

// The words of a plan preview, decided from the plan alone: the sentence that names
// the action, the count and the size or destination; the footer; the run button. When
// the planner's limit cut the plan short, `total` is the number of files the query
// finds, and the count reads "first 2,000 of N items".
class PlanPreviewText
{
public:
    PlanPreviewText() = delete;

    // The tiles shown before the "+N" item.
    static constexpr int tileCount = 12;
    static constexpr ThemeColor targetBlue = ThemeColor::pair(0x2F7CF6, 0x67A3FF);

    static QString countPhrase(
        const CommandPlan &plan, std::optional<qint64> total, const QLocale &locale = QLocale());
    static QString sentence(const CommandPlan &plan, std::optional<qint64> total,
        const QString &home, const QLocale &locale = QLocale());
    // "→ " and the target exactly as parsed, when the command has one.
    static std::optional<QString> targetPill(const CommandPlan &plan);
    static QString footer(const CommandPlan &plan);
    static QString buttonTitle(const CommandPlan &plan);
    static ThemeColor buttonColor(const CommandPlan &plan);
    // "+3" for 15 files; none for 12 or fewer.
    static std::optional<QString> moreTiles(const CommandPlan &plan);
    static QString noMatch() { return QStringLiteral("No files match yet. Try different words."); }
};

} // namespace folby
