#pragma once

#include "FolbyCore/QueryChip.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QMenu;

namespace folby {

// The capsule of one query chip: its symbol and label in the deep accent on the soft
// accent wash, outlined in the accent at 25 %. With a menu it ends in a chevron and a
// click opens the menu; with a remove action (and no menu) it ends in a small cross
// button ("Remove <label>"); otherwise it shows only the symbol and the label, and
// cannot change anything.
class ChipLabel : public QWidget
{
    Q_OBJECT
public:
    explicit ChipLabel(const QueryChip &chip, bool showsMenu = false,
        std::function<void()> onRemove = {}, QWidget *parent = nullptr);

    const QueryChip &chip() const { return m_chip; }
    // Shows another chip of the same sort (the same menu or cross): a row that follows
    // a query as it is typed keeps its chip widgets rather than making new ones.
    void setChip(const QueryChip &chip);
    bool showsMenu() const { return m_showsMenu; }
    // The cross button, or null.
    QAbstractButton *removeButton() const { return m_remove; }
    // The menu a click opens (only drawn with a chevron when showsMenu).
    void setMenu(QMenu *menu) { m_menu = menu; }
    QMenu *menu() const { return m_menu; }

    QSize sizeHint() const override;
    // The label is elided to fit: a long one shows at most maxLabelWidth of its text,
    // and the chip shrinks to minLabelWidth before anything beside it moves.
    QSize minimumSizeHint() const override;
    static constexpr int maxLabelWidth = 220;
    // The label as drawn at the chip's present width.
    QString shownLabel() const;
    static constexpr int minLabelWidth = 24;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void openMenu();
    // Takes the chip and names the widget and its cross after it.
    void adopt(const QueryChip &chip);

    QueryChip m_chip;
    bool m_showsMenu;
    QAbstractButton *m_remove = nullptr;
    QMenu *m_menu = nullptr;
};

} // namespace folby
