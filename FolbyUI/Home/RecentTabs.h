#pragma once

#include <QWidget>

class QScrollArea;
class QStackedLayout;

namespace folby {

class AppModel;
class SegmentedControl;

// "Recent": the newest photos, documents or videos as a strip of small thumbnails,
// chosen by a segmented control (Photos first), with "See all" opening the category
// of the chosen tab.
class RecentTabs : public QWidget
{
    Q_OBJECT
public:
    explicit RecentTabs(AppModel &model, QWidget *parent = nullptr);
    int tab() const;

private:
    void refresh();

    AppModel &m_model;
    SegmentedControl *m_picker;
    QWidget *m_strip = nullptr;
};

} // namespace folby
