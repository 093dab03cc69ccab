#pragma once

#include <QWidget>

namespace folby {

// The settings window. Its panes (general, locations, clean-up, privacy, appearance)
// are still to come; for now it holds the general pane's updates section.
class SettingsWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsWindow(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace folby
