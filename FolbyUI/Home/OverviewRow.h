#pragma once

#include <QList>
#include <QWidget>

namespace folby {

class AppModel;
class StatCard;

// Four statistic cards side by side: Library (with the category bar), Free on this
// computer (with a disk-usage bar), You can free (to the Clean Up screen) and Sensitive
// (to the sensitive files review). They follow the model's statistics.
class OverviewRow : public QWidget
{
    Q_OBJECT
public:
    explicit OverviewRow(AppModel &model, QWidget *parent = nullptr);
    const QList<StatCard *> &cards() const { return m_cards; }
    QWidget *diskBar() const { return m_diskBar; }

private:
    void refresh();

    AppModel &m_model;
    QList<StatCard *> m_cards;
    QWidget *m_diskBar;
};

} // namespace folby
