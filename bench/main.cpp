/*
 * Turns a command line into one benchmark run and an exit status. main prepares the heap, then
 * calls runCommand inside a try block, so a folby::Error from a run becomes a line on stderr and
 * status 1. runCommand checks the raw arguments, creates the Qt application object the command
 * needs and compares the first argument with the known command names. Only the tree generator is
 * wrapped here; the other commands get the whole argument list and their result is returned
 * unchanged.
 */
#include "AppBench.h"
#include "CrawlBench.h"
#include "DuplicateBench.h"
#include "GridBench.h"
#include "LiveBench.h"
#include "Measure.h"
#include "ModelBench.h"
#include "MoveBench.h"
#include "OcrBench.h"
#include "QuitBench.h"
#include "SearchBench.h"
#include "StoreBench.h"
#include "TextBench.h"
#include "ThreadBench.h"
#include "TrashBench.h"
#include "TreeGenerator.h"

#include "FolbyCore/Error.h"
#include "FolbyCore/PathText.h"
#include "FolbyPlatform/HeapSettings.h"

#include <malloc.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>

using namespace folby::bench;

namespace {

// Returns 2, so a caller can write "return usage()" and end the run with the status for a wrong
// command line.
int usage()
{
    out()
        << "usage:\n"
           "  folby-bench gen DIR [--files N] [--seed S]   lay out a generated tree\n"
           "  folby-bench index DIR --data DATADIR [--enrich]  index one folder and exit\n"
           "  folby-bench crawl DIR [--runs N] [--cold]    crawl beside find and updatedb.plocate\n"
           "  folby-bench search DIR [--data DATADIR] [--runs N] [--each] [--dump FILE] "
           "[--as-written]\n"
           "                                              queries beside plocate\n"
           "  folby-bench live [--ops N] [--rate R] [--seconds S] [--root BIGDIR --data DATADIR]\n"
           "                                              changes reaching the index\n"
           "  folby-bench dups DIR [--runs N] [--cold]     duplicates beside jdupes and rdfind\n"
           "  folby-bench ocr DIR [--images N] [--cores C] text recognition beside tesseract\n"
           "  folby-bench store [--files N]                index writes and reads beside sqlite3\n"
           "  folby-bench threads [--roots N] [--idle S]   the engine's threads with N roots "
           "watched\n"
           "  folby-bench quit DIR [--runs N] [--touch N] [--writer]  an engine started and "
           "quit again and again\n"
           "  folby-bench trash [--files N] [--runs R] [--all]  trashing, alternating with gio "
           "trash\n"
           "  folby-bench move [--files N,N,...]           files of one name into one folder, "
           "beside distinct names\n"
           "  folby-bench text [--runs N]                  parser, titles and scan on large texts\n"
           "  folby-bench first-crawl-resume DIR [--after N] [--runs N] [--changed M]\n"
           "                                               a killed first crawl completed, a "
           "re-crawl\n"
           "  folby-bench model [--files N] [--runs N] [--overview-runs N] [--keep DIR]\n"
           "                                               the application model over a generated "
           "index\n"
           "  folby-bench grid [--files N] [--steps N] [--shot DIR]  the file grid: first paint, "
           "scrolling\n"
           "  folby-bench app --data DATADIR [--gap MS] [--steps N] [--idle S] [--trash]\n"
           "                                               the real main window: start-up, typing, "
           "scrolling, memory\n"
           "                                               (--trash: the documents moved to the "
           "Trash and back)\n";
    out().flush();
    return 2;
}

// Needs the folder as args[2], after the program name and the command, hence the minimum of three
// entries.
int generate(const QStringList &args)
{
    if (args.size() < 3)
        return usage();
    TreeOptions options;
    // toLongLong and toULongLong give 0 for text that isn't a number, so a mistyped count asks for
    // 0 files instead of ending the run.
    options.files = option(args, QStringLiteral("--files"), QStringLiteral("10000")).toLongLong();
    options.seed = option(args, QStringLiteral("--seed"), QStringLiteral("1")).toULongLong();
    TreeStats stats;
    // The lambda stores the result through a reference because timeMs hands back the time. Only
    // the generation is timed, not the option parsing or the report.
    const double ms = timeMs([&] { stats = generateTree(args[2], options); });
    // The size is in millions of bytes, cut by integer division: 1999999 bytes print as 1 MB. It
    // counts logical bytes, so sparse files make it larger than the space used on disk.
    out() << "generated " << stats.files << " files (" << stats.copies << " copies, "
          << stats.hardLinks << " hard links, " << stats.middleTwins << " same-ends twins) in "
          << stats.folders << " folders, " << stats.bytes / 1000000 << " MB logical, in "
          << fmtMs(ms) << "\n";
    return 0;
}

} // namespace

