#pragma once

#include "FolbyCore/KeeperRule.h"

#include <QList>
#include <QWidget>

class QListWidget;

namespace folby {

class Settings;

// The Clean Up pane: the keeper rules in the order Folby applies them to duplicates,
// reordered by dragging (or Alt+Up / Alt+Down on the selected rule). Every reorder is
// stored under "keeperOrder" at once; the next grouping of duplicates uses it.
class CleanupSettings : public QWidget
{
    Q_OBJECT
public:
    CleanupSettings(Settings &settings, QList<KeeperRule> order, QWidget *parent = nullptr);

    const QList<KeeperRule> &order() const { return m_order; }
    QListWidget *list() const { return m_list; }

    // Moves the rules at `offsets` so they land before the rule now at `destination`
    // (an offset 0 … count), then stores the order.
    void move(const QList<int> &offsets, int destination);

    // The usual move of a set of offsets within a list.
    static QList<KeeperRule> moved(
        const QList<KeeperRule> &order, const QList<int> &offsets, int destination);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void store();
    void fill();
    void readBackFromList();

    Settings &m_settings;
    QList<KeeperRule> m_order;
    QListWidget *m_list;
    bool m_filling = false;
};

} // namespace folby
