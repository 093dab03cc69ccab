#pragma once

#include <QAction>

#include <functional>

namespace folby {

// A menu entry of the file menu that runs the command it was built with.
class FileMenuItem : public QAction
{
    Q_OBJECT
public:
    FileMenuItem(const QString &title, const QString &symbol, std::function<void()> handler, QObject *parent);

    std::function<void()> handler;

public slots:
    void run();
};

} // namespace folby
