/*
 * Renders the app's screens to PNG files, once in the light and once in the dark appearance, from
 * a scratch library. run() prepares the data folder, indexes it, waits for the background passes,
 * loads one AppModel and hands it to Run, which walks through the shots. Each shot puts a freshly
 * made view into a window that stays off the screen, lets it settle, grabs it and saves the
 * picture. All shots share that model, so the main window's shots reset its state first. A failed
 * shot is counted and the rest go on; the count decides the exit code.
 */
#include "FolbyUI/Snapshot/SnapshotTool.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/FileCategory.h"
#include "FolbyEngine/CleanupKind.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/FileActions/FileActions.h"
#include "FolbyEngine/Library.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/SelfTest/ScratchLibrary.h"
#include "FolbyUI/SelfTest/ScratchSpace.h"
#include "FolbyUI/SelfTest/SelfTestFixture.h"
#include "FolbyUI/SelfTest/SnapshotViews.h"
#include "FolbyUI/SelfTest/Suspend.h"
#include "FolbyUI/SelfTest/ToolOutput.h"
#include "FolbyUI/Shell/RootView.h"
#include "FolbyUI/Theme/Theme.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QWidget>

namespace folby {

namespace {

void say(const QString &text) { ToolOutput::line(text); }

// A library is settled for the shots when nothing is left for the background passes:
// facts, text recognition, names and the sensitive scan.
bool enriched(Engine &engine)
{
    // With nothing to recognise, 0 >= 0 holds and the text part counts as done.
    const QFuture<bool> done = engine.library().read<bool>([](const FolbyDatabase &db) {
        const EnrichmentProgress p = db.enrichmentProgress();
        return p.factsPending == 0 && p.ocrDone >= p.ocrTotal;
    });
    // A read that times out or ends without a result counts as not settled, so the polling in
    // run() simply asks again. resultCount() is tested first because result() needs a result to
    // return.
    return Suspend::await(done, 10) && done.resultCount() > 0 && done.result();
}

bool namedAndScanned(Engine &engine)
{
    const QString downloads = DataDirectory::home() + QStringLiteral("/Downloads/");
    // The path is captured by value, since the wait below can give up after 10 seconds and leave
    // this function before the read has run.
    const QFuture<bool> done = engine.library().read<bool>([downloads](const FolbyDatabase &db) {
        return db.pendingNames(1, downloads).isEmpty() && db.pendingSensitive(1).isEmpty();
    });
    return Suspend::await(done, 10) && done.resultCount() > 0 && done.result();
}

template <typename T> T awaitedOr(const QFuture<T> &future, double seconds, T fallback)
{
    // The caller can't tell a timeout from a real answer equal to the fallback: seedHistory()
    // treats a batch read that timed out like an empty history.
    if (Suspend::await(future, seconds) && future.resultCount() > 0)
        return future.result();
    return fallback;
}

// The statistics, clean-up cards and duplicate groups the screens show, loaded.
void settleModel(AppModel &model, double seconds)
{
    // Callers start refreshStats() shortly before this. Only an overviewApplied that arrives after
    // the connection is made sets the flag, so it has to come from the event loop and not from
    // inside refreshStats().
    bool stats = false;
    const QMetaObject::Connection c
        = QObject::connect(&model, &AppModel::overviewApplied, [&stats] { stats = true; });
    Suspend::until(seconds,
        [&] { return stats && !model.isScanningCleanup() && !model.scanningDuplicates(); });
    // The lambda refers to a local variable, so the connection must not outlive this function,
    // whether the wait succeeded or ran out of time.
    QObject::disconnect(c);
}

// An empty history gets one entry, so the History screen has something to show: the
// two oldest-looking screenshots moved to the scratch Trash.
void seedHistory(Engine &engine, AppModel &model)
{
    const auto batches = awaitedOr(engine.library().batches(200), 10, QList<ActionBatch> {});
    // A library that already has a history is left as it is, so repeated runs on the same folder
    // don't move more files.
    if (!batches.isEmpty())
        return;
    const auto old = awaitedOr(
        engine.library().cleanupFiles(CleanupKind::oldScreenshots), 10, QList<FileItem> {});
    if (!old.isEmpty()) {
        // mid() takes what is there: a single old screenshot gives a list of one.
        const QList<FileItem> taken = old.mid(0, 2);
        Suspend::await(
            engine.actions().trash(taken,
                QStringLiteral("Old screenshots: moved %1 items to the Trash").arg(taken.size()),
                QStringLiteral("you")),
            30);
    }
    // The move went through the engine, after the model had loaded its lists, so the batches and
    // statistics are loaded again.
    model.setBatches(awaitedOr(engine.library().batches(200), 10, QList<ActionBatch> {}));
    model.refreshStats();
    settleModel(model, 10);
}

bool oneColour(const QImage &picture)
{
    // In this format a pixel is one 32-bit QRgb, which is what lets the loop read whole scan lines
    // through a QRgb pointer.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    // A picture that can't be converted counts as blank, so the shot fails.
    if (image.isNull())
        return true;
    // Every pixel is compared with the top left one, and the first that differs ends the search.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] != first)
                return false;
        }
    }
    return true;
}

