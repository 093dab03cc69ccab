/*
 * Generates a set of screenshots with ImageMagick, recognises each with Ocr, then runs the
 * tesseract command over the same files, with its default threading and again limited to one
 * thread. The CPU mask is set before any of this starts, so both sides work under the same limit.
 * Each image gives one time per variant, and the table reports medians and images per minute.
 * Without tesseract only Folby's figures are filled in.
 */
#include "OcrBench.h"

#include "Measure.h"

#include "FolbyPlatform/Ocr.h"
#include "FolbyPlatform/UtilityPriority.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <sched.h>

namespace folby::bench {

namespace {

const char *const phrases[] = {
    "Quarterly Revenue Report",
    "Prepared by Finance",
    "Invoice 2024-0317 due in 30 days",
    "Meeting notes: roadmap review",
    "Boarding pass Lisbon LIS gate 12",
    "Terminal: make test passed",
    "Settings > Privacy > Location",
    "Order confirmation #55123",
    "Inbox (42) Drafts Sent Archive",
    "Total amount EUR 1,284.50",
    "Welcome back, Alex",
    "Download complete: report.pdf",
    "Calendar Tuesday 14:00 Design sync",
};

// A desktop-sized screenshot: a title bar, a sidebar and lines of body text, light or dark.
bool makeScreenshot(const QString &path, int index)
{
    // Every third image is dark: indexes 2, 5, 8 and so on.
    const bool dark = index % 3 == 2;
    const QString bg = dark ? QStringLiteral("#1e1f22") : QStringLiteral("#ffffff");
    const QString ink = dark ? QStringLiteral("#dcdcdc") : QStringLiteral("#202124");
    QStringList argv { QStringLiteral("convert"), QStringLiteral("-size"),
        QStringLiteral("1920x1080"), u"xc:"_qs + bg, QStringLiteral("-font"),
        QStringLiteral("DejaVu-Sans"), QStringLiteral("-fill"), ink };
    const int count = int(std::size(phrases));
    // convert applies its settings in argument order, so each point size holds for the annotations
    // that follow it.
    argv << QStringLiteral("-pointsize") << QStringLiteral("26") << QStringLiteral("-annotate")
         << QStringLiteral("+40+50") << QString::fromLatin1(phrases[index % count]);
    argv << QStringLiteral("-pointsize") << QStringLiteral("18");
    for (int line = 0; line < 14; ++line) {
        argv << QStringLiteral("-annotate") << QStringLiteral("+60+%1").arg(130 + line * 60)
             << QString::fromLatin1(phrases[(index + line * 5 + 1) % count]);
        // Even lines get a second text at x = 1000, stepping through the phrases by 7 instead of
        // 5, so the two columns run in different orders.
        if (line % 2 == 0)
            argv << QStringLiteral("-annotate") << QStringLiteral("+1000+%1").arg(130 + line * 60)
                 << QString::fromLatin1(phrases[(index + line * 7 + 3) % count]);
    }
    argv << path;
    return commandMs(argv) >= 0;
}

} // namespace

int runOcrBench(const QStringList &args)
{
    // The folder is args[2], after the program and the bench name.
    if (args.size() < 3) {
        out() << "usage: folby-bench ocr DIR [--images N] [--cores C]\n";
        out().flush();
        return 2;
    }
    const QString dir = args[2];
    const int images = option(args, QStringLiteral("--images"), QStringLiteral("12")).toInt();
    const int cores = option(args, QStringLiteral("--cores"), QStringLiteral("2")).toInt();

    // Hold this process, and so the tesseract children, to the first `cores` CPUs.
    cpu_set_t set;
    // The mask applies to the calling thread and is inherited by threads and processes started
    // from it later, so it has to be set before the recognition and the commands below.
    CPU_ZERO(&set);
    for (int c = 0; c < cores; ++c)
        CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);

    QDir().mkpath(dir);
    QStringList paths;
    for (int i = 0; i < images; ++i) {
        const QString path = QDir(dir).filePath(
            QStringLiteral("Screenshot %1.png").arg(i, 3, 10, QLatin1Char('0')));
        // Images already in the folder are used as they are, so a second run with the same folder
        // measures the same files and needs convert only for missing ones.
        if (!QFileInfo::exists(path) && !makeScreenshot(path, i)) {
            out() << "could not make the screenshots (ImageMagick's convert is needed)\n";
            return 1;
        }
        paths << path;
    }

    // Our recognition on one utility thread, as the enrichment pass runs it. The first
    // image also loads the engine, as the first image of a pass would.
    QList<double> ours;
    qint64 lines = 0;
    // The worker alone writes `ours` and `lines`; waiting for it makes both ready to read below.
    UtilityPriority::run([&] {
        for (const QString &path : paths) {
            ours << timeMs([&] {
                // Lines are newlines plus one, so "a\nb" counts as 2. An image without a result
                // adds no lines, but its time still counts.
                if (const auto text = Ocr::recognize(path))
                    lines += text->count(u'\n') + 1;
            });
        }
    }).waitForFinished();

    QList<double> tool;
    QList<double> toolOneThread;
    const bool haveTesseract = haveCommand(QStringLiteral("tesseract"));
    if (haveTesseract) {
        for (const QString &path : paths) {
            // Each image starts a new process, so these times include tesseract's start-up and
            // loading of its language data. The "-" sends the text to standard output, which
            // commandMs discards.
            tool << commandMs({ QStringLiteral("tesseract"), path, QStringLiteral("-") });
            // Going through env sets the limit for this one command and leaves the bench's own
            // environment alone.
            toolOneThread << commandMs(
                { QStringLiteral("env"), QStringLiteral("OMP_THREAD_LIMIT=1"),
                    QStringLiteral("tesseract"), path, QStringLiteral("-") });
        }
    }

    auto total = [](const QList<double> &v) {
        double sum = 0;
        for (double x : v)
            sum += x;
        return sum;
    };
    // Twelve images in 6000 ms in total give 60000 * 12 / 6000 = 120.0 per minute; an empty list
    // gives 0 rather than a division by zero.
    auto perMinute = [&](const QList<double> &v) {
        return QString::number(v.isEmpty() ? 0 : 60000.0 * v.size() / total(v), 'f', 1);
    };

    out() << "Text recognition of " << images << " generated 1920x1080 screenshots on " << cores
          << " CPU(s); " << lines << " lines recognised by Folby\n\n";
    Table table;
    table.add(QStringLiteral("median per screenshot"), fmtMs(median(ours)),
        haveTesseract ? fmtMs(median(tool)) : QStringLiteral("–"), QStringLiteral("tesseract"),
        haveTesseract ? ratio(median(ours), median(tool)) : QString());
    table.add(QStringLiteral("screenshots per minute"), perMinute(ours),
        haveTesseract ? perMinute(tool) : QStringLiteral("–"), QStringLiteral("tesseract"));
    // Folby's figures are the same ones as above, since only the tesseract command was run a
    // second time.
    if (haveTesseract) {
        table.add(QStringLiteral("median per screenshot (OMP_THREAD_LIMIT=1)"), fmtMs(median(ours)),
            fmtMs(median(toolOneThread)), QStringLiteral("tesseract"),
            ratio(median(ours), median(toolOneThread)));
        table.add(QStringLiteral("screenshots per minute (OMP_THREAD_LIMIT=1)"), perMinute(ours),
            perMinute(toolOneThread), QStringLiteral("tesseract"));
    }
    out() << table.markdown() << "\n";
    out().flush();
    return 0;
}

} // namespace folby::bench
