#pragma once

#include <QObject>
#include <QUrl>

namespace folby {

// Opens a file, a folder or a web address with the desktop's default application for
// its type: GIO's default, the same that "Open With" lists first, so nothing depends on
// a helper program being installed; where GIO has none, the desktop's opener
// (xdg-open) is tried. Starting a program runs off the GUI thread; what could not be
// opened is reported through failed() on the GUI thread.
class FileOpener : public QObject
{
    Q_OBJECT
public:
    // The process's one instance, created on first use on the GUI thread.
    static FileOpener &instance();

    static void open(const QUrl &url);

    // Opens with GIO's default application for the type, on the calling thread (it
    // may block while the program starts). The error is GIO's message.
    static bool openWithDefault(const QUrl &url, QString *error = nullptr);

signals:
    void failed(const QUrl &url, const QString &reason);

private:
    FileOpener() = default;
};

} // namespace folby
