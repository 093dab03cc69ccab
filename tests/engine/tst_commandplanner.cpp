/*
 * Checks how a typed command becomes a plan: which files it takes, and where a zip or a move would
 * put them. One index and one folder tree are set up in initTestCase() and then only read, so the
 * tests do not depend on their order. Some folders exist just as paths in the index and others
 * just on disk, which shows from where a destination was resolved. The last test breaks an index
 * of its own, to show that a failed read reaches the caller as an exception.
 */
#include "FolbyCore/Error.h"
#include "FolbyEngine/CommandPlanner.h"
#include "FolbyStore/FolbyDatabase.h"
#include "tests/support/TempDatabase.h"
#include "tests/support/TempTree.h"

#include <QtTest>

using namespace folby;
using namespace Qt::StringLiterals;

// Lets a DoCommand be a column of test data; the macro has to stand outside any namespace, with
// the full type name.
Q_DECLARE_METATYPE(folby::DoCommand)

class CommandPlannerTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests; a record added later by one test would alter the counts the
    // others expect.
    void initTestCase();

    void emptyQueryRunsNothing();
    void zipDestination_data();
    void zipDestination();
    void archiveName_data();
    void archiveName();
    void moveDestination_data();
    void moveDestination();
    void otherVerbsHaveNoDestination_data();
    void otherVerbsHaveNoDestination();
    void failingReadIsTheFailure_data();
    void failingReadIsTheFailure();

private:
    // The planner and its search engine must read the same database, and the engine resolves
    // folder words against the same home.
    CommandPlanner planner() const { return CommandPlanner(*m_db, SearchEngine(*m_db, m_home)); }
    void index(const QString &relative, qint64 size = 10, bool screenshot = false);

    test::TempTree m_tree;
    // Root of the tree without a closing slash; the tests add the separator themselves.
    QString m_home;
    test::TempDatabase m_db;
    qint64 m_root = 0;
};

// Adds a record only; no file is written, so a folder named here does not exist on disk.
void CommandPlannerTest::index(const QString &relative, qint64 size, bool screenshot)
{
    // One date for every record, so no test can pass by a difference in age.
    const QDateTime modified(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    m_db->upsert({ FileItem(std::nullopt, m_root, u"local"_s, m_home + u'/' + relative, 1, size,
        std::nullopt, modified, std::nullopt, std::nullopt, false, screenshot, false, 0) });
}

void CommandPlannerTest::initTestCase()
{
    QVERIFY(m_tree.isValid());
    m_home = m_tree.root();
    m_db = test::temporaryDatabase();
    m_root = *m_db->addRoot(m_home, u"local"_s, u"folder"_s).id;

    // Two screenshots of 300 bytes together in one folder and a third elsewhere: this decides
    // between a zip beside the files and one on the Desktop.
    index(u"Desktop/Screenshot 1.png"_s, 100, true);
    index(u"Desktop/Screenshot 2.png"_s, 200, true);
    index(u"Downloads/Screenshot 3.png"_s, 300, true);
    // The two PDFs, 3000 bytes together, lie in folders both named Taxes, so a move there has to
    // choose between them.
    index(u"Documents/Taxes/return.pdf"_s, 1000);
    index(u"Documents/Old/Taxes/2019.pdf"_s, 2000);
    // Bait for the wildcard rows: a pattern "2024_taxes" or "2024%" would match this folder's
    // name.
    index(u"Documents/2024-taxes/sheet.xlsx"_s, 50);

    // These folders exist on disk but not in the index, the reverse of the Taxes folders.
    m_tree.mkdir(u"Desktop/Receipts"_s);
    m_tree.mkdir(u"Pictures/Receipts"_s);
    m_tree.mkdir(u"Existing"_s);
    m_tree.write(u"plain-file"_s, "x");
}

// "trash all" parses as a command but names no criterion. The plan must then be empty: taking
// every file would make a vague command a destructive one.
void CommandPlannerTest::emptyQueryRunsNothing()
{
    const auto command = DoCommand::parse(u"trash all"_s);
    QVERIFY(command);
    const CommandPlan plan = planner().plan(*command, 2000);
    QVERIFY(plan.spec.isEmpty());
    QVERIFY(plan.files.isEmpty());
    QCOMPARE(plan.bytes(), 0);
    QVERIFY(!plan.destination);
}

void CommandPlannerTest::zipDestination_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("destination"); // below the home folder
    QTest::addColumn<int>("files");
    QTest::addColumn<qint64>("bytes");

    // 100 + 200 bytes; both files lie on the Desktop.
    QTest::newRow("one folder: next to the files")
        << u"screenshots on desktop"_s << u"Desktop/Screenshots on desktop.zip"_s << 2
        << qint64(300);
    QTest::newRow("one folder deeper down")
        << u"return"_s << u"Documents/Taxes/Return.zip"_s << 1 << qint64(1000);
    // The three files lie in Desktop and Downloads, so no single folder is theirs.
    QTest::newRow("two folders: the Desktop")
        << u"screenshots"_s << u"Desktop/Screenshots.zip"_s << 3 << qint64(600);
    // Nothing matches, and the plan still names a destination.
    QTest::newRow("no files: the Desktop")
        << u"videos"_s << u"Desktop/Videos.zip"_s << 0 << qint64(0);
}

