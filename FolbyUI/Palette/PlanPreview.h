#pragma once

#include "FolbyEngine/CommandPlan.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace folby {

class KitButton;

// What a planned "do" command will do, before it runs: the verb and the understood
// constraints as pills, one sentence with the count and the size or destination, the
// first files as tiles, the undo reminder and the button that runs it (only while the
// plan has files). It shows a plan and calls back; it neither plans nor acts.
class PlanPreview : public QWidget
{
    Q_OBJECT
public:
    PlanPreview(const CommandPlan &plan, std::optional<qint64> total, std::function<void()> run,
        QWidget *parent = nullptr);

    KitButton *runButton() const { return m_button; }

private:
    KitButton *m_button = nullptr;
};

} // namespace folby
