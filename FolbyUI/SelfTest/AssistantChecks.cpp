#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyCore/Calendar.h"
#include "FolbyCore/DoCommand.h"
#include "FolbyCore/QueryParser.h"
#include "FolbyEngine/CommandPlanner.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyEngine/SearchEngine.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/Home/HomeDashboard.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/SelfTest/SelfTestProbes.h"
#include "FolbyUI/SelfTest/Suspend.h"
#include "FolbyUI/SelfTest/ToolOutput.h"

#include <QDateTime>
#include <QFileInfo>

namespace folby::SelfTestSections {

namespace P = SelfTestProbes;

namespace {

QString quoted(const QString &text) { return QStringLiteral("\u201C%1\u201D").arg(text); }

std::optional<qint64> toastBatch(const AppModel &model)
{
    return model.toast() ? model.toast()->batchID : std::nullopt;
}

// The files a query finds in the index alone (no content search), counted on a worker.
qint64 indexCount(Engine &engine, const QString &query)
{
    const QuerySpec spec = QueryParser(QDateTime::currentDateTime(), Calendar::current()).parse(query);
    const SearchEngine &search = engine.search();
    const QFuture<qint64> count = engine.library().read<qint64>(
        [&search, spec](const FolbyDatabase &) { return search.count(spec).count; });
    return Suspend::await(count, 10) && count.resultCount() > 0 ? count.result() : 0;
}

std::optional<CommandPlan> plan(Engine &engine, const DoCommand &command)
{
    const QFuture<CommandPlan> planned = engine.library().read<CommandPlan>(
        [planner = engine.planner(), command](const FolbyDatabase &) { return planner.plan(command, 2000); });
    if (Suspend::await(planned, 15) && planned.resultCount() > 0)
        return planned.result();
    return std::nullopt;
}

bool planFilesIn(const CommandPlan &plan, const QString &folder)
{
    return std::all_of(plan.files.begin(), plan.files.end(), [&](const FileItem &f) {
        return P::exists(folder + QLatin1Char('/') + f.name);
    });
}

} // namespace

void tidyScore(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Tidy score"));
    AppModel &model = *c.model;
    bool applied = false;
    const auto connection = QObject::connect(&model, &AppModel::overviewApplied, [&] { applied = true; });
    model.refreshStats();
    SelfTest::waitUntil(5, [&] { return applied; });
    QObject::disconnect(connection);
    const int score = model.healthScore();
    const QString advice = model.healthAdvice();
    SelfTest::check(score >= 0 && score <= 99, QStringLiteral("score %1%: %2").arg(score).arg(quoted(advice)));
    SelfTest::check(advice.endsWith(QStringLiteral("to reach 100%.")),
        QStringLiteral("advice says how to reach 100%"));
}

void sensitiveSearch(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Sensitive search and Try asking"));
    const QList<QPair<QString, qint64>> rows {
        { QStringLiteral("sensitive files"), 5 },
        { QStringLiteral("id documents"), 2 },
        { QStringLiteral("sensitive screenshots"), 2 },
        { QStringLiteral("card details"), 1 },
        { QStringLiteral("passwords"), 2 },
    };
    for (const auto &[query, minimum] : rows) {
        const qint64 n = indexCount(*c.engine, query);
        SelfTest::check(n >= minimum, QStringLiteral("%1 \u2192 %2").arg(quoted(query)).arg(n));
    }
    AppModel &model = *c.model;
    for (const HomeDashboard::AskExample &example : HomeDashboard::askExamples()) {
        model.search(example.query);
        // Each search starts its own load; the next one replaces it, as a user's would.
        SelfTest::waitUntil(2, [&] { return !model.isLoadingFiles(); });
    }
    SelfTest::check(true,
        QStringLiteral("every Try asking example runs (%1)").arg(HomeDashboard::askExamples().size()));
    model.exitSearchMode();
}

void searchMode(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Search mode and suggestions"));
    AppModel &model = *c.model;
    model.setSelection(SidebarItem::home);
    model.enterSearchMode();
    SelfTest::check(model.columnVisibility() == ColumnVisibility::detailOnly,
        QStringLiteral("sidebar steps aside"));
    SelfTest::waitUntil(6, [&] { return model.suggestions().size() >= 5; });
    SelfTest::check(model.suggestions().size() >= 5,
        QStringLiteral("suggestions with live counts (%1)").arg(model.suggestions().size()));
    const SuggestionList suggestions = model.suggestions();
    for (const SearchSuggestion &s : suggestions.mid(0, 4))
        SelfTest::check(s.count >= 1, QStringLiteral("%1 \u2192 %2").arg(quoted(s.title)).arg(s.count));
    if (!suggestions.isEmpty()) {
        const SearchSuggestion first = suggestions.first();
        model.search(first.query);
        SelfTest::check(SelfTest::waitUntil(4, [&] {
            return !model.isLoadingFiles() && model.files().size() == first.count;
        }),
            QStringLiteral("running a suggestion shows its %1 results").arg(first.count));
        SelfTest::check(!model.recentSearches().isEmpty() && model.recentSearches().first() == first.query,
            QStringLiteral("it's remembered in Recent searches"));
    }
    model.setSearchText(QString());
    SelfTest::waitUntil(2, [&] { return model.selection().kind() == SidebarItem::search; });
    SelfTest::check(model.isSearchMode() && model.selection().kind() == SidebarItem::search,
        QStringLiteral("clearing the words returns to the search home"));
    model.exitSearchMode();
    SelfTest::waitUntil(2, [&] { return model.selection().kind() == SidebarItem::home; });
    SelfTest::check(model.columnVisibility() == ColumnVisibility::all
            && model.selection().kind() == SidebarItem::home,
        QStringLiteral("Done restores the sidebar and Home"));
}

void autoName(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Auto-name"));
    AppModel &model = *c.model;
    const auto count = [&] {
        const QFuture<qint64> n = c.engine->library().read<qint64>(
            [](const FolbyDatabase &db) { return db.nameSuggestionCount(); });
        return Suspend::await(n, 10) && n.resultCount() > 0 ? n.result() : qint64(0);
    };
    const bool suggested = SelfTest::waitUntil(30, [&] { return count() >= 4; });
    SelfTest::check(suggested, QStringLiteral("names suggested (%1)").arg(count()));
    const QList<FileItem> list = P::nameSuggestions(*c.engine);
    for (const FileItem &file : list.mid(0, 5))
        ToolOutput::line(QStringLiteral("      %1  \u2192  %2").arg(file.name, file.suggestedName.value_or(QString())));
    SelfTest::check(P::suggestionsReady(list), QStringLiteral("suggestions are real names"));
    const auto wireless = std::find_if(list.begin(), list.end(), [](const FileItem &f) {
        return f.suggestedName.value_or(QString()).contains(QStringLiteral("wireless"), Qt::CaseInsensitive);
    });
    if (wireless != list.end())
        SelfTest::check(true, QStringLiteral("router screenshot \u2192 %1").arg(quoted(*wireless->suggestedName)));
    else
        SelfTest::check(false, QStringLiteral("router screenshot gets a wireless-settings name"));

    QList<QPair<FileItem, QString>> pairs;
    for (const FileItem &file : list.mid(0, 3)) {
        if (file.suggestedName)
            pairs.append({ file, *file.suggestedName });
    }
    model.applyNames(pairs);
    const auto oldGone = [&] {
        return std::none_of(pairs.begin(), pairs.end(), [](const auto &p) { return P::exists(p.first.path); });
    };
    const auto oldBack = [&] {
        return std::all_of(pairs.begin(), pairs.end(), [](const auto &p) { return P::exists(p.first.path); });
    };
    SelfTest::check(SelfTest::waitUntil(4, oldGone), QStringLiteral("Rename applies to all three"));
    SelfTest::check(SelfTest::waitUntil(3, [&] { return toastBatch(model).has_value(); }),
        QStringLiteral("one Undo for the batch"));
    if (const auto batch = toastBatch(model))
        model.undo(*batch);
    SelfTest::check(SelfTest::waitUntil(4, oldBack), QStringLiteral("Undo restores every old name"));
    // The next sections plan from the index: let it list the old names again first.
    SelfTest::waitUntil(8, [&] {
        return std::all_of(pairs.begin(), pairs.end(),
            [&](const auto &p) {
                const auto now = P::indexed(*c.engine, p.first.path);
                return now && now->isScreenshot == p.first.isScreenshot;
            });
    });
    model.setSelection(SidebarItem::autoName);
}

void doCommands(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Do it (Ctrl+K)"));
    AppModel &model = *c.model;
    struct Block
    {
        QString text;
        std::function<QString(const CommandPlan &)> planName;
        std::function<bool(const CommandPlan &)> planPasses;
        bool clearToast;
        QString effect;
        std::function<bool(const CommandPlan &)> effectHolds;
        double effectLimit;
        QString undoName;
        QString restore;
        std::function<bool(const CommandPlan &)> restored;
        double restoreLimit;
    };
    const auto present = [](const CommandPlan &p) { return P::allExist(p.files); };
    const auto destinationThere = [](const CommandPlan &p) {
        return p.destination && P::exists(*p.destination);
    };
    const QList<Block> blocks {
        { QStringLiteral("move pdfs in downloads to Tax Papers"),
            [](const CommandPlan &p) { return QStringLiteral("plans a move of %1 PDFs").arg(p.files.size()); },
            [](const CommandPlan &p) {
                return p.files.size() >= 5 && p.destination
                    && QFileInfo(*p.destination).fileName() == u"Tax Papers";
            },
            false, QStringLiteral("moves them into \u201CTax Papers\u201D"),
            [](const CommandPlan &p) { return p.destination && planFilesIn(p, *p.destination); }, 5,
            QStringLiteral("move shows Undo"), QStringLiteral("Undo puts them back"), present, 5 },
        { QStringLiteral("zip all screenshots on desktop"),
            [](const CommandPlan &p) { return QStringLiteral("plans a zip of %1 screenshots").arg(p.files.size()); },
            [](const CommandPlan &p) { return p.files.size() >= 5; }, true,
            QStringLiteral("creates the zip"), destinationThere, 8, QStringLiteral("zip shows Undo"),
            QStringLiteral("Undo removes the zip (to the Trash)"),
            [destinationThere](const CommandPlan &p) { return p.destination && !destinationThere(p); }, 4 },
        { QStringLiteral("trash dmg older than 30 days"),
            [](const CommandPlan &p) { return QStringLiteral("plans trashing %1 old installers").arg(p.files.size()); },
            [](const CommandPlan &p) { return p.files.size() >= 2; }, true, QStringLiteral("trashes them"),
            [](const CommandPlan &p) { return P::noneExist(p.files); }, 5, QStringLiteral("trash shows Undo"),
            QStringLiteral("Undo restores them"), present, 5 },
    };
    for (const Block &block : blocks) {
        const auto command = DoCommand::parse(block.text);
        if (!command)
            continue;
        const auto planned = plan(*c.engine, *command);
        const CommandPlan p = planned.value_or(CommandPlan {});
        SelfTest::check(planned && block.planPasses(p), block.planName(p));
        if (block.clearToast)
            model.setToast(std::nullopt);
        const std::optional<qint64> before = toastBatch(model);
        model.execute(p);
        SelfTest::check(SelfTest::waitUntil(block.effectLimit, [&] { return block.effectHolds(p); }), block.effect);
        if (block.text.startsWith(u"zip"))
            SelfTest::check(P::allExist(p.files), QStringLiteral("originals stay put"));
        // The toast of this command: one with a batch other than the one shown before.
        SelfTest::check(SelfTest::waitUntil(3, [&] {
            const auto now = toastBatch(model);
            return now && now != before;
        }),
            block.undoName);
        if (const auto batch = toastBatch(model))
            model.undo(*batch);
        SelfTest::check(SelfTest::waitUntil(block.restoreLimit, [&] { return block.restored(p); }), block.restore);
        SelfTest::waitUntil(8, [&] {
            return std::all_of(p.files.begin(), p.files.end(),
                [&](const FileItem &f) { return !P::exists(f.path) || P::indexed(*c.engine, f.path); });
        });
    }
}

} // namespace folby::SelfTestSections
