#pragma once

#include "FolbyUI/Model/DetailScreenWidget.h"

#include <QHash>
#include <QSet>

class QScrollArea;
class QVBoxLayout;

namespace folby {

class AppModel;
class BatchCard;

// The History screen: every recorded file action, grouped by day (newest first), each
// a batch card from which the user puts back one file or the whole batch. It shows the
// model's batches, asks for a fresh list each time it comes on screen, and keeps only
// the set of open cards, which outlives every new list while the screen lives.
class HistoryView : public DetailScreenWidget
{
    Q_OBJECT
public:
    explicit HistoryView(AppModel &model, QWidget *parent = nullptr);

    // Replaces the model's batches with a fresh read of the newest 200.
    void load();
    const QSet<qint64> &expanded() const { return m_expanded; }
    BatchCard *card(qint64 batchID) const { return m_cards.value(batchID); }
    // The day titles shown, in order.
    QStringList dayTitles() const { return m_dayTitles; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    AppModel &m_model;
    QSet<qint64> m_expanded;
    QHash<qint64, BatchCard *> m_cards;
    QStringList m_dayTitles;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_listBox = nullptr;
    QWidget *m_empty = nullptr;
};

} // namespace folby
