/*
 * Chooses the words and the button colour of a plan preview; it keeps no state and touches no
 * widget. sentence() takes its count from countPhrase() and wraps it in words picked by the verb,
 * while the smaller functions each make one choice from the plan. The home directory and the
 * locale are passed in, so the result does not depend on looking them up here.
 */
#include "FolbyUI/Palette/PlanPreviewText.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/PathText.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Theme/Theme.h"

namespace folby {

namespace {

QString withTilde(const QString &path, const QString &home)
{
    // With an empty home, "/tmp" would pass the prefix test below and come out as "~/tmp"; with
    // "/" as home, the root itself would become "~".
    if (!home.isEmpty() && home != QLatin1String("/")) {
        if (path == home)
            return QStringLiteral("~");
        // The slash is part of the test: for the home "/home/me", "/home/me/Docs" becomes
        // "~/Docs", but "/home/me2/Docs" stays as it is.
        if (path.startsWith(home + u'/'))
            return u'~' + path.mid(home.size());
    }
    return path;
}

} // namespace

QString PlanPreviewText::countPhrase(
    const CommandPlan &plan, std::optional<qint64> total, const QLocale &locale)
{
    const qint64 shown = plan.files.size();
    // A total that is missing, or no larger than the plan, falls through to the plain count.
    if (total && *total > shown)
        return QStringLiteral("first ") + locale.toString(shown) + QStringLiteral(" of ")
            + locale.toString(*total) + QStringLiteral(" items");
    return itemCountPhrase(shown, locale);
}

QString PlanPreviewText::sentence(const CommandPlan &plan, std::optional<qint64> total,
    const QString &home, const QLocale &locale)
{
    const QString n = countPhrase(plan, total, locale);
    switch (plan.command.verb.value()) {
    case DoCommand::Verb::trash:
        return QStringLiteral("Move ") + n + QStringLiteral(" (")
            + ByteFormat::shortString(plan.bytes()) + QStringLiteral(") to the Trash");
    case DoCommand::Verb::zip:
        // Only the last part of the path is named. Without a destination the quotes stay empty,
        // since an empty optional must not be dereferenced.
        return QStringLiteral("Zip ") + n + QStringLiteral(" into \u201c")
            + (plan.destination ? PathText::lastComponent(*plan.destination) : QString())
            + QStringLiteral("\u201d");
    case DoCommand::Verb::rename:
        return QStringLiteral("Suggest and apply better names for ") + n;
    case DoCommand::Verb::show:
        return QStringLiteral("Show ") + n;
    case DoCommand::Verb::move:
        return QStringLiteral("Move ") + n + QStringLiteral(" to ")
            + (plan.destination ? withTilde(*plan.destination, home) : QString())
            + (plan.destinationExists ? QString() : QStringLiteral(" (new folder)"));
    }
    // Reached only by a value outside the cases. With no default label, the compiler can warn when
    // a new verb is not handled.
    return QString();
}

std::optional<QString> PlanPreviewText::targetPill(const CommandPlan &plan)
{
    if (!plan.command.target)
        return std::nullopt;
    return QStringLiteral("\u2192 ") + *plan.command.target;
}

QString PlanPreviewText::footer(const CommandPlan &plan)
{
    return plan.command.verb == DoCommand::Verb::trash
        ? QStringLiteral("Files go to the Trash. Undo from History.")
        : QStringLiteral("You can undo this from History.");
}

QString PlanPreviewText::buttonTitle(const CommandPlan &plan)
{
    return plan.command.verb == DoCommand::Verb::show ? QStringLiteral("Show")
                                                      : QStringLiteral("Do It");
}

ThemeColor PlanPreviewText::buttonColor(const CommandPlan &plan)
{
    return plan.command.verb == DoCommand::Verb::trash ? Theme::danger : Theme::accent;
}

std::optional<QString> PlanPreviewText::moreTiles(const CommandPlan &plan)
{
    if (plan.files.size() <= tileCount)
        return std::nullopt;
    // Written without digit grouping, unlike the counts in the sentence: 2,000 files give "+1988".
    return u'+' + QString::number(plan.files.size() - tileCount);
}

} // namespace folby
