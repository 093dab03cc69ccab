/*
 * Follows the model's first crawl and decides when the flow moves on. Model signals lead to sync,
 * which turns the model's state into a Look and applies it to the ring, title and button.
 * indexingChanged also watches for the crawl's end and starts the clean-up scan and the delayed
 * move.
 */
#include "FolbyUI/Onboarding/ScanStep.h"

#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Onboarding/BigButton.h"
#include "FolbyUI/Onboarding/ScanRing.h"
#include "FolbyUI/Onboarding/StepTitle.h"

#include <QTimer>
#include <QVBoxLayout>

namespace folby {

// Depends on its arguments alone. Not indexing with 0 found reads "Getting ready…" if no crawl was
// seen, but "All found" without a button if one was. With 12 found the button shows in either
// case.
ScanStep::Look ScanStep::lookFor(bool isIndexing, int found, bool sawIndexing)
{
    if (isIndexing)
        return { QStringLiteral("Getting to know your computer"), true, false, false };
    if (!sawIndexing && found == 0)
        return { QStringLiteral("Getting ready\u2026"), false, false, false };
    const bool shown = found > 0;
    return { QStringLiteral("All found"), false, shown, shown };
}

ScanStep::ScanStep(AppModel &model, std::function<void()> done, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_done(std::move(done))
    , m_lastIndexing(model.isIndexing())
{
    setObjectName(QStringLiteral("scanStep"));
    QPointer<AppModel> weak(&model);
    // The weak pointer makes the default scan do nothing once the model is gone.
    m_scanCleanup = [weak] {
        if (weak)
            weak->scanCleanup();
    };
    m_sawIndexing = model.isIndexing();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(30);
    column->addStretch(1);
    m_ring = new ScanRing;
    column->addWidget(m_ring, 0, Qt::AlignHCenter);
    m_title = new StepTitle({},
        QStringLiteral("Folby reads names, sizes and dates. Nothing leaves "
                       "this computer."));
    column->addWidget(m_title);
    m_button = new BigButton(QStringLiteral("See What Folby Found"));
    m_button->setObjectName(QStringLiteral("scan.continue"));
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_done)
            m_done();
    });
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(&model, &AppModel::isIndexingChanged, this, &ScanStep::indexingChanged);
    connect(&model, &AppModel::indexedFoundChanged, this, &ScanStep::sync);
    sync();
}

void ScanStep::indexingChanged()
{
    const bool now = m_model.isIndexing();
    if (now == m_lastIndexing)
        return;
    m_lastIndexing = now;
    if (now)
        m_sawIndexing = true;
    sync();
    // The finishing rule: once, on the first end of a crawl seen here.
    if (now || m_finished)
        return;
    // Set before the callbacks run, so a further change they cause cannot start a second finish.
    m_finished = true;
    if (m_scanCleanup)
        m_scanCleanup();
    // Not tied to this step: the flow moves on even when the step has gone meanwhile.
    const std::function<void()> done = m_done;
    // The model is the timer's context: destroying it cancels the call, destroying the step does
    // not, hence the copied callback.
    QTimer::singleShot(m_delayMs, &m_model, [done] {
        if (done)
            done();
    });
}

void ScanStep::sync()
{
    const Look look = lookFor(m_model.isIndexing(), m_model.indexedFound(), m_sawIndexing);
    m_title->setTitle(look.title);
    m_ring->setCount(m_model.indexedFound());
    m_ring->setTurning(look.turning);
    m_button->setConcealed(!look.buttonShown);
    m_button->setEnabled(look.buttonEnabled);
}

} // namespace folby
