/*
 * Hosts one step widget at a time and moves forward through them with a slide. Each step receives
 * a callback that leads to next(), start(), done() or finish(); the first three go through
 * advance(), which swaps the widgets. During a slide two steps exist, m_leaving and m_current, and
 * place() positions both from m_progress. That value is 1 whenever nothing is moving.
 */
#include "FolbyUI/Onboarding/OnboardingView.h"

#include "FolbyCore/Logging.h"
#include "FolbyCore/Settings.h"
#include "FolbyUI/Kit/Motion.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Onboarding/OnboardingStart.h"
#include "FolbyUI/Onboarding/ProgressDots.h"
#include "FolbyUI/Onboarding/RevealStep.h"
#include "FolbyUI/Onboarding/ScanStep.h"
#include "FolbyUI/Onboarding/ScopeStep.h"
#include "FolbyUI/Onboarding/WelcomeStep.h"

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace folby {

OnboardingView::OnboardingView(AppModel &model, QWidget *parent)
    : OnboardingBackdrop(parent)
    , m_model(model)
    , m_start(new OnboardingStart(model, this))
    , m_step(model.settings().boolValue(welcomeSeenKey, false) ? 1 : 0)
    , m_slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("onboarding"));
    setMinimumSize(860, 600);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 26);
    column->setSpacing(0);
    m_host = new QWidget;
    m_host->setObjectName(QStringLiteral("onboarding.steps"));
    column->addWidget(m_host, 1);
    m_dots = new ProgressDots(4, m_step);
    column->addWidget(m_dots, 0, Qt::AlignHCenter);

    // Entering moves in from 30 to the right while fading in; leaving moves 30 to the
    // left while fading out.
    m_slide->setDuration(280);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        place();
    });
    // The end of a slide drops the old step and removes the opacity effect, so the settled step is
    // painted directly again.
    connect(m_slide, &QVariantAnimation::finished, this, [this] {
        if (m_leaving)
            m_leaving->deleteLater();
        m_leaving = nullptr;
        if (m_current)
            m_current->setGraphicsEffect(nullptr);
        m_progress = 1.0;
        place();
    });

    m_current = makeStep(m_step);
    m_current->show();
    place();
}

QWidget *OnboardingView::makeStep(int step)
{
    // The steps call back through a guarded pointer: a late call after the flow is
    // gone does nothing.
    QPointer<OnboardingView> self(this);
    QWidget *widget = nullptr;
    switch (step) {
    case 0:
        widget = new WelcomeStep([self] {
            if (self)
                self->next();
        });
        break;
    case 1:
        widget = new ScopeStep([self](const QStringList &folders) {
            if (self)
                self->start(folders);
        });
        break;
    case 2:
        widget = new ScanStep(m_model, [self] {
            if (self)
                self->done();
        });
        break;
    default:
        widget = new RevealStep(m_model, [self] {
            if (self)
                self->finish();
        });
        break;
    }
    // The host owns the step. Giving a widget a parent leaves it hidden, so the caller has to show
    // it.
    widget->setParent(m_host);
    return widget;
}

// Puts both steps where m_progress says. At 0.4 the entering step is 18 to the right at opacity
// 0.4, and the leaving one 12 to the left at 0.6. Outside a slide there is no effect to adjust and
// the current step fills the host exactly.
void OnboardingView::place()
{
    const QRect area = m_host->rect();
    const int enter = qRound(30 * (1 - m_progress));
    const int leave = qRound(-30 * m_progress);
    if (m_current) {
        m_current->setGeometry(area.translated(enter, 0));
        if (auto *e = qobject_cast<QGraphicsOpacityEffect *>(m_current->graphicsEffect()))
            e->setOpacity(m_progress);
    }
    if (m_leaving) {
        m_leaving->setGeometry(area.translated(leave, 0));
        if (auto *e = qobject_cast<QGraphicsOpacityEffect *>(m_leaving->graphicsEffect()))
            e->setOpacity(1 - m_progress);
    }
}

void OnboardingView::resizeEvent(QResizeEvent *event)
{
    OnboardingBackdrop::resizeEvent(event);
    place();
}

// Moves one step forward, and does nothing on the last one. It does not check who asked, so each
// call counts as one step.
void OnboardingView::advance()
{
    if (m_step >= 3)
        return;
    ++m_step;
    // Stopping midway does not emit finished(), so a step still leaving from an earlier slide is
    // discarded here.
    m_slide->stop();
    if (m_leaving)
        m_leaving->deleteLater();
    m_leaving = m_current;
    m_current = makeStep(m_step);
    m_dots->setCurrent(m_step);
    // Without motion the swap is immediate. The old step is still deleted later rather than at
    // once, since this may be running inside its own callback.
    if (reduceMotion() || !isVisible()) {
        if (m_leaving)
            m_leaving->deleteLater();
        m_leaving = nullptr;
        m_progress = 1.0;
        m_current->show();
        place();
        return;
    }
    if (m_leaving) {
        // Disabled so that input during the slide cannot trigger the old step a second time.
        m_leaving->setEnabled(false);
        m_leaving->setGraphicsEffect(new QGraphicsOpacityEffect(m_leaving));
    }
    m_current->setGraphicsEffect(new QGraphicsOpacityEffect(m_current));
    m_progress = 0.0;
    m_current->show();
    m_current->raise();
    // Placed at progress 0 before the animation starts, so the new step is not shown at its final
    // position first.
    place();
    m_slide->start();
}

void OnboardingView::next()
{
    // A failed write is only logged and the flow goes on; with nothing stored, the next launch
    // opens on the welcome again.
    if (!m_model.settings().setValue(welcomeSeenKey, true))
        qCWarning(lcUi) << "first run: could not store that the welcome was seen";
    advance();
}

void OnboardingView::start(const QStringList &folders)
{
    // Without this check a repeated call would start no second scan but would still advance past
    // the scan step.
    if (m_start->started())
        return;
    // The scan step shows at once, before any root is recorded.
    m_start->run(folders);
    advance();
}

void OnboardingView::done() { advance(); }

void OnboardingView::finish()
{
    m_model.setOnboardingNeeded(false);
    m_model.reloadLists();
}

} // namespace folby
