#pragma once

#include <QObject>
#include <QStringList>

namespace folby {

// "Show in Files": asks the desktop's file manager to open the folders holding the
// given paths with the items selected (org.freedesktop.FileManager1.ShowItems on the
// session bus); where no file manager answers, opens the folder of the first path with
// its default handler. When that fails too, failed() says so (the model shows it).
class ShowInFiles : public QObject
{
    Q_OBJECT
public:
    // The one notifier of failures, created on first use on the GUI thread.
    static ShowInFiles &instance();

    static void reveal(const QStringList &paths);
    // The paths of the last call (tests and self-test).
    static QStringList lastPaths();

signals:
    // Neither a file manager nor the folder's default handler opened `folder`.
    void failed(const QString &folder);

private:
    ShowInFiles() = default;
};

} // namespace folby
