/*
 * Runs the self-test's sections in a fixed order and carries out the first, which waits until the
 * fixture is indexed and its images are read. They share one context and its model, so each starts
 * from what the ones before left behind.
 */
#include "FolbyUI/SelfTest/SelfTestSections.h"

#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/SelfTest/SelfTestInput.h"
#include "FolbyUI/SelfTest/Suspend.h"

#include <QLocale>

namespace folby::SelfTestSections {

namespace {

// Empty when the read fails or is late, which keeps an unknown state apart from counts of zero.
std::optional<EnrichmentProgress> progress(Engine &engine)
{
    const QFuture<EnrichmentProgress> read = engine.library().read<EnrichmentProgress>(
        [](const FolbyDatabase &db) { return db.enrichmentProgress(); });
    if (Suspend::await(read, 10) && read.resultCount() > 0)
        return read.result();
    return std::nullopt;
}

} // namespace

void runAll(const SelfTest::Context &context)
{
    indexing(context);
    destinations(context);
    typedSearch(context);
    gridAndSelection(context);
    gridScrolling(context);
    dateSections(context);
    largeFiles(context);
    noScrollEdgeBlur(context);
    quickFind(context);
    renameAndUndo(context);
    trashAndUndo(context);
    cleanUp(context);
    duplicates(context);
    liveUpdates(context);
    sensitiveFiles(context);
    tidyScore(context);
    sensitiveSearch(context);
    searchMode(context);
    autoName(context);
    doCommands(context);
    chrome(context);
    theme(context);
    otherScreens(context);
}

void indexing(const SelfTest::Context &c)
{
    SelfTest::section(QStringLiteral("Indexing"));
    // The model may not be indexing yet when this starts, so the count must also pass 50; an idle,
    // empty model would otherwise end the wait at once.
    const bool indexed = SelfTest::waitUntil(
        60, [&] { return !c.model->isIndexing() && c.model->totalCount() > 50; });
    SelfTest::check(
        indexed, QStringLiteral("fixture indexed (%1 files)").arg(c.model->totalCount()));
    SelfTest::waitUntil(90, [&] {
        const auto p = progress(*c.engine);
        return p && p->factsPending == 0 && p->ocrDone >= p->ocrTotal;
    });
    const auto p = progress(*c.engine);
    // A failed read counts as 0 images and fails the check below, as does a fixture with no image
    // to read, although the wait above accepts 0 of 0.
    const qint64 read = p ? p->ocrDone : 0;
    // The sidebar's status line has gone from scanning and reading to the library's size.
    const QString files = QStringLiteral(" \u00B7 ") + QLocale().toString(c.model->totalCount())
        + QStringLiteral(" files");
    QWidget *status = SelfTestInput::find(QStringLiteral("sidebarStatus"), 2);
    // `files` holds the count taken before this wait, with the locale's digit grouping: 1234 is
    // looked for as "1,234 files" after the dot in US English.
    SelfTest::waitUntil(10, [&] { return SelfTestInput::text(status).contains(files); });
    SelfTest::check(read >= 1 && SelfTestInput::text(status).contains(files),
        QStringLiteral("OCR finished (%1 images read; status %2)")
            .arg(read)
            .arg(QStringLiteral("\u201C%1\u201D").arg(SelfTestInput::text(status))));
}

} // namespace folby::SelfTestSections
