/*
 * Holds a single empty-state widget in a margin-free layout and swaps it when the title differs.
 */
#include "FolbyUI/Review/ReviewEmptyPage.h"

#include "FolbyUI/Kit/EmptyStateView.h"

#include <QVBoxLayout>

namespace folby {

ReviewEmptyPage::ReviewEmptyPage(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void ReviewEmptyPage::setState(const QString &symbol, const QString &title, const QString &message)
{
    if (title == m_title)
        return;
    // Deletion waits for the event loop, so the old state may still exist briefly beside its
    // replacement.
    if (m_state)
        m_state->deleteLater();
    m_state = new EmptyStateView(symbol, title, message);
    m_layout->addWidget(m_state);
    m_title = title;
}

} // namespace folby
