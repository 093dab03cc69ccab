#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyCore/DatePreset.h"
#include "FolbyCore/FileCategory.h"
#include "FolbyCore/FileKind.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/SelfTest/SelfTestProbes.h"
#include "FolbyUI/SelfTest/ToolOutput.h"

namespace folby::SelfTestSections {

namespace {

// Counts the file lists the model applies, so a wait can ask for one that came after
// a given change rather than the list that was already there.
class LoadCounter
{
public:
    explicit LoadCounter(AppModel &model)
        : m_connection(QObject::connect(&model, &AppModel::filesLoaded, [this] { ++m_loads; }))
    { }
    ~LoadCounter() { QObject::disconnect(m_connection); }
    int loads() const { return m_loads; }

private:
    int m_loads = 0;
    QMetaObject::Connection m_connection;
};

// The list the model shows once a load that began after `since` has been applied.
bool listSettled(const AppModel &model, const LoadCounter &counter, int since)
{
    return counter.loads() > since && !model.isLoadingFiles();
}

QString quoted(const QString &text) { return QStringLiteral("\u201C%1\u201D").arg(text); }

} // namespace

void destinations(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Every sidebar destination"));
    AppModel &model = *c.model;
    QList<SidebarItem> list { SidebarItem::home, SidebarItem::recents };
    for (FileCategory category : FileCategory::shelves())
        list << SidebarItem::forCategory(category);
    list << SidebarItem::screenshots << SidebarItem::largeFiles << SidebarItem::downloadedFrom
         << SidebarItem::neverOpened << SidebarItem::cleanup << SidebarItem::duplicates
         << SidebarItem::history;
    for (const IndexRoot &root : model.roots()) {
        if (root.id)
            list << SidebarItem::forLocation(*root.id);
    }
    LoadCounter counter(model);
    for (const SidebarItem &item : std::as_const(list)) {
        const int before = counter.loads();
        model.setSelection(item);
        if (SelfTestProbes::expectsFiles(item, model)) {
            const bool shown = SelfTest::waitUntil(5, [&] {
                return listSettled(model, counter, before) && !model.files().isEmpty();
            });
            SelfTest::check(shown,
                QStringLiteral("%1 shows files (%2)").arg(item.title()).arg(model.files().size()));
        } else {
            SelfTest::check(true, QStringLiteral("%1 opens").arg(item.title()));
        }
    }
}

void typedSearch(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Search, typed one key at a time (the crash scenario)"));
    AppModel &model = *c.model;
    model.setSelection(SidebarItem::home);
    struct Row
    {
        QString query;
        std::function<bool(qsizetype)> passes;
    };
    const auto exactly = [](qsizetype n) { return [n](qsizetype got) { return got == n; }; };
    const auto atLeast = [](qsizetype n) { return [n](qsizetype got) { return got >= n; }; };
    const QList<Row> rows {
        { QStringLiteral("screenshots with wifi password"), exactly(1) },
        { QStringLiteral("pdfs"), atLeast(5) },
        { QStringLiteral("invoice"), atLeast(3) },
        { QStringLiteral("from gmail"), atLeast(2) },
        { QStringLiteral("in downloads"), atLeast(10) },
        { QStringLiteral("videos"), exactly(4) },
        { QStringLiteral("photos from my iphone"), atLeast(8) },
        { QStringLiteral("dmg older than 30 days"), atLeast(2) },
        { QStringLiteral("zzzz nothing matches"), exactly(0) },
    };
    const bool tracing = qEnvironmentVariableIsSet("FOLBY_TRACE");
    LoadCounter counter(model);
    for (const Row &row : rows) {
        model.setSearchText(QString());
        for (const QChar ch : row.query) {
            if (tracing)
                ToolOutput::line(QStringLiteral("    \u00B7 typed ") + quoted(model.searchText() + ch));
            model.setSearchText(model.searchText() + ch);
            SelfTest::trace(QStringLiteral("appended"));
            SelfTest::pause(25); // keys 25 ms apart: each search replaces the one before
            SelfTest::trace(QStringLiteral("waited"));
        }
        const int typed = counter.loads();
        // The count of the last query's own list: a load applied after the last key.
        SelfTest::waitUntil(5, [&] {
            return listSettled(model, counter, typed) && row.passes(model.files().size());
        });
        SelfTest::trace(QStringLiteral("settled"));
        const qsizetype n = model.files().size();
        SelfTest::check(row.passes(n), QStringLiteral("%1 \u2192 %2 results").arg(quoted(row.query)).arg(n));
    }

    const QString chipsQuery = QStringLiteral("pdfs from gmail last month");
    model.setSearchText(chipsQuery);
    SelfTest::waitUntil(3, [&] { return model.searchSpec().chips().size() == 3; });
    SelfTest::check(model.searchSpec().chips().size() == 3,
        QStringLiteral("chips for %1 (%2)").arg(quoted(chipsQuery)).arg(model.searchSpec().chips().size()));

    model.removeChip(QStringLiteral("date"));
    const auto keepsRest = [&] {
        const QuerySpec &spec = model.searchSpec();
        return !spec.date && spec.kinds == QSet<FileKind> { FileKind::pdf };
    };
    SelfTest::waitUntil(2, keepsRest);
    SelfTest::check(keepsRest(), QStringLiteral("removing the date chip keeps the rest"));

    model.setDatePreset(DatePreset::last30Days);
    const auto offersRanges = [&] {
        const auto &date = model.searchSpec().date;
        return date && date->preset && date->preset->rawValue() == DatePreset(DatePreset::last30Days).rawValue();
    };
    SelfTest::waitUntil(2, offersRanges);
    SelfTest::check(offersRanges(), QStringLiteral("date chip offers other ranges"));

    const int before = counter.loads();
    model.setSearchText(QStringLiteral("invoice"));
    SelfTest::waitUntil(5, [&] { return listSettled(model, counter, before); });
    model.saveCurrentSearch();
    const auto shelf = [&]() -> std::optional<qint64> {
        for (const SavedSearch &saved : model.savedSearches()) {
            if (saved.name == u"Invoice")
                return saved.id;
        }
        return std::nullopt;
    };
    SelfTest::waitUntil(3, [&] { return shelf().has_value(); });
    SelfTest::check(shelf().has_value(), QStringLiteral("Save as Smart Shelf"));
    if (model.selection().kind() == SidebarItem::smartShelf) {
        const qint64 id = model.selection().id();
        SelfTest::waitUntil(5, [&] { return !model.isLoadingFiles() && !model.files().isEmpty(); });
        SelfTest::check(!model.files().isEmpty(), QStringLiteral("Smart Shelf shows its files"));
        model.deleteSavedSearch(id);
        const auto removed = [&] {
            return std::none_of(model.savedSearches().begin(), model.savedSearches().end(),
                [id](const SavedSearch &s) { return s.id == id; });
        };
        SelfTest::waitUntil(3, removed);
        SelfTest::check(removed(), QStringLiteral("Smart Shelf removed"));
    }
    model.setSearchText(QString());
}

} // namespace folby::SelfTestSections
