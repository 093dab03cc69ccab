#pragma once

#include "FolbyUI/Onboarding/OnboardingBackdrop.h"

#include <functional>

namespace folby {

class WelcomeStep;

// The welcome page on the first run's backdrop, shown by the main window before the
// flow while the welcome has not been seen; no progress dots.
class WelcomeScreen : public OnboardingBackdrop
{
    Q_OBJECT
public:
    explicit WelcomeScreen(std::function<void()> next, QWidget *parent = nullptr);

private:
    WelcomeStep *m_step;
};

} // namespace folby
