#pragma once

#include <QDialog>

class QLineEdit;
class QVBoxLayout;

namespace folby {

class AppModel;
class CommandPaletteController;
class PlanPreview;

// The sheet in which the user types a "do" command, sees its plan and runs it: a
// field under a wand badge with the "esc" key cap, and below it the examples (empty
// field), the hint (text that is not a command yet) or the plan preview. Return runs
// the plan on show; Escape closes the sheet. Every opening starts empty.
class CommandPalette : public QDialog
{
    Q_OBJECT
public:
    explicit CommandPalette(AppModel &model, QWidget *parent = nullptr);

    CommandPaletteController &controller() const { return *m_controller; }
    QLineEdit *field() const { return m_field; }
    PlanPreview *preview() const { return m_preview; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void syncBody();

    CommandPaletteController *m_controller;
    QLineEdit *m_field;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    QWidget *m_bodyContent = nullptr;
    PlanPreview *m_preview = nullptr;
};

} // namespace folby
