#pragma once

#include "FolbyEngine/CommandPlan.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QTimer;

namespace folby {

class AppModel;

// The rules of the command palette, without painting: the typed text is parsed as a
// "do" command after every change; 0.12 s later the command is planned away from the
// GUI thread (at most 2,000 files); only the newest request publishes its plan. Run
// acts only on a plan made from the text as it stands now, never on the preview of an
// earlier text while a newer plan is still being made.
class CommandPaletteController : public QObject
{
    Q_OBJECT
public:
    enum class Body { examples, hint, preview, error };

    struct Example
    {
        QString text;
        QString symbol;
    };

    static constexpr qint64 planLimit = 2000;

    explicit CommandPaletteController(AppModel &model, QObject *parent = nullptr);

    // The five example commands, each with the symbol of the verb it parses to.
    static QList<Example> examples();

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    const std::optional<CommandPlan> &plan() const { return m_plan; }
    // The files the query finds when the plan was cut at its limit.
    std::optional<qint64> total() const { return m_total; }
    // Why the newest command could not be planned (the index could not be read); no
    // plan stands meanwhile.
    const std::optional<QString> &error() const { return m_error; }
    Body body() const;
    // Whether run() would act now.
    bool canRun() const;
    // Runs the plan on show when it is current and has something to do; true when it
    // ran (the palette then closes).
    bool run();

    // The pause before planning and the most files a plan reads (smaller in tests).
    void setDelay(int ms);
    void setPlanLimit(qint64 limit) { m_limit = limit; }

signals:
    void textChanged();
    void planChanged();
    void closeRequested();

private:
    void textDidChange();
    void startPlanning();

    AppModel &m_model;
    QString m_text;
    std::optional<DoCommand> m_pending;
    std::optional<CommandPlan> m_plan;
    std::optional<qint64> m_total;
    std::optional<QString> m_error;
    quint64 m_generation = 0;
    qint64 m_limit = planLimit;
    QTimer *m_delay;
};

} // namespace folby
