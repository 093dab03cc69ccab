/*
 * Turns the typed text into a command plan and decides whether that plan may run. Each change of
 * text is parsed at once; a text that parses starts a single-shot timer, whose timeout hands the
 * planning to the library's read, and the result is stored and announced with planChanged.
 * m_generation ties these steps together: it grows with every change of text, and a result that
 * carries an older number is dropped. What the sheet shows is worked out from the stored text,
 * plan and error on request, so there is no separate mode to keep in step.
 */
#include "FolbyUI/Palette/CommandPaletteController.h"

#include "FolbyCore/Logging.h"
#include "FolbyEngine/CommandPlanner.h"
#include "FolbyEngine/Engine.h"
#include "FolbyEngine/Library.h"
#include "FolbyUI/Kit/FutureResult.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Model/ReadInto.h"

#include <QPointer>
#include <QTimer>

namespace folby {

namespace {

bool isBlank(const QString &text)
{
    // An empty text never enters the loop and so counts as blank; a line break does not.
    for (QChar c : text) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

} // namespace

CommandPaletteController::CommandPaletteController(AppModel &model, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_delay(new QTimer(this))
{
    m_delay->setSingleShot(true);
    m_delay->setInterval(120);
    connect(m_delay, &QTimer::timeout, this, &CommandPaletteController::startPlanning);
}

QList<CommandPaletteController::Example> CommandPaletteController::examples()
{
    static const QStringList texts = {
        QStringLiteral("Move PDFs from last month to Taxes 2026"),
        QStringLiteral("Zip all screenshots from yesterday"),
        QStringLiteral("Trash dmg older than 30 days"),
        QStringLiteral("Rename screenshots from this week"),
        QStringLiteral("Show zip files downloaded"),
    };
    QList<Example> out;
    for (const QString &text : texts) {
        const std::optional<DoCommand> command = DoCommand::parse(text);
        // An example that does not parse is still listed, with the wand as its symbol.
        out.append({ text, command ? command->verb.symbol() : QStringLiteral("wand.and.stars") });
    }
    return out;
}

void CommandPaletteController::setDelay(int ms) { m_delay->setInterval(ms); }

void CommandPaletteController::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged();
    textDidChange();
}

CommandPaletteController::Body CommandPaletteController::body() const
{
    // Blankness is tested first, so an emptied field shows the examples whatever plan or error is
    // stored.
    if (isBlank(m_text))
        return Body::examples;
    if (m_error)
        return Body::error;
    return m_plan ? Body::preview : Body::hint;
}

void CommandPaletteController::textDidChange()
{
    // Any planning still under way is for an older text: it never publishes.
    ++m_generation;
    // Stopped before parsing: a text that is no command returns below, and the earlier text's
    // timer must not fire after it.
    m_delay->stop();
    m_pending = DoCommand::parse(m_text);
    if (!m_pending) {
        // Signals only when something was on show, so typing on through text that is no command
        // emits nothing more.
        if (m_plan || m_total || m_error) {
            m_plan.reset();
            m_total.reset();
            m_error.reset();
            emit planChanged();
        }
        return;
    }
    // The preview of the earlier text stays until the new plan replaces it.
    m_delay->start();
}

void CommandPaletteController::startPlanning()
{
    if (!m_pending)
        return;
    const quint64 generation = m_generation;
    const CommandPlanner planner = m_model.engine().planner();
    const DoCommand command = *m_pending;
    Library &library = m_model.engine().library();
    // The limit is copied with the command, so the tests on the result use the number the plan was
    // made with, even if setPlanLimit() is called meanwhile.
    const qint64 limit = m_limit;
    // A plan that cannot be made is said so, and no other plan (the previous text's, or
    // one of no files) stands in for it.
    const QFuture<CommandPlan> planned = library.read<CommandPlan>(
        [planner, command, limit](const FolbyDatabase &) { return planner.plan(command, limit); });
    whenFinished(
        this, planned, [this, generation, limit, &library](const QFuture<CommandPlan> &done) {
            if (generation != m_generation)
                return;
            if (done.isCanceled() || done.resultCount() == 0) {
                rethrowInto(done, [this](const std::exception &error) {
                    qCWarning(lcUi) << "Couldn't plan the command:" << error.what();
                    m_plan.reset();
                    m_total.reset();
                    m_error = QString::fromUtf8(error.what());
                    emit planChanged();
                });
                return;
            }
            const CommandPlan plan = done.result();
            m_plan = plan;
            m_total.reset();
            m_error.reset();
            emit planChanged();
            // With a limit of 2,000, a plan of 1,999 files is known to be whole. One of exactly
            // 2,000 may be whole or cut, and only the count can tell. The plan is already
            // published, so the preview does not wait for it.
            if (plan.files.size() < limit)
                return;
            // Cut at the limit: count what the query finds, so the preview says so.
            readInto(library.searchCount(plan.spec), this, "counting a plan's files",
                [this, generation, limit](const FileTotals &totals) {
                    // The text may have changed during the count too. A count of 2,000 leaves the
                    // total unset; 2,001 sets it.
                    if (generation != m_generation || totals.count <= limit)
                        return;
                    m_total = totals.count;
                    emit planChanged();
                });
        });
}

bool CommandPaletteController::canRun() const
{
    if (!m_plan)
        return false;
    // The preview must be of the text as it stands now.
    const std::optional<DoCommand> current = DoCommand::parse(m_text);
    // Commands are compared, not texts, so an edit that parses to an equal command keeps the plan
    // runnable.
    if (!current || *current != m_plan->command)
        return false;
    // Showing may run with no files; the other verbs need at least one.
    return m_plan->command.verb == DoCommand::Verb::show || !m_plan->files.isEmpty();
}

bool CommandPaletteController::run()
{
    if (!canRun())
        return false;
    // A copy, because m_plan can be reset or replaced before the deferred call runs.
    const CommandPlan plan = *m_plan;
    QPointer<AppModel> model(&m_model);
    // The zero timer fires only once control is back in the event loop, so closeRequested goes out
    // before the plan executes.
    QTimer::singleShot(0, &m_model, [model, plan] {
        if (model)
            model->execute(plan);
    });
    emit closeRequested();
    return true;
}

} // namespace folby
