#include "FolbyUI/Preview/QuickLook.h"

#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Preview/PreviewWindow.h"

#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace folby {

QuickLook &QuickLook::shared()
{
    static QuickLook *instance = new QuickLook;
    return *instance;
}

int QuickLook::currentIndex() const { return m_window ? m_window->index() : -1; }

QUrl QuickLook::item(int index) const
{
    return index >= 0 && index < m_urls.size() ? m_urls.at(index) : QUrl();
}

void QuickLook::show(const QList<QUrl> &urls, int index)
{
    if (urls.isEmpty())
        return;
    if (!m_window) {
        m_window = new PreviewWindow;
        connect(m_window, &PreviewWindow::closed, this, &QuickLook::windowClosed);
        connect(m_window, &PreviewWindow::itemWanted, this, &QuickLook::readItem);
    }
    m_urls = urls;
    int at = std::min(index, int(urls.size()) - 1);
    if (at < 0)
        at = 0;
    m_window->setItems(urls, at);
    // Above an always-on-top panel, the preview stays on top too, and the panel keeps
    // the keyboard: its arrows page the preview, its Escape closes it. The preview
    // belongs to the panel, so the window manager keeps it above the panel, also when
    // the panel is raised or activated; it never takes the focus, so the panel is not
    // activated again (which would raise the panel over it). A preview already open as
    // a window of its own when the panel asks for it (or the other way round) is shown
    // again in the other manner: a shown window's flags are not changed in place.
    const bool above = m_anchor && m_anchor->isVisible();
    if (m_window->isVisible() && m_window->testAttribute(Qt::WA_ShowWithoutActivating) != above)
        m_window->hide();
    if (!m_window->isVisible()) {
        m_window->setWindowFlag(Qt::WindowStaysOnTopHint, above);
        m_window->setWindowFlag(Qt::WindowDoesNotAcceptFocus, above);
        m_window->setAttribute(Qt::WA_ShowWithoutActivating, above);
        m_window->winId();
        if (QWindow *handle = m_window->windowHandle())
            handle->setTransientParent(above ? m_anchor->window()->windowHandle() : nullptr);
        fitOnScreen(above ? m_anchor->screen() : m_window->screen());
        m_window->show();
        m_window->raise();
        if (!above) {
            m_window->activateWindow();
            m_window->setFocus(Qt::ActiveWindowFocusReason);
        }
    }
    if (!m_visible) {
        m_visible = true;
        emit visibleChanged(true);
    }
}

void QuickLook::readItem(int index)
{
    if (!m_model || index < 0 || index >= m_listed.size() || !m_listed.sharesRows(m_model->files()))
        return;
    // The file and the ones paged to next, either way.
    m_wanted.insert(index);
    for (int row = std::max(0, index - 8); row < std::min<int>(m_listed.size(), index + 24);
         ++row) {
        if (!m_listed.record(row)) {
            m_wanted.insert(row);
            m_model->needFile(row);
        }
    }
    giveWanted();
}

void QuickLook::giveWanted()
{
    for (auto it = m_wanted.begin(); it != m_wanted.end();) {
        const FileItem *file = *it < m_listed.size() ? m_listed.record(*it) : nullptr;
        if (!file) {
            ++it;
            continue;
        }
        const int index = *it;
        it = m_wanted.erase(it);
        if (index < m_urls.size() && m_urls.at(index).isEmpty()) {
            m_urls[index] = QUrl::fromLocalFile(file->path);
            if (m_window)
                m_window->setItem(index, m_urls.at(index));
        }
    }
}

void QuickLook::fitOnScreen(QScreen *screen)
{
    if (!screen)
        return;
    // The window's size is a wish: on a smaller screen it takes the free area, the
    // window manager's frame (where it is known yet) included.
    const QWindow *handle = m_window->windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    const QSize free = screen->availableGeometry().size()
        - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize size = m_window->size().boundedTo(free);
    if (size != m_window->size())
        m_window->resize(size);
    m_window->setMaximumSize(free);
}

void QuickLook::close()
{
    if (m_window && m_window->isVisible())
        m_window->close(); // windowClosed follows
    if (m_visible) {
        m_visible = false;
        emit visibleChanged(false);
    }
}

void QuickLook::windowClosed()
{
    // After the close has begun, on the GUI thread's next turn.
    QTimer::singleShot(0, this, [this] {
        if (m_window && m_window->isVisible())
            return;
        if (m_visible) {
            m_visible = false;
            emit visibleChanged(false);
        }
    });
}

void QuickLook::setAnchor(QWidget *panel) { m_anchor = panel; }

void QuickLook::attach(AppModel &model)
{
    if (m_model == &model)
        return;
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = &model;
    connect(&model, &AppModel::quickLookShowRequested, this,
        [this](const QList<QUrl> &urls, int index) {
            // The model's list comes whole: a file whose record is not read yet comes
            // without its URL, and is read when the preview reaches it.
            const FileWindow &files = m_model->files();
            const bool listed = urls.size() == files.size() && urls.contains(QUrl());
            m_listed = listed ? files : FileWindow();
            m_wanted.clear();
            show(urls, index);
        });
    connect(&model, &AppModel::quickLookCloseRequested, this, &QuickLook::close);
    connect(&model, &AppModel::fileItemsChanged, this, &QuickLook::giveWanted);
}

} // namespace folby