void CommandPlannerTest::zipDestination()
{
    QFETCH(QString, query);
    QFETCH(QString, destination);
    QFETCH(int, files);
    QFETCH(qint64, bytes);

    const CommandPlan plan = planner().plan(DoCommand(DoCommand::Verb::zip, query), 2000);
    QCOMPARE(plan.files.size(), files);
    QCOMPARE(plan.bytes(), bytes);
    // A missing destination becomes an empty string, so the row fails in the comparison and not by
    // reading an empty optional.
    QCOMPARE(plan.destination.value_or(QString()), m_home + u'/' + destination);
    QVERIFY(!plan.destinationExists);
}

// The name is made from the query; rows with an empty name expect no archive name at all.
void CommandPlannerTest::archiveName_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("name"); // empty: refused

    QTest::newRow("first character upper-cased")
        << u"screenshots on desktop"_s << u"Screenshots on desktop.zip"_s;
    QTest::newRow("others unchanged") << u"ünïcode PDFs"_s << u"Ünïcode PDFs.zip"_s;
    // Both slashes and the NUL become hyphens, so the query stays one file name inside its folder.
    // The literal keeps its whole length in spite of the NUL.
    QTest::newRow("slash and NUL cannot leave the folder")
        << u"../../etc/x\u0000y"_s << u"..-..-etc-x-y.zip"_s;
    QTest::newRow("dot") << u"."_s << QString();
    QTest::newRow("dot dot") << u".."_s << QString();
    QTest::newRow("empty") << QString() << QString();
    // 59 letters and one accented letter make exactly sixty; "bcd" after them must be cut off.
    const QString sixty = u"a"_s.repeated(59) + u"é"_s;
    QTest::newRow("cut to sixty characters")
        << sixty + u"bcd"_s << u"A"_s + sixty.mid(1) + u".zip"_s;
    // One such emoji is two code points and four UTF-16 units. Sixty of them must remain, which is
    // 240 units, so neither units nor code points are what is counted.
    QTest::newRow("characters, not code units")
        << u"👍🏽"_s.repeated(61) << u"👍🏽"_s.repeated(60) + u".zip"_s;
}

void CommandPlannerTest::archiveName()
{
    QFETCH(QString, query);
    QFETCH(QString, name);
    QCOMPARE(CommandPlanner::archiveName(query).value_or(QString()), name);
}

void CommandPlannerTest::moveDestination_data()
{
    QTest::addColumn<QString>("target"); // "@" stands for the home folder
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("exists");

    QTest::newRow("tilde, missing") << u"~/Archive"_s << u"@/Archive"_s << false;
    QTest::newRow("tilde, there") << u"~/Existing"_s << u"@/Existing"_s << true;
    QTest::newRow("absolute directory") << u"@/Existing/"_s << u"@/Existing"_s << true;
    // The path is there but is not a directory, so it does not count as an existing destination.
    QTest::newRow("absolute plain file") << u"@/plain-file"_s << u"@/plain-file"_s << false;
    // Documents/Taxes wins over Documents/Old/Taxes. It counts as existing though it was never
    // made on disk: the index alone vouches for it.
    QTest::newRow("indexed folder: shortest path, trusted")
        << u"Taxes"_s << u"@/Documents/Taxes"_s << true;
    QTest::newRow("indexed folder, any ASCII case") << u"taxes"_s << u"@/Documents/Taxes"_s << true;
    // In an SQL LIKE pattern the underscore would match the hyphen of "2024-taxes"; the name has
    // to be taken literally and becomes a new folder.
    QTest::newRow("an underscore is no wildcard")
        << u"2024_taxes"_s << u"@/Documents/2024_taxes"_s << false;
    QTest::newRow("a percent sign is no wildcard") << u"2024%"_s << u"@/Documents/2024%"_s << false;
    // Both folders are on disk and neither is in the index, so the order of the home folders
    // decides.
    QTest::newRow("home folders in order: Desktop before Pictures")
        << u"Receipts"_s << u"@/Desktop/Receipts"_s << true;
    QTest::newRow("unknown: a new folder in Documents")
        << u"Clients/Acme"_s << u"@/Documents/Clients/Acme"_s << false;
    QTest::newRow("a standard folder first: below it")
        << u"Pictures/Screens"_s << u"@/Pictures/Screens"_s << false;
    // The result carries the standard folder's own spelling, "Pictures", and not the one typed.
    QTest::newRow("a standard folder in any case, there")
        << u"pictures/Receipts"_s << u"@/Pictures/Receipts"_s << true;
    QTest::newRow("Documents first: below it, not below Documents again")
        << u"Documents/Clients/Acme"_s << u"@/Documents/Clients/Acme"_s << false;
    // Receipts exists on the Desktop, but it is not a standard folder, so a path that begins with
    // it goes below Documents.
    QTest::newRow("a plain standard name keeps the folder rule")
        << u"Receipts/2024"_s << u"@/Documents/Receipts/2024"_s << false;
}

