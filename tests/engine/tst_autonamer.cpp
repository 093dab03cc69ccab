/*
 * Checks how AutoNamer names a file from its text, with or without the help of a language model. A
 * test sets up a fake model, calls suggestion or modelSuggestion, then reads the call count and
 * prompt the fake recorded. When the model is unavailable, busy, late or failing, the name has to
 * come from the text alone. The fake is called on a pool thread, so reading its plain strings
 * relies on the call having ended before AutoNamer returns.
 */
#include "FolbyCore/FileItem.h"
#include "FolbyEngine/AutoNamer.h"
#include "FolbyPlatform/ThreadPools.h"
#include "tests/support/FileFixture.h"

#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

using namespace folby;

namespace {

// A model whose reply, speed and failure the test chooses.
class FakeModel : public LanguageModel
{
public:
    bool available = true;
    // Left unset, the fake gives no answer, which is how a test makes the model fail without
    // throwing.
    std::optional<QString> reply;
    bool waitForCancel = false; // answers only once the caller has given up
    bool throws = false;
    // Atomic because respond runs on a pool thread while the test reads from its own. It goes up
    // before a throw or a wait, so it counts calls begun, not answers given.
    std::atomic<int> calls = 0;
    // Set just before a normal return; a call that throws leaves it as it was.
    std::atomic<bool> ended = false;
    QString lastPrompt;
    QString lastInstructions;

    bool isAvailable() const override { return available; }
    std::optional<QString> respond(const QString &instructions, const QString &prompt,
        const std::atomic<bool> &cancelled) override
    {
        ++calls;
        lastInstructions = instructions;
        lastPrompt = prompt;
        if (throws)
            throw std::runtime_error("the model is not loaded");
        if (waitForCancel) {
            // Only the caller's flag ends this loop. A caller that gave up without setting it
            // would leave the pool thread spinning.
            while (!cancelled.load())
                std::this_thread::yield();
        }
        ended = true;
        return reply;
    }
};

// The fixed creation date is the source of "Mar 2024" in the expected names. Noon UTC is still 1
// March in zones from UTC-12 to just short of UTC+12.
FileItem item(const QString &name, bool screenshot = false)
{
    FileItem f = test::makeFile(0, u"/home/u/Downloads/"_qs + name, 100, std::nullopt);
    f.isScreenshot = screenshot;
    f.createdAt = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    return f;
}

const QString reportText = u"Quarterly Revenue Report\nPrepared by Finance"_qs;

} // namespace

