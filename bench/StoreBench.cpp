/*
 * Measures the index store with generated file rows and no real files. One database goes through
 * its life in a fixed order: rows are inserted, written again unchanged, written again changed,
 * read back by fingerprint, category and name, and finally deleted. Each step works on what the
 * one before it left, so the order cannot be changed freely. Where the sqlite3 shell is installed,
 * it inserts the same new rows into a second database as a baseline for wall time.
 */
#include "StoreBench.h"

#include "Measure.h"

#include "FolbyStore/EffectiveDate.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <ctime>

namespace folby::bench {

using namespace Qt::StringLiterals;

namespace {

// Processor time of the whole process, summed over its threads, so work the store does on other
// threads counts too. Only the difference between two calls has a meaning.
double cpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Builds the same rows for the same arguments. Between generations only the modification time, one
// second later per generation, and the generation number differ; paths, inodes and sizes stay, so
// generation 1 reads as an update of generation 0. File 1234 becomes "folder6/notes 1234.txt", as
// each folder takes 200 files.
QList<FileItem> makeFiles(qint64 root, int count, int generation)
{
    const QDateTime base(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);
    static const QStringList names = { u"Invoice"_s, u"Screenshot 2024-03-05 at 10.00.00"_s,
        u"IMG_"_s, u"report-final"_s, u"notes"_s };
    static const QStringList exts = { u"pdf"_s, u"png"_s, u"jpg"_s, u"docx"_s, u"txt"_s };
    QList<FileItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString path = u"/home/user/Documents/folder%1/%2 %3.%4"_s.arg(i / 200)
                                 .arg(names.at(i % names.size()))
                                 .arg(i)
                                 .arg(exts.at(i % exts.size()));
        // The i % 5 == 1 flag falls on the same files as the "Screenshot" name, which is second in
        // the list of five.
        FileItem item(std::nullopt, root, u"local"_s, path, i, 1000 + i, base.addSecs(i),
            base.addSecs(i + generation), std::nullopt, std::nullopt, false, i % 5 == 1, false,
            generation);
        // Files 0, 7, 14 and so on carry a download source, so the store meets rows with and
        // without these optional fields.
        if (i % 7 == 0) {
            item.sourceKind = u"web"_s;
            item.sourceName = u"example.com"_s;
            item.sourceURL = u"https://example.com/download"_s;
        }
        items.append(std::move(item));
    }
    return items;
}

QString sqlText(const QString &text)
{
    // A single quote is doubled, as SQL text requires: it's becomes 'it''s'.
    return u"'"_s + QString(text).replace(u"'"_s, u"''"_s) + u"'"_s;
}

QString sqlOptional(const std::optional<QString> &text)
{
    return text ? sqlText(*text) : u"NULL"_s;
}

QString sqlDate(const std::optional<QDateTime> &date)
{
    return date ? sqlText(date->toUTC().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s)) : u"NULL"_s;
}

// The same rows as INSERT statements, 500 to a transaction.
QByteArray insertScript(const QList<FileItem> &items)
{
    QString script;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // 1,200 rows make transactions of 500, 500 and 200. The COMMIT test below also looks for
        // the last row, so a short final batch is closed; when the last row ends a full batch, one
        // COMMIT is still written. The size matches the batches passed to upsert, so both sides
        // commit equally often if each upsert is one transaction.
        if (i % 500 == 0)
            script += u"BEGIN;\n"_s;
        const FileItem &f = items.at(i);
        // The values are matched to the columns by position alone, so a column added to one list
        // needs its value at the same place in the other.
        script
            += u"INSERT INTO files(root_id, volume_id, path, dir_path, inode, name, ext, category, "
               "size, created_at, modified_at, added_at, last_opened_at, source_kind, source_name, "
               "source_domain, source_url, is_screenshot, is_cloud_only, ocr_state, facts_state, "
               "seen_generation) VALUES ("_s
            + QStringList { QString::number(f.rootID), sqlText(f.volumeID), sqlText(f.path),
                  sqlText(f.dirPath), QString::number(f.inode), sqlText(f.name), sqlText(f.ext),
                  sqlText(f.category.rawValue()), QString::number(f.size), sqlDate(f.createdAt),
                  sqlDate(f.modifiedAt), sqlDate(f.addedAt), sqlDate(f.lastOpenedAt),
                  sqlOptional(f.sourceKind), sqlOptional(f.sourceName), sqlOptional(f.sourceDomain),
                  sqlOptional(f.sourceURL), QString::number(int(f.isScreenshot)),
                  QString::number(int(f.isCloudOnly)), QString::number(f.ocrState),
                  QString::number(f.factsState), QString::number(f.seenGeneration) }
                  .join(u',')
            + u");\n"_s;
        if (i % 500 == 499 || i + 1 == items.size())
            script += u"COMMIT;\n"_s;
    }
    return script.toUtf8();
}

// 500 rows in 250 ms give 2000. A time of zero or less gives "n/a" and avoids the division.
QString perSecond(qint64 rows, double ms)
{
    return ms > 0 ? QString::number(rows * 1000.0 / ms, 'f', 0) : u"n/a"_s;
}

} // namespace

