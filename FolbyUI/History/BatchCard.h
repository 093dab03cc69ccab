#pragma once

#include "FolbyStore/ActionBatch.h"
#include "FolbyStore/ActionItem.h"
#include "FolbyUI/Kit/CardBackground.h"

#include <QList>
#include <QString>

#include <functional>

class QAbstractButton;
class QHBoxLayout;

namespace folby {

class AppModel;
class BatchItemList;
class ElidedLabel;
class KitButton;

// One recorded action on the History screen: its badge, title and facts, the button
// that puts back every file still moved, and a chevron that opens the list of its
// files, each with its status and, while its action still stands, its own Put Back.
// The card asks the model to put back and shows the result through the new batch
// values it is handed; an open card reads its items again whenever the batch's done
// or restored count changes.
class BatchCard : public CardBackground
{
    Q_OBJECT
public:
    BatchCard(AppModel &model, const ActionBatch &batch, bool expanded, QWidget *parent = nullptr);

    const ActionBatch &batch() const { return m_batch; }
    void setBatch(const ActionBatch &batch);
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    const QList<ActionItem> &items() const { return m_items; }
    // How many times the card has read its items (for tests).
    int itemReads() const { return m_reads; }
    // The list of the open card's files; rows exist only for the files in view.
    BatchItemList *itemList() const { return m_itemsBox; }

    // The History screen keeps the open set.
    std::function<void(bool)> onExpandedChanged;

signals:
    void itemsLoaded();

private:
    void rebuildHeader();
    void rebuildItems();
    void keyChanged();
    void loadItems();

    AppModel &m_model;
    ActionBatch m_batch;
    bool m_expanded;
    QList<ActionItem> m_items;
    QString m_key;
    quint64 m_generation = 0;
    int m_reads = 0;

    QHBoxLayout *m_header = nullptr;
    QWidget *m_badge = nullptr;
    ElidedLabel *m_title = nullptr;
    QWidget *m_facts = nullptr;
    KitButton *m_putAllBack = nullptr;
    QAbstractButton *m_chevron = nullptr;
    BatchItemList *m_itemsBox = nullptr;
};

} // namespace folby
