/*
 * Assembles the shared frame of a review list: a scrolling column of rows above a bar with the
 * tick controls. It connects no signals and sets no count; the owning screen reaches the parts
 * through the accessors and wires them itself.
 */
#include "FolbyUI/Review/ReviewListPage.h"

#include "FolbyUI/Kit/ReviewBar.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Kit/WorkingDots.h"
#include "FolbyUI/Theme/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace folby {

ReviewListPage::ReviewListPage(const QString &listName, const QString &barName, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(listName);
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows' widget follows the width of the viewport, which matters because there is no
    // horizontal scroll bar to reach anything wider.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *rows = new QWidget;
    rows->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(16, 8, 16, 8);
    m_rows->setSpacing(2);
    // The stretch keeps a short list at the top. Rows are inserted at count() - 1: the first goes
    // to index 0, and with two rows present the third goes to index 2, still ahead of the stretch.
    m_rows->addStretch(1);
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);

    m_bar = new ReviewBar;
    m_bar->setObjectName(barName);
    m_selectAll = new QCheckBox(QStringLiteral("Select all"));
    m_selectAll->setObjectName(QStringLiteral("selectAll"));
    m_selectAll->setAccessibleName(QStringLiteral("Select all"));
    m_selectAll->setFont(Theme::plainFont(12));
    m_bar->row()->addWidget(m_selectAll);
    m_selectedCount = new ThemedLabel(QString(), Theme::textSecondary);
    m_selectedCount->setObjectName(QStringLiteral("selectedCount"));
    m_selectedCount->setFont(Theme::plainFont(11.5));
    m_bar->row()->addWidget(m_selectedCount);
    // Buttons added to the bar later land after this stretch and so sit at the right edge.
    m_bar->row()->addStretch(1);
    column->addWidget(m_bar);
}

// The page has no parent yet; the caller takes it over by adding it to a layout.
QWidget *ReviewListPage::loadingPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("loading"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new WorkingDots, 0, Qt::AlignCenter);
    return page;
}

} // namespace folby
