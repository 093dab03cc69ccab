#pragma once

#include "FolbyUI/Onboarding/OnboardingBackdrop.h"

#include <QPointer>
#include <QStringList>

class QVariantAnimation;

namespace folby {

class AppModel;
class OnboardingStart;
class ProgressDots;

// The first run: welcome (0), scope (1), scan (2) and reveal (3), one after another
// with no way back, over the backdrop with the progress dots. It opens on the scope
// step once the welcome has been seen. Its start runs the first scan once (see
// OnboardingStart); its finish ends onboarding and the main window shows the library.
class OnboardingView : public OnboardingBackdrop
{
    Q_OBJECT
public:
    explicit OnboardingView(AppModel &model, QWidget *parent = nullptr);

    static inline const QString welcomeSeenKey = QStringLiteral("welcomeSeen");

    int step() const { return m_step; }
    QWidget *currentStep() const { return m_current; }
    ProgressDots *dots() const { return m_dots; }
    OnboardingStart *starter() const { return m_start; }

    void next();
    void start(const QStringList &folders);
    void done();
    void finish();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void advance();
    QWidget *makeStep(int step);
    void place();

    AppModel &m_model;
    OnboardingStart *m_start;
    int m_step;
    QWidget *m_host;
    QPointer<QWidget> m_current;
    QPointer<QWidget> m_leaving;
    qreal m_progress = 1.0;
    QVariantAnimation *m_slide;
    ProgressDots *m_dots;
};

} // namespace folby