// One round of shots in one appearance; the suffix becomes the end of each file name.
struct Pass
{
    Appearance appearance;
    QString suffix;
};

// Takes the shots and counts the failures. It holds references to the engine and the model, which
// must outlive it.
class Run
{
public:
    Run(const QString &outDir, const std::optional<QString> &only, QSize windowSize, Engine &engine,
        AppModel &model)
        : m_dir(QDir::cleanPath(QDir::current().absoluteFilePath(outDir)))
        , m_only(only)
        , m_windowSize(windowSize)
        , m_engine(engine)
        , m_model(model)
    { }

    const QString &folder() const { return m_dir; }
    int failures() const { return m_failures; }

    // m_only names a main window shot or a whole group: "settings" gives two pictures,
    // "onboarding" three, and "quickfind" also brings the menu bar. stems() lists the same names
    // by the same tests, so change both together.
    void pass(const Pass &pass)
    {
        for (const SnapshotTool::MainShot &row : SnapshotTool::mainWindowShots()) {
            if (!m_only || *m_only == row.name)
                mainShot(row, pass);
        }
        using namespace SnapshotViews;
        if (wants(QStringLiteral("settings"))) {
            take(settings(m_model), pass, QStringLiteral("settings"), SnapshotTool::settingsSize);
            take(settingsAtEnd(m_model), pass, QStringLiteral("settings-end"),
                SnapshotTool::settingsSize);
        }
        if (wants(QStringLiteral("onboarding"))) {
            const QSize size { 980, 660 };
            take(welcomeStep(m_model), pass, QStringLiteral("onboarding-welcome"), size);
            take(scopeStep(m_model), pass, QStringLiteral("onboarding-scope"), size);
            take(revealStep(m_model), pass, QStringLiteral("onboarding-reveal"), size);
        }
        if (wants(QStringLiteral("quickfind"))) {
            QWidget *panel = quickFind(m_engine, QStringLiteral("invoice"));
            Suspend::pause(400); // the search's first results arrive
            take(panel, pass, QStringLiteral("quickfind"), { 820, 420 });
            take(menuBar(m_model), pass, QStringLiteral("menubar"), { 290, 330 });
        }
    }

private:
    bool wants(const QString &group) const { return !m_only || *m_only == group; }

    void mainShot(const SnapshotTool::MainShot &row, const Pass &pass)
    {
        // Undoes what the previous shot left behind: search mode, search text, destination and
        // column visibility. Without this a picture would depend on the shots before it.
        m_model.exitSearchMode();
        m_model.setSearchText(QString());
        m_model.setSelection(row.destination);
        m_model.setColumnVisibility(
            row.name == u"collapsed" ? ColumnVisibility::detailOnly : ColumnVisibility::all);
        if (row.name == u"searchhome") {
            m_model.enterSearchMode();
            Suspend::pause(900); // the search home's suggestions load
        }
        if (!row.searchText.isEmpty())
            m_model.setSearchText(row.searchText);
        const bool selectFirst = row.name == u"images";
        // Selecting is tried twice. This call works only if files are already listed; the one
        // after the pause covers a list that arrived in the meantime.
        if (selectFirst)
            selectFirstFile();
        Suspend::pause(600); // the destination's list loads
        if (selectFirst)
            selectFirstFile();
        // The view is made only now, when the model has its final state for this shot. The window
        // in shot() takes it over and deletes it, so root must not be used after take().
        auto *root = new RootView(m_model);
        take(root, pass, row.name, m_windowSize);
        m_model.setSelectedIDs({});
    }

