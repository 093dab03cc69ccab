#include "ModelBench.h"

#include "Measure.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/Settings.h"
#include "FolbyEngine/Engine.h"
#include "FolbyPlatform/FolderTrash.h"
#include "FolbyStore/FolbyDatabase.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/OverviewLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace folby::bench {

using namespace Qt::StringLiterals;

namespace {

QList<FileItem> makeRows(qint64 root, qint64 from, qint64 count, const QString &home)
{
    const QDateTime base(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);
    static const QStringList names = {u"Invoice"_s, u"Screenshot 2024-03-05 at 10.00.00"_s, u"IMG_"_s,
                                      u"report-final"_s, u"notes"_s, u"Tax return"_s, u"holiday"_s};
    static const QStringList exts = {u"pdf"_s, u"png"_s, u"jpg"_s, u"docx"_s, u"txt"_s, u"mp4"_s, u"zip"_s,
                                     u"mp3"_s, u"dmg"_s};
    static const QStringList folders = {u"Documents"_s, u"Downloads"_s, u"Pictures"_s, u"Desktop"_s, u"Music"_s};
    QList<FileItem> items;
    items.reserve(count);
    for (qint64 i = from; i < from + count; ++i) {
        const QString path = u"%1/%2/f%3/%4 %5.%6"_s.arg(home, folders.at(i % folders.size()))
                                 .arg(i / 300)
                                 .arg(names.at(i % names.size()))
                                 .arg(i)
                                 .arg(exts.at(i % exts.size()));
        items.append(FileItem(std::nullopt, root, u"local"_s, path, i, 1000 + (i % 5000) * 997,
                              base.addSecs(-i * 37), base.addSecs(-i * 37), std::nullopt, std::nullopt, false,
                              i % 7 == 1, false, 0));
    }
    return items;
}

// Runs the event loop until `done` turns true or 60 s pass.
void spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

} // namespace

int runModelBench(const QStringList &args)
{
    const qint64 count = option(args, u"--files"_s, u"1000000"_s).toLongLong();
    const int runs = option(args, u"--runs"_s, u"3"_s).toInt();
    QTemporaryDir scratch;
    qputenv("FOLBY_DATA_DIR", QFile::encodeName(scratch.path() + u"/data"_s));
    qputenv("FOLBY_HOME", QFile::encodeName(scratch.path() + u"/home"_s));
    qputenv("FOLBY_REDUCE_MOTION", "1");
    qputenv("FOLBY_COLOR_SCHEME", "light");
    const QString home = DataDirectory::home();
    Engine engine(DataDirectory::database(), std::make_shared<FolderTrash>(scratch.path() + u"/trash"_s));
    Settings settings(scratch.path() + u"/settings.json"_s);

    const double fillMs = timeMs([&] {
        QtConcurrent::run([&] {
            const qint64 root = *engine.db().addRoot(home, u"local"_s, u"folder"_s).id;
            for (qint64 done = 0; done < count; done += 5000)
                engine.db().upsert(makeRows(root, done, std::min<qint64>(5000, count - done), home));
        }).waitForFinished();
    });
    out() << "Application model over " << count << " generated rows (filled in " << fmtMs(fillMs) << ")\n\n";

    AppModel model(engine, settings);
    // The GUI thread's longest stall: the largest gap between ticks of a 1 ms timer.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (lastTick)
            longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });

    const QStringList queries = {u"invoice"_s, u"pdfs"_s, u"screenshots"_s, u"tax return"_s, u"holiday mp4"_s,
                                 u"notes from last week"_s, u"large files"_s, u"report final docx"_s,
                                 u"dmg older than 30 days"_s, u"music"_s};
    QList<double> firstPage;
    QList<double> whole;
    bool pageSeen = false;
    bool loaded = false;
    QObject::connect(&model, &AppModel::filesChanged, [&] { pageSeen = true; });
    QObject::connect(&model, &AppModel::filesLoaded, [&] { loaded = true; });
    ticker.start();
    for (int run = 0; run < runs; ++run) {
        for (const QString &q : queries) {
            model.setSearchText(QString());
            spinUntil([&] { return !model.isLoadingFiles(); });
            pageSeen = loaded = false;
            QElapsedTimer t;
            t.start();
            model.setSearchText(q + (run % 2 ? u" "_s : QString()));
            spinUntil([&] { return pageSeen || loaded; });
            firstPage.append(t.nsecsElapsed() / 1e6);
            spinUntil([&] { return loaded; });
            whole.append(t.nsecsElapsed() / 1e6);
        }
    }
    ticker.stop();

    QList<double> overview;
    for (int run = 0; run < std::max(3, runs); ++run) {
        overview.append(timeMs([&] {
            QtConcurrent::run([&] { return OverviewLoader::load(engine.db(), home, QDateTime::currentDateTime()); })
                .waitForFinished();
        }));
    }

    Table table;
    const auto p = [](const QList<double> &v) {
        return fmtMs(percentile(v, 0.5)) + u" / "_s + fmtMs(percentile(v, 0.95));
    };
    table.add(u"changed query, first page applied, p50 / p95"_s, p(firstPage), QString(), QString());
    table.add(u"changed query, whole list applied (≤ 100,000 rows), p50 / p95"_s, p(whole), QString(), QString());
    table.add(u"GUI thread, longest stall while searching"_s, QString::number(longestStall) + u" ms"_s, QString(),
              QString());
    table.add(u"loadOverview, p50 / p95"_s, p(overview), QString(), QString());
    out() << table.markdown() << "\n";
    out().flush();
    return 0;
}

} // namespace folby::bench
