#pragma once

#include <QWidget>

namespace folby {

// The first run's window backdrop: the background colour with a soft accent glow near
// the top-leading corner and a violet one near the bottom-trailing corner. The welcome
// screen and the onboarding flow are drawn on it.
class OnboardingBackdrop : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingBackdrop(QWidget *parent = nullptr);

    static void paint(QPainter &painter, const QRectF &rect, const QWidget *themeSource);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace folby
