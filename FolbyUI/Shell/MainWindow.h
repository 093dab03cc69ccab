#pragma once

#include <QMainWindow>

namespace folby {

// The main window: "Folby", object name "main", 1300 × 840 at first and never smaller
// than 940 × 600, painted in the window background colour.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    static constexpr QSize defaultSize { 1300, 840 };
    static constexpr QSize minimumWindowSize { 940, 600 };

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace folby
