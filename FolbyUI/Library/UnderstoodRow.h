#pragma once

#include <QWidget>

class QHBoxLayout;

namespace folby {

class AppModel;
class ChipLabel;

// "Understood as" and the chips of the parsed search, one line: the date chip opens a
// menu of date presets and "Any date"; every other chip has a cross that removes its
// constraint. Rebuilt from the model's search spec whenever it changes.
class UnderstoodRow : public QWidget
{
    Q_OBJECT
public:
    explicit UnderstoodRow(AppModel &model, QWidget *parent = nullptr);

    QList<ChipLabel *> chips() const { return m_chips; }
    // However many chips a query has, the row never widens the column it sits in:
    // its chips elide and what does not fit is cut at the edge.
    QSize minimumSizeHint() const override;

private:
    void rebuild();

    AppModel &m_model;
    QHBoxLayout *m_row;
    QList<ChipLabel *> m_chips;
};

} // namespace folby
