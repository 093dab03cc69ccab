#pragma once

#include <QFont>
#include <QList>

class QObject;
class QThread;

namespace folby {

// Looks up, on a worker thread, the fonts that draw text of scripts the interface's own
// fonts lack (CJK, Hangul, Cyrillic, …): the first such text typed or listed would
// otherwise wait on the GUI thread while the font system sorts every installed font
// to choose one and reads its file.
class FontWarmUp
{
public:
    FontWarmUp() = delete;

    // Starts the look-up on a thread of its own, which the caller waits for before it
    // goes (the thread is its child); once per process, none after the first.
    static QThread *start(const QList<QFont> &fonts, QObject *owner);
    // The words of those scripts some installed font writes: what is drawn with each
    // font.
    static QString installedSample();
};

} // namespace folby
