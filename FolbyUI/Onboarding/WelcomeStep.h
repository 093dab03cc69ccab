#pragma once

#include <QWidget>

#include <functional>

namespace folby {

class BigButton;

// The welcome page: the mark, "Meet Folby", six promises in a panel, and "Get Started"
// (also Return), which calls the continue action its owner gives.
class WelcomeStep : public QWidget
{
    Q_OBJECT
public:
    explicit WelcomeStep(std::function<void()> next, QWidget *parent = nullptr);

    BigButton *button() const { return m_button; }

private:
    BigButton *m_button;
};

} // namespace folby
