#pragma once

#include <QAbstractButton>

namespace folby {

class AppModel;

// Shows or hides the sidebar (Ctrl+Alt+S): a quiet round button in the sidebar's
// header, or a toolbar button while the sidebar is hidden. Its help and accessible name
// say what a click will do.
class SidebarToggleButton : public QAbstractButton
{
    Q_OBJECT
public:
    SidebarToggleButton(AppModel &model, bool inToolbar, QWidget *parent = nullptr);

    // Hides the sidebar unless it is hidden, then shows it (a spring unless motion is
    // reduced; the split view animates the change).
    static void toggle(AppModel &model);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void sync();

    AppModel &m_model;
    bool m_inToolbar;
    bool m_hovering = false;
};

} // namespace folby