void CommandPlannerTest::moveDestination()
{
    QFETCH(QString, target);
    QFETCH(QString, destination);
    QFETCH(bool, exists);
    // The home path differs from run to run, so the rows carry "@" and it is replaced here.
    target.replace(u'@', m_home);
    destination.replace(u'@', m_home);

    const CommandPlanner::Destination resolved = planner().resolveDestination(target);
    QCOMPARE(resolved.path, destination);
    QCOMPARE(resolved.exists, exists);

    // The same target goes through a whole plan, which must agree with the resolution on its own.
    const CommandPlan plan
        = planner().plan(DoCommand(DoCommand::Verb::move, u"pdfs"_s, target), 2000);
    QCOMPARE(plan.destination.value_or(QString()), destination);
    QCOMPARE(plan.destinationExists, exists);
    QCOMPARE(plan.files.size(), 2);
    QCOMPARE(plan.bytes(), 3000);
}

void CommandPlannerTest::otherVerbsHaveNoDestination_data()
{
    QTest::addColumn<DoCommand>("command");
    QTest::newRow("trash") << DoCommand(DoCommand::Verb::trash, u"pdfs"_s);
    QTest::newRow("rename") << DoCommand(DoCommand::Verb::rename, u"pdfs"_s);
    // Even with a target given, this verb gets no destination.
    QTest::newRow("show") << DoCommand(DoCommand::Verb::show, u"pdfs"_s, u"Taxes"_s);
    QTest::newRow("move without a target") << DoCommand(DoCommand::Verb::move, u"pdfs"_s);
}

void CommandPlannerTest::otherVerbsHaveNoDestination()
{
    QFETCH(DoCommand, command);
    // Two PDFs match; a limit of 1 must leave one.
    const CommandPlan plan = planner().plan(command, 1);
    QCOMPARE(plan.files.size(), 1); // the limit holds
    QVERIFY(!plan.destination);
    QVERIFY(!plan.destinationExists);
}

void CommandPlannerTest::failingReadIsTheFailure_data()
{
    QTest::addColumn<QString>("breaking"); // the statement that breaks the index
    QTest::addColumn<QString>("command");
    QTest::newRow("zip: the files can't be read") << u"DROP TABLE files_fts"_s << u"zip taxes"_s;
    QTest::newRow("move: the indexed folder can't be looked up")
        << u"ALTER TABLE files RENAME TO files_elsewhere"_s << u"move pdfs to Taxes"_s;
}

// A database error while planning is the plan's failure: never a plan of no files, nor a
// new folder in place of the indexed one.
void CommandPlannerTest::failingReadIsTheFailure()
{
    QFETCH(QString, breaking);
    QFETCH(QString, command);
    // A database of its own, since breaking the shared one would fail the tests that follow.
    const auto broken = test::temporaryDatabase();
    // Breaks the index before the planner exists; parsing the command does not touch the database,
    // so the error has to come from plan().
    broken->writer().write([&](SqlConnection &db) { db.execute(breaking); });
    const CommandPlanner planner(*broken, SearchEngine(*broken, m_home));
    const std::optional<DoCommand> parsed = DoCommand::parse(command);
    QVERIFY(parsed);
    QVERIFY_THROWS_EXCEPTION(Error, planner.plan(*parsed, 10));
}

QTEST_GUILESS_MAIN(CommandPlannerTest)
#include "tst_commandplanner.moc"