// Declared ahead of main, which calls it before its definition.
int runCommand(int argc, char *argv[]);

int main(int argc, char *argv[])
{
    // Runs before the override below, so that a threshold given in the environment has the last
    // word, and before Qt's application object exists.
    folby::HeapSettings::apply();
    // FOLBY_BENCH_TRIM_THRESHOLD=BYTES replaces the heap's trim threshold, to compare
    // with another setting (131072: the heap as it was before the threshold was set).
    if (const QByteArray trim = qgetenv("FOLBY_BENCH_TRIM_THRESHOLD"); !trim.isEmpty())
        ::mallopt(M_TRIM_THRESHOLD, trim.toInt());
    // A library that can't be opened (another process works on it, say) ends the run
    // with its reason.
    try {
        // The application object lives inside runCommand, so it's already destroyed when the
        // handler below runs. The handler therefore writes with plain stdio.
        return runCommand(argc, argv);
    } catch (const folby::Error &e) {
        std::fprintf(stderr, "folby-bench: %s\n", qPrintable(e.message()));
        return 1;
    }
}

// Returns 2 for an argument that isn't valid text and for a missing or unknown command; otherwise
// the status is the command's own.
int runCommand(int argc, char *argv[])
{
    // A path argument that isn't valid text would be read as another folder's name.
    for (int i = 1; i < argc; ++i) {
        // The check reads argv itself, since the list from arguments() is already decoded and no
        // longer shows which bytes were invalid. It starts at 1 to skip the program name.
        if (!folby::PathText::fromLocalBytes(argv[i])) {
            // Percent encoding makes the bad bytes visible in the message: a folder "a" holding a
            // name of the single byte FF prints as a/%FF. The slash is excluded from encoding, so
            // the path stays readable.
            std::fprintf(stderr, "folby-bench: the argument \"%s\" isn't valid text. %s\n",
                QByteArray(argv[i]).toPercentEncoding("/").constData(),
                qPrintable(folby::PathText::unreadableText()));
            return 2;
        }
    }
    // The grid needs widgets; everything else runs without a GUI.
    const bool widgets
        = argc > 1 && (qstrcmp(argv[1], "grid") == 0 || qstrcmp(argv[1], "app") == 0);
    // The choice has to be made from argv because arguments() needs the object that is created
    // here. The command must therefore be the first argument, and a new command that uses widgets
    // must be added to the test above as well as to the list below.
    std::unique_ptr<QCoreApplication> app = widgets
        ? std::make_unique<QApplication>(argc, argv)
        : std::make_unique<QCoreApplication>(argc, argv);
    // Read after construction because QApplication takes the options it knows out of argv; the
    // length is checked on what is left.
    const QStringList args = app->arguments();
    if (args.size() < 2)
        return usage();
    const QString command = args[1];
    if (command == QLatin1String("gen"))
        return generate(args);
    if (command == QLatin1String("index"))
        return runIndex(args);
    if (command == QLatin1String("crawl"))
        return runCrawlBench(args);
    if (command == QLatin1String("first-crawl-resume"))
        return runFirstCrawlResumeBench(args);
    if (command == QLatin1String("search"))
        return runSearchBench(args);
    if (command == QLatin1String("live"))
        return runLiveBench(args);
    if (command == QLatin1String("dups"))
        return runDuplicateBench(args);
    if (command == QLatin1String("ocr"))
        return runOcrBench(args);
    if (command == QLatin1String("store"))
        return runStoreBench(args);
    if (command == QLatin1String("threads"))
        return runThreadBench(args);
    if (command == QLatin1String("quit"))
        return runQuitBench(args);
    if (command == QLatin1String("trash"))
        return runTrashBench(args);
    if (command == QLatin1String("move"))
        return runMoveBench(args);
    if (command == QLatin1String("text"))
        return runTextBench(args);
    if (command == QLatin1String("model"))
        return runModelBench(args);
    if (command == QLatin1String("grid"))
        return runGridBench(args);
    if (command == QLatin1String("app"))
        return runAppBench(args);
    // Names are compared exactly, so "Gen" also ends up here.
    return usage();
}
