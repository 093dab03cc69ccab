#include "FolbyUI/Home/RecentTabs.h"

#include "FolbyUI/Home/HomeDashboard.h"
#include "FolbyUI/Home/MiniThumb.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/SegmentedControl.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace folby {

RecentTabs::RecentTabs(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_picker(new SegmentedControl(HomeDashboard::recentTabTitles, 260))
{
    setObjectName(QStringLiteral("home.recent"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(16);
    auto *title = new ThemedLabel(QStringLiteral("Recent"), Theme::text);
    title->setFont(Theme::sectionFont());
    head->addWidget(title);
    m_picker->setObjectName(QStringLiteral("home.recent.tabs"));
    m_picker->setAccessibleName(QStringLiteral("Recent files"));
    head->addWidget(m_picker);
    head->addStretch(1);
    auto *seeAll = KitButton::quiet(QStringLiteral("See all"));
    seeAll->setObjectName(QStringLiteral("home.recent.seeAll"));
    connect(seeAll, &QAbstractButton::clicked, this,
        [this] { m_model.setSelection(HomeDashboard::recentSeeAllTarget(tab())); });
    head->addWidget(seeAll);
    column->addLayout(head);
    connect(m_picker, &SegmentedControl::currentIndexChanged, this, &RecentTabs::refresh);
    connect(&model, &AppModel::recentPhotosChanged, this, &RecentTabs::refresh);
    connect(&model, &AppModel::recentDocumentsChanged, this, &RecentTabs::refresh);
    connect(&model, &AppModel::recentVideosChanged, this, &RecentTabs::refresh);
    refresh();
}

int RecentTabs::tab() const { return m_picker->currentIndex(); }

void RecentTabs::refresh()
{
    delete m_strip;
    const FileList items = HomeDashboard::recentItems(m_model, tab());
    if (items.isEmpty()) {
        auto *empty
            = new ThemedLabel(QStringLiteral("Nothing recent here yet."), Theme::textTertiary);
        empty->setFont(Theme::plainFont(12.5));
        empty->setFixedHeight(136);
        m_strip = empty;
    } else {
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFixedHeight(148);
        scroll->viewport()->setAutoFillBackground(false);
        auto *content = new QWidget;
        content->setAutoFillBackground(false);
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(2 - 6, 6 - 6, 2, 0);
        row->setSpacing(12 - 12);
        const qreal aspect = HomeDashboard::recentAspect(tab());
        for (const FileItem &item : items)
            row->addWidget(new MiniThumb(m_model, item, 112, aspect));
        row->addStretch(1);
        scroll->setWidget(content);
        content->setAutoFillBackground(false);
        scroll->setWidgetResizable(false);
        content->adjustSize();
        m_strip = scroll;
    }
    m_strip->setObjectName(QStringLiteral("home.recent.strip"));
    static_cast<QVBoxLayout *>(layout())->addWidget(m_strip);
}

} // namespace folby