    void selectFirstFile()
    {
        // With no files, or an id of 0 in the first place, the selection stays as it was.
        const FileWindow &files = m_model.files();
        if (!files.isEmpty() && files.id(0))
            m_model.setSelectedIDs({ files.id(0) });
    }

    void take(QWidget *view, const Pass &pass, const QString &stem, QSize size)
    {
        // The stem "home" in the light pass gives "home-light.png".
        const QString name = stem + QLatin1Char('-') + pass.suffix + QStringLiteral(".png");
        QString error;
        if (!SnapshotTool::shot(view, pass.appearance, QDir(m_dir).filePath(name), size, &error)) {
            // A failure is noted and the run continues, so one broken screen doesn't cost the
            // other pictures.
            ++m_failures;
            say(QStringLiteral("  \u2717 %1 (%2)").arg(name, error));
        }
    }

    QString m_dir;
    std::optional<QString> m_only;
    QSize m_windowSize;
    Engine &m_engine;
    AppModel &m_model;
    int m_failures = 0;
};

} // namespace

const QList<SnapshotTool::MainShot> &SnapshotTool::mainWindowShots()
{
    using S = SidebarItem;
    // Built once and returned by reference. The names are more than file stems: mainShot()
    // compares them with "collapsed", "searchhome" and "images" to choose extra steps, so a
    // renamed row would lose its step.
    static const QList<MainShot> shots = {
        { QStringLiteral("home"), S::home, {} },
        { QStringLiteral("images"), S::forCategory(FileCategory::images), {} },
        { QStringLiteral("documents"), S::forCategory(FileCategory::documents), {} },
        { QStringLiteral("search"), S::search, QStringLiteral("screenshots with wifi password") },
        { QStringLiteral("search-pdf"), S::search, QStringLiteral("pdfs from last month") },
        { QStringLiteral("cleanup"), S::cleanup, {} },
        { QStringLiteral("review"), S::forCleanupKind(CleanupKind::forgottenDownloads), {} },
        { QStringLiteral("duplicates"), S::duplicates, {} },
        { QStringLiteral("sources"), S::downloadedFrom, {} },
        { QStringLiteral("sensitive"), S::sensitive, {} },
        { QStringLiteral("autoname"), S::autoName, {} },
        { QStringLiteral("collapsed"), S::forCategory(FileCategory::images), {} },
        { QStringLiteral("searchhome"), S::search, {} },
        { QStringLiteral("history"), S::history, {} },
        { QStringLiteral("largefiles"), S::largeFiles, {} },
        { QStringLiteral("apps"), S::forCategory(FileCategory::apps), {} },
    };
    return shots;
}

QStringList SnapshotTool::stems(const std::optional<QString> &only)
{
    // Without a filter this gives 16 main window stems and 7 from the groups, 23 in all; with
    // "onboarding" it gives that group's three.
    QStringList list;
    for (const MainShot &row : mainWindowShots()) {
        if (!only || *only == row.name)
            list << row.name;
    }
    const auto wants = [&](const char *group) { return !only || *only == QLatin1String(group); };
    if (wants("settings"))
        list << QStringLiteral("settings") << QStringLiteral("settings-end");
    if (wants("onboarding"))
        list << QStringLiteral("onboarding-welcome") << QStringLiteral("onboarding-scope")
             << QStringLiteral("onboarding-reveal");
    if (wants("quickfind"))
        list << QStringLiteral("quickfind") << QStringLiteral("menubar");
    return list;
}

std::unique_ptr<QWidget> SnapshotTool::host(QWidget *view, Appearance appearance, QSize size)
{
    std::unique_ptr<QWidget> window(new QWidget(nullptr, Qt::Window));
    // show() then lays out and polishes the widgets as for a real window, but nothing appears on
    // the screen.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->setObjectName(QStringLiteral("snapshotWindow"));
    Theme::setWindowAppearance(window.get(), appearance);
    window->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the window the view's parent, so deleting the returned window deletes the
    // view too.
    layout->addWidget(view);
    window->resize(size);
    window->move(-20000, -20000);
    window->show();
    return window;
}

