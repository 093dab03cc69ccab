#include "FolbyEngine/AutoNamer.h"

#include "FolbyCore/Clock.h"
#include "FolbyCore/FileItem.h"
#include "FolbyCore/Logging.h"
#include "FolbyCore/SensitiveDetector.h"
#include "FolbyCore/TitleGenerator.h"
#include "FolbyPlatform/TextExtractor.h"
#include "FolbyPlatform/ThreadPools.h"

#include <QDateTime>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace folby {

const QString &AutoNamer::instructions()
{
    static const QString text = QStringLiteral("You name files. Reply with the name only.");
    return text;
}

const QString &AutoNamer::promptPrefix()
{
    static const QString text = QStringLiteral(
        "Give a short file name (2 to 6 words, no date, no file extension, no quotes) "
        "describing this screenshot or document, based on its text:\n\n");
    return text;
}

std::optional<QString> AutoNamer::cleanReply(const QString &reply)
{
    const QStringList lines = TitleGenerator::splitLines(reply);
    QString first = lines.isEmpty() ? QString() : lines.constFirst();
    auto trimmable = [](QChar c) { return c == u'"' || c == u'\'' || c == u'.' || c.isSpace(); };
    qsizetype begin = 0;
    qsizetype end = first.size();
    while (begin < end && trimmable(first.at(begin)))
        ++begin;
    while (end > begin && trimmable(first.at(end - 1)))
        --end;
    first = first.mid(begin, end - begin);
    const QStringList words = first.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty() || words.size() > 7)
        return std::nullopt;
    return words.mid(0, 6).join(u' ');
}

std::optional<QString> AutoNamer::modelSuggestion(const QString &text,
    const std::shared_ptr<LanguageModel> &model, std::chrono::milliseconds limit)
{
    if (!model || !model->isAvailable())
        return std::nullopt;
    if (qEnvironmentVariableIsSet("FOLBY_NO_MODEL"))
        return std::nullopt;
    const QString prompt = promptPrefix() + TextExtractor::leftGraphemes(text, promptCharacters);

    // The model and a timer race; the first to finish decides, even without an answer.
    // The model is asked on the utility pool. A call still queued when the time is up
    // never starts (a busy pool gives no answer rather than a late one); one that
    // started is cancelled and waited for.
    struct Race
    {
        enum State { queued, running, abandoned };
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::optional<QString> answer;
        std::atomic<int> state = queued;
        std::atomic<bool> cancelled = false;
    };
    auto race = std::make_shared<Race>();
    ThreadPools::utility()->start([race, model, prompt] {
        int queued = Race::queued;
        if (!race->state.compare_exchange_strong(queued, Race::running))
            return; // the timer won before the call could start
        ThreadPools::lowerIfUtilityThread();
        std::optional<QString> answer;
        try {
            if (const auto reply = model->respond(instructions(), prompt, race->cancelled))
                answer = cleanReply(*reply);
        } catch (const std::exception &error) {
            // The name comes from the text alone; the model's failure is logged.
            qCWarning(lcEnricher) << "The language model could not suggest a name:" << error.what();
        } catch (...) {
            qCWarning(lcEnricher) << "The language model could not suggest a name";
        }
        std::lock_guard lock(race->mutex);
        race->answer = std::move(answer);
        race->finished = true;
        race->done.notify_all();
    });
    std::unique_lock lock(race->mutex);
    if (race->done.wait_for(lock, limit, [&] { return race->finished; }))
        return race->answer;
    int queued = Race::queued;
    if (race->state.compare_exchange_strong(queued, Race::abandoned))
        return std::nullopt;
    race->cancelled = true; // the timer won: the late answer is not used
    race->done.wait(lock, [&] { return race->finished; }); // the model call has ended
    return std::nullopt;
}

std::optional<QString> AutoNamer::suggestion(const FileItem &item, const QString &text,
    const std::shared_ptr<LanguageModel> &model, std::chrono::milliseconds limit)
{
    if (!TitleGenerator::isGeneric(item.name))
        return std::nullopt;
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime date = item.createdAt.value_or(item.modifiedAt.value_or(Clock::now()));
    // The model never reads what the detector finds sensitive, so no answer repeats it.
    const QString readable = SensitiveDetector::withoutSecrets(text);
    const auto answer = modelSuggestion(readable, model, limit);
    const QString source = answer ? *answer + u'\n' + readable : readable;
    return TitleGenerator::fileName(item.name, source, date, item.isScreenshot);
}

} // namespace folby
