#pragma once

#include <QWidget>

class QCheckBox;
class QVBoxLayout;

namespace folby {

class ReviewBar;
class ThemedLabel;

// The list page of a review screen: its rows in a frameless scroll area (no sideways
// scrolling) over the review bar, which starts with "Select all" and the count of
// ticked rows; the screen adds its buttons to the bar's row after them.
class ReviewListPage : public QWidget
{
    Q_OBJECT
public:
    ReviewListPage(const QString &listName, const QString &barName, QWidget *parent = nullptr);

    // The rows' column; it ends in a stretch, so rows go in before its last item.
    QVBoxLayout *rows() const { return m_rows; }
    ReviewBar *bar() const { return m_bar; }
    QCheckBox *selectAll() const { return m_selectAll; }
    ThemedLabel *selectedCount() const { return m_selectedCount; }

    // The page a review screen shows while it loads: working dots in the middle.
    static QWidget *loadingPage();

private:
    QVBoxLayout *m_rows;
    ReviewBar *m_bar;
    QCheckBox *m_selectAll;
    ThemedLabel *m_selectedCount;
};

} // namespace folby
