#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include "FolbyUI/Model/FileWindow.h"
#include "FolbyUI/Preview/PreviewWindow.h"

#include <QSet>
#include <QUrl>

class QScreen;

namespace folby {

class AppModel;

// The one preview of the application: a window that shows a file large (a picture,
// the first page of a PDF, the start of a text, or the file's icon and facts) and
// pages through a list of files with the arrow keys; Space or Esc closes it. The
// model opens it by setting its Quick Look URL; the grid reads isVisible() to decide
// what Space does.
class QuickLook : public QObject
{
    Q_OBJECT
public:
    static QuickLook &shared();

    const QList<QUrl> &urls() const { return m_urls; }
    bool isVisible() const { return m_visible; }
    int currentIndex() const;

    // Shows the files starting at `index` (clamped to the list). An empty list does
    // nothing at all. While showing, the window takes the new list where it is.
    void show(const QList<QUrl> &urls, int index);
    // Closes the window; isVisible() turns false.
    void close();
    // The item the window asks for: the URL at `index`, or an empty URL outside the list
    // (and for an item given without its URL, not known yet).
    QUrl item(int index) const;

    // Follows the model's requests to show and close.
    void attach(AppModel &model);
    // While `panel` is shown, a preview opens above it without taking the keyboard from
    // it (Quick Find keeps its field); null or hidden, the preview is a window of its own.
    void setAnchor(QWidget *panel);

    PreviewWindow *window() const { return m_window; }

signals:
    void visibleChanged(bool visible);

private:
    QuickLook() = default;
    void windowClosed();
    void fitOnScreen(QScreen *screen);
    // The window reached a file of the model's list whose record is not read yet.
    void readItem(int index);
    void giveWanted();

    QList<QUrl> m_urls;
    bool m_visible = false;
    QPointer<PreviewWindow> m_window;
    QPointer<AppModel> m_model;
    QPointer<QWidget> m_anchor;
    // The model's list previewed while some of its records are not read, and its rows
    // asked for and not yet given to the window.
    FileWindow m_listed;
    QSet<int> m_wanted;
};

} // namespace folby
