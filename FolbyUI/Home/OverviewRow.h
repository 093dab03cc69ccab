#pragma once

#include <QList>
#include <QWidget>

namespace folby {

class AppModel;
class StatCard;

// Four statistic cards side by side: Library (with the category bar), Free on this
// computer (with a disk-usage bar), You can free (to the Clean Up screen) and Sensitive
// (to the sensitive files review). They follow the model's statistics. The cards share
// the width equally; where four would cut their labels, they take two rows of two.
class OverviewRow : public QWidget
{
    Q_OBJECT
public:
    explicit OverviewRow(AppModel &model, QWidget *parent = nullptr);
    const QList<StatCard *> &cards() const { return m_cards; }
    QWidget *diskBar() const { return m_diskBar; }
    // The cards side by side at a width: 4, or 2 where four do not fit.
    int columnsFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void placeCards();
    // The narrowest a card can be with its label, figure and chevron whole.
    int cardMinimumWidth() const;
    int cardHeight() const;

    AppModel &m_model;
    QList<StatCard *> m_cards;
    QWidget *m_diskBar;
};

} // namespace folby
