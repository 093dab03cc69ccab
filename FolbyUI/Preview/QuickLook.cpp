#include "FolbyUI/Preview/QuickLook.h"

#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Preview/PreviewWindow.h"

#include <QTimer>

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
    }
    m_urls = urls;
    int at = std::min(index, int(urls.size()) - 1);
    if (at < 0)
        at = 0;
    m_window->setItems(urls, at);
    if (!m_window->isVisible()) {
        // Above an always-on-top panel, the preview stays on top too, and the panel keeps
        // the keyboard: its arrows page the preview, its Escape closes it.
        const bool above = m_anchor && m_anchor->isVisible();
        m_window->setWindowFlag(Qt::WindowStaysOnTopHint, above);
        m_window->setWindowFlag(Qt::WindowDoesNotAcceptFocus, above);
        m_window->setAttribute(Qt::WA_ShowWithoutActivating, above);
        m_window->show();
        m_window->raise();
        if (above)
            m_anchor->activateWindow();
        else
            m_window->activateWindow();
    }
    if (!m_visible) {
        m_visible = true;
        emit visibleChanged(true);
    }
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
    connect(&model, &AppModel::quickLookShowRequested, this, &QuickLook::show);
    connect(&model, &AppModel::quickLookCloseRequested, this, &QuickLook::close);
}

} // namespace folby