class TestAutoNamer : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test, so a variable set in the shell or left by a failed test can't switch
    // the model off.
    void init() { qunsetenv("FOLBY_NO_MODEL"); }

    void cleaning_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("cleaned"); // empty: no value
        // The period stands after the closing quote, so marks of both kinds have to come off the
        // same end.
        QTest::newRow("quotes and period")
            << u"\"Quarterly Revenue Summary\"."_qs << u"Quarterly Revenue Summary"_qs;
        QTest::newRow("apostrophes and blanks")
            << u"  'Tax return 2023' \t"_qs << u"Tax return 2023"_qs;
        QTest::newRow("first non-empty line")
            << u"\n\nInvoice from Acme\nmore"_qs << u"Invoice from Acme"_qs;
        QTest::newRow("runs of spaces") << u"Flight   to  Lisbon"_qs << u"Flight to Lisbon"_qs;
        // Six words are the limit: seven are cut to six, while eight give no value at all.
        QTest::newRow("seven words keep six")
            << u"one two three four five six seven"_qs << u"one two three four five six"_qs;
        QTest::newRow("eight words are dropped")
            << u"one two three four five six seven eight"_qs << QString();
        QTest::newRow("empty reply") << QString() << QString();
        QTest::newRow("only punctuation") << u"\"...\""_qs << QString();
        QTest::newRow("one word") << u"Receipt."_qs << u"Receipt"_qs;
    }

    // Compares with an empty optional, so a reply cleaned down to nothing must give no value and
    // not an empty string.
    void cleaning()
    {
        QFETCH(QString, reply);
        QFETCH(QString, cleaned);
        const auto result = AutoNamer::cleanReply(reply);
        if (cleaned.isEmpty())
            QCOMPARE(result, std::optional<QString>());
        else
            QCOMPARE(result, std::optional<QString>(cleaned));
    }

    // The call count tells apart rows that expect the same name: an unavailable model is asked 0
    // times, a failing one or one with an eight-word answer once.
    void namesFromAnswerOrText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("reply"); // empty: the model fails
        QTest::addColumn<int>("modelCalls");
        QTest::addColumn<QString>("expected"); // empty: no suggestion
        QTest::newRow("answer leads a document name")
            << u"Scan 12.pdf"_qs << reportText << true << u"Revenue report Q1"_qs << 1
            << u"Revenue report Q1 Mar 2024.pdf"_qs;
        QTest::newRow("no model: text alone")
            << u"Scan 12.pdf"_qs << reportText << false << u"Revenue report Q1"_qs << 0
            << u"Quarterly Revenue Report Mar 2024.pdf"_qs;
        QTest::newRow("failing model: text alone")
            << u"Scan 12.pdf"_qs << reportText << true << QString() << 1
            << u"Quarterly Revenue Report Mar 2024.pdf"_qs;
        QTest::newRow("eight-word answer: text alone")
            << u"Scan 12.pdf"_qs << reportText << true << u"a b c d e f g h"_qs << 1
            << u"Quarterly Revenue Report Mar 2024.pdf"_qs;
        QTest::newRow("meaningful name: model not asked")
            << u"Quarterly plan.pdf"_qs << reportText << true << u"Revenue"_qs << 0 << QString();
        QTest::newRow("empty text: model not asked")
            << u"Scan 12.pdf"_qs << QString() << true << u"Revenue"_qs << 0 << QString();
    }

    void namesFromAnswerOrText()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, available);
        QFETCH(QString, reply);
        QFETCH(int, modelCalls);
        QFETCH(QString, expected);
        auto model = std::make_shared<FakeModel>();
        model->available = available;
        if (!reply.isEmpty())
            model->reply = reply;
        const auto suggestion = AutoNamer::suggestion(item(name), text, model);
        QCOMPARE(suggestion.value_or(QString()), expected);
        QCOMPARE(model->calls.load(), modelCalls);
        // A model that wasn't asked has recorded nothing, so these checks would fail for it.
        if (modelCalls) {
            QCOMPARE(model->lastInstructions, u"You name files. Reply with the name only."_qs);
            QVERIFY(model->lastPrompt.startsWith(AutoNamer::promptPrefix()));
        }
    }

    // A screenshot of a password: the suggestion is drawn from the rest of its text, and
    // the model is never shown the secret, so its answer cannot carry it either.
    void secretReachesNeitherTheModelNorTheName()
    {
        const QString text = u"Wi-Fi\nPassword: TrOub4dor&3-horse"_qs;
        const FileItem shot = item(u"Screenshot from 2024-03-01 14-22-45.png"_qs, true);
        auto model = std::make_shared<FakeModel>();
        model->available = false;
        QCOMPARE(AutoNamer::suggestion(shot, text, model).value_or(QString()),
            u"Wi-Fi 2024-03-01.png"_qs);
        model->available = true;
        model->reply = u"Office network"_qs;
        // The answer isn't taken word for word: "Office network" and the "Wi-Fi" of the text give
        // "Office Wi-Fi", followed by the date.
        QCOMPARE(AutoNamer::suggestion(shot, text, model).value_or(QString()),
            u"Office Wi-Fi 2024-03-01.png"_qs);
        QCOMPARE(model->calls.load(), 1);
        // The harmless first line must still be sent; holding back the whole text would not do.
        QVERIFY(model->lastPrompt.startsWith(AutoNamer::promptPrefix() + u"Wi-Fi\n"_qs));
        QVERIFY(!model->lastPrompt.contains(u"TrOub4dor"_qs));
    }

    // A model that throws leaves the name to the text, and its failure is logged.
    void throwingModelIsLogged()
    {
        auto model = std::make_shared<FakeModel>();
        model->throws = true;
        // Has to be set before the call. Qt Test fails the test if no such warning arrives, so
        // this also proves that the failure is logged.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(
                u"language model could not suggest a name: the model is not loaded"_qs));
        const auto suggestion = AutoNamer::suggestion(item(u"Scan 12.pdf"_qs), reportText, model);
        QCOMPARE(suggestion.value_or(QString()), u"Quarterly Revenue Report Mar 2024.pdf"_qs);
        QCOMPARE(model->calls.load(), 1);
    }

    void switchedOffByEnvironmentEvenWhenEmpty()
    {
        qputenv("FOLBY_NO_MODEL", "");
        auto model = std::make_shared<FakeModel>();
        model->reply = u"Revenue report Q1"_qs;
        QCOMPARE(AutoNamer::modelSuggestion(reportText, model), std::optional<QString>());
        QCOMPARE(model->calls.load(), 0);
        qunsetenv("FOLBY_NO_MODEL");
        // The same model answers once the variable is gone, so the switch is read at each call and
        // not remembered.
        QCOMPARE(AutoNamer::modelSuggestion(reportText, model),
            std::optional<QString>(u"Revenue report Q1"_qs));
    }

    // The fake answers only once cancelled, so its reply can't arrive within the 30 ms.
    // modelSuggestion has to give up, set the flag and wait for the call to end before it returns.
    void lateAnswerIsIgnoredAndAwaited()
    {
        auto model = std::make_shared<FakeModel>();
        model->reply = u"Too late"_qs;
        model->waitForCancel = true;
        const auto answer
            = AutoNamer::modelSuggestion(reportText, model, std::chrono::milliseconds(30));
        QCOMPARE(answer, std::optional<QString>());
        // No call is left running: one that started has ended (one still queued when
        // the time was up never starts).
        QCOMPARE(model->ended.load() ? 1 : 0, model->calls.load());
        const auto name = AutoNamer::suggestion(
            item(u"Scan 12.pdf"_qs), reportText, model, std::chrono::milliseconds(30));
        QCOMPARE(name, std::optional<QString>(u"Quarterly Revenue Report Mar 2024.pdf"_qs));
    }

    // The model is asked on the utility pool: when every thread of it is busy past the
    // time limit, the name comes from the text and the queued call never runs.
    void busyPoolGivesNoAnswerAndNoLateCall()
    {
        auto model = std::make_shared<FakeModel>();
        model->reply = u"Too late"_qs;
        QSemaphore release;
        QSemaphore started;
        for (int i = 0; i < ThreadPools::utilityThreads(); ++i) {
            ThreadPools::utility()->start([&] {
                started.release();
                release.acquire();
            });
        }
        // Waits until the blocking tasks are all running, as a free thread could still take the
        // model call. The pool must be able to run utilityThreads() tasks at once, or this never
        // returns.
        started.acquire(ThreadPools::utilityThreads());
        const auto name = AutoNamer::suggestion(
            item(u"Scan 12.pdf"_qs), reportText, model, std::chrono::milliseconds(30));
        // Comes before the comparison, which leaves the test when it fails and would then keep the
        // pool blocked.
        release.release(ThreadPools::utilityThreads());
        QCOMPARE(name, std::optional<QString>(u"Quarterly Revenue Report Mar 2024.pdf"_qs));
        // With the threads free again, a call still queued would run now. Only after this wait
        // does a count of 0 show that it was withdrawn.
        ThreadPools::utility()->waitForDone();
        QCOMPARE(model->calls.load(), 0);
    }

    void promptCarriesTheFirst1500Characters()
    {
        auto model = std::make_shared<FakeModel>();
        model->reply = u"Long text"_qs;
        QString text;
        for (int i = 0; i < 2500; ++i)
            text += u"é"_qs; // composed: one character, one unit
        text += QString(2500, u'x');
        AutoNamer::modelSuggestion(text, model);
        // The cut falls among the é. Each takes two bytes in UTF-8, so a limit counted in bytes
        // would keep only 750 of them.
        QCOMPARE(model->lastPrompt, AutoNamer::promptPrefix() + text.left(1500));
        // Fixes the length of the wording, so a change to the prefix usually needs a new number
        // here.
        QCOMPARE(AutoNamer::promptPrefix().size(), 137);
        QVERIFY(AutoNamer::promptPrefix().endsWith(u"\n\n"_qs));
    }

    // The second check passes no model and still gets a name from the text.
    void systemModelIsUnavailable()
    {
        QVERIFY(!LanguageModel::system()->isAvailable());
        QCOMPARE(AutoNamer::suggestion(item(u"Scan 12.pdf"_qs), reportText),
            std::optional<QString>(u"Quarterly Revenue Report Mar 2024.pdf"_qs));
    }
};

QTEST_GUILESS_MAIN(TestAutoNamer)
#include "tst_autonamer.moc"
