/*
 * Fills the onboarding backdrop edge to edge with one WelcomeStep and hands it the continue
 * action, so the screen handles no click itself.
 */
#include "FolbyUI/Onboarding/WelcomeScreen.h"

#include "FolbyUI/Onboarding/WelcomeStep.h"

#include <QVBoxLayout>

namespace folby {

WelcomeScreen::WelcomeScreen(std::function<void()> next, QWidget *parent)
    : OnboardingBackdrop(parent)
{
    setObjectName(QStringLiteral("welcome"));
    setMinimumSize(860, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_step = new WelcomeStep(std::move(next));
    layout->addWidget(m_step);
}

} // namespace folby
