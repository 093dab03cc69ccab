#pragma once

#include "FolbyUI/Theme/ThemeColor.h"

#include <QWidget>

namespace folby {

class SwitchToggle;
class ThemedLabel;

// A switch with its explanation: a 34 tile, a title (13.5 semibold) over a text (12
// secondary), and the switch, whose accessible name is the title. A problem line
// under the text shows when the switch could not do what was asked.
class SwitchRow : public QWidget
{
    Q_OBJECT
public:
    SwitchRow(const QString &symbol, ThemeColor color, const QString &title, const QString &text,
        QWidget *parent = nullptr);

    SwitchToggle *toggle() const { return m_toggle; }
    ThemedLabel *problem() const { return m_problem; }
    void showProblem(const QString &text); // empty: hide it

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    SwitchToggle *m_toggle;
    ThemedLabel *m_problem;
};

} // namespace folby