bool SnapshotTool::shot(QWidget *view, Appearance appearance, const QString &path, QSize size,
    QString *error, int settle)
{
    // Owns the view from here on and frees it on every way out. The error pointer is written
    // without a test, so it must not be null.
    const std::unique_ptr<QWidget> window = host(view, appearance, size);
    Suspend::pause(settle); // the view's loads and animations run before the capture
    const QPixmap image = window->grab();
    window->hide();
    if (image.isNull()) {
        *error = QStringLiteral("nothing was drawn");
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves no half-finished picture under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    // Written (so no older picture stands in for it), but a screen of one colour drew
    // none of its content.
    if (oneColour(image.toImage())) {
        *error = QStringLiteral("paints one colour");
        return false;
    }
    say(QStringLiteral("  \u2022 ") + QFileInfo(path).fileName());
    return true;
}

int SnapshotTool::run(const QString &outDir, const std::optional<QString> &only,
    const std::optional<QSize> &windowSize)
{
    // Checked before any folder is prepared. The exit codes are 2 for a bad size or a scratch
    // space problem other than the library, 1 for later failures and 0 for success.
    if (windowSize && !windowSize->isValid()) {
        say(QStringLiteral("\u2717 --size takes the window's width and height, e.g. 940x600"));
        return 2;
    }
    QString problem;
    ScratchSpace::Problem kind = ScratchSpace::Problem::folders;
    // Holds the library's lock for the whole run.
    const std::unique_ptr<ScratchSpace> space = ScratchSpace::prepare(&problem, &kind);
    if (!space) {
        say(QStringLiteral("\u2717 ") + problem);
        return kind == ScratchSpace::Problem::library ? 1 : 2;
    }
    // A data folder that already holds the fixture's library (one the tools made) is
    // used as it stands.
    const bool reuse = QDir(space->home()).exists(SelfTestFixture::markerName)
        && QFileInfo::exists(DataDirectory::database());
    // Both the marker and the database must be present for reuse; if either is missing, the
    // fixture is written.
    if (!reuse && !SelfTestFixture::write(space->home(), QDateTime::currentDateTime(), &problem)) {
        say(QStringLiteral("\u2717 ") + problem);
        return 1;
    }
    // Resolved in the same way as in Run's constructor, so the folder created here is the one the
    // pictures go to.
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(outDir));
    if (!QDir().mkpath(folder))
        say(QStringLiteral("\u2717 Cannot create %1").arg(folder));

    const std::unique_ptr<Engine> engine = ScratchLibrary::open(&problem);
    if (!engine) {
        say(QStringLiteral("\u2717 ") + problem);
        return 1;
    }
    ScratchLibrary::addRoots(*engine, space->home());
    say(QStringLiteral("\u25B8 Indexing\u2026"));
    // Each of these waits has a limit and its outcome isn't checked: when time runs out, the shots
    // show what has been indexed so far.
    Suspend::await(engine->start(), 120);
    Suspend::until(120, [&] { return enriched(*engine); });
    Suspend::until(60, [&] { return namedAndScanned(*engine); });

    // Declared after the engine it refers to, and so destroyed before it; the scratch space,
    // declared first, goes last.
    AppModel model(*engine);
    model.setOnboardingNeeded(false);
    model.setShowInspector(true);
    model.setColumnVisibility(ColumnVisibility::all);
    model.reloadLists();
    model.refreshStats();
    // Started before settleModel(), which waits until the duplicate scan is no longer running.
    model.scanDuplicates();
    settleModel(model, 15);
    seedHistory(*engine, model);
    // Reported after seedHistory(), which may have moved files to the Trash and refreshed the
    // statistics.
    say(QStringLiteral("\u25B8 %1 files, %2 reclaimable")
            .arg(model.totalCount())
            .arg(ByteFormat::shortString(model.reclaimableBytes())));

    Run shots(outDir, only, windowSize.value_or(mainWindowSize), *engine, model);
    // Both passes use the same loaded model, so the pictures of a pair differ in appearance and
    // not in data.
    shots.pass({ Appearance::light, QStringLiteral("light") });
    shots.pass({ Appearance::dark, QStringLiteral("dark") });
    if (shots.failures() > 0) {
        say(QStringLiteral("\u2717 %1 snapshots could not be written or painted one colour, in %2")
                .arg(shots.failures())
                .arg(shots.folder()));
        return 1;
    }
    say(QStringLiteral("\u2713 Snapshots in ") + shots.folder());
    return 0;
}

} // namespace folby