int runStoreBench(const QStringList &args)
{
    qint64 count = 100000;
    // The option is ignored when no value follows it, and the default stays.
    const qsizetype at = args.indexOf(u"--files"_s);
    if (at >= 0 && at + 1 < args.size())
        count = args.at(at + 1).toLongLong();

    QTemporaryDir dir;
    const QString emptyPath = dir.filePath(u"empty.sqlite"_s);
    {
        FolbyDatabase empty(emptyPath);
    } // a fresh schema for the shell to fill
    FolbyDatabase db(dir.filePath(u"bench.sqlite"_s));
    const qint64 root = *db.addRoot(u"/home/user/Documents"_s, u"local"_s, u"folder"_s).id;

    const QList<FileItem> fresh = makeFiles(root, int(count), 0);
    const QList<FileItem> changed = makeFiles(root, int(count), 1);

    Table table;
    // Each pass runs once and not as a median, because it changes the rows that the next pass
    // depends on. The CPU figure beside the wall time separates computing from waiting for the
    // disk.
    auto upsertAll = [&](const QList<FileItem> &items, const QString &what) {
        const double cpu = cpuMs();
        const double ms = timeMs([&] {
            for (qsizetype start = 0; start < items.size(); start += 500)
                db.upsert(items.mid(start, 500));
        });
        const double cpuUsed = cpuMs() - cpu;
        table.add(what + u" (rows/s; rows per CPU-second)"_s,
            perSecond(items.size(), ms) + u"; "_s + perSecond(items.size(), cpuUsed), u"–"_s,
            QString());
        return ms;
    };
    const double oursNew = upsertAll(fresh, u"upsert, new rows"_s);
    upsertAll(fresh, u"upsert, unchanged rows"_s);
    upsertAll(changed, u"upsert, changed rows"_s);

    // Stays at -1 when the shell is not installed or its script cannot be written.
    double toolNew = -1;
    if (haveCommand(u"sqlite3"_s)) {
        const QString copy = dir.filePath(u"shell.sqlite"_s);
        QFile::copy(emptyPath, copy);
        const QString script = dir.filePath(u"insert.sql"_s);
        QFile file(script);
        if (file.open(QIODevice::WriteOnly)) {
            // The roots row goes in ahead of the files that refer to it. The synchronous setting
            // belongs to a connection and is not stored in the database file, so the script has to
            // set it for the shell.
            file.write(u"INSERT INTO roots(path, volume_id, kind, added_at) VALUES "
                       "('/home/user/Documents', 'local', 'folder', '2024-03-05 12:00:00.000');\n"
                       "PRAGMA synchronous = NORMAL;\n"_s.toUtf8());
            file.write(insertScript(fresh));
            file.close();
            // A shell is needed for the input redirection. The two paths are passed as $0 and $1
            // and quoted, so they need no escaping inside the command.
            toolNew = commandMs({ u"sh"_s, u"-c"_s, u"sqlite3 \"$0\" < \"$1\""_s, copy, script });
        }
    }
    table.add(u"new rows, wall time"_s, fmtMs(oursNew), fmtMs(toolNew), u"sqlite3 shell"_s,
        ratio(oursNew, toolNew));

    QHash<QString, FileFingerprint> prints;
    const double printsMs = timeMs([&] { prints = db.fingerprints(root); });
    table.add(u"fingerprints of %1 rows"_s.arg(prints.size()), fmtMs(printsMs), u"–"_s, QString());

    QList<double> query;
    for (int i = 0; i < 10; ++i)
        query << timeMs([&] {
            db.files(
                u"category = ?"_s, { u"documents"_s }, EffectiveDate::sql() + u" DESC"_s, 2000);
        });
    table.add(u"files(where:) 2000 documents, newest first (median)"_s, fmtMs(median(query)),
        u"–"_s, QString());

    // "nvoic" lies inside "Invoice", the name of one generated file in five, so with the default
    // 100,000 rows the search has many candidates for its 200 places.
    QList<double> search;
    for (int i = 0; i < 10; ++i)
        search << timeMs([&] {
            db.files(u"id IN (SELECT rowid FROM files_fts WHERE files_fts MATCH ?)"_s,
                { u"\"nvoic\""_s }, u"size DESC"_s, 200);
        });
    table.add(
        u"name search \"nvoic\", 200 largest (median)"_s, fmtMs(median(search)), u"–"_s, QString());

    // The ids come from the fingerprints read above. Deleting is the last step because the queries
    // before it need the rows.
    QList<qint64> ids;
    for (auto it = prints.cbegin(); it != prints.cend(); ++it)
        ids.append(it->id);
    const double deleteMs = timeMs([&] { db.deleteFiles(ids); });
    table.add(u"deleteFiles(ids:) of every row (rows/s)"_s, perSecond(ids.size(), deleteMs), u"–"_s,
        QString());

    out() << "Index store with " << count << " generated file rows\n\n" << table.markdown() << "\n";
    out().flush();
    return 0;
}

} // namespace folby::bench
