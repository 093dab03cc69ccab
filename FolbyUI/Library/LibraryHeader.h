#pragma once

#include <QWidget>

class QActionGroup;
class QHBoxLayout;
class QMenu;
class QSlider;
class QToolButton;

namespace folby {

class AppModel;
class CapsuleButton;
class IconTile;
class SymbolButton;
class ThemedLabel;

// The strip above the results: an icon tile and the title of what is shown, its
// counts (or the selection's), and the controls for the whole list: Done (leave the
// search), Save as Smart Shelf, Refresh, the sort menu with "Group by Date", and the
// thumbnail size of the grid. Redrawn from the model whenever a field it shows changes.
class LibraryHeader : public QWidget
{
    Q_OBJECT
public:
    explicit LibraryHeader(AppModel &model, QWidget *parent = nullptr);

    QMenu *sortMenu() const { return m_sortMenu; }
    // Follows the model now (it does on every change that reaches it too): the view
    // that holds it brings it up to date before it shows again.
    void sync();

    // As narrow as the header gets once the controls that give way have given way.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The list's controls give way to the title in a narrow header: first the sort
    // button's label, then the thumbnail size control; the Smart Shelf button shows its
    // label only in the room left after them.
    void fitControls();
    void syncSort();

    // What the sort button last showed, and what the row was last fitted by.
    struct SortShown
    {
        int sort = -1;
        bool groupByDate = false;
        int appearanceTick = -1;
        bool operator==(const SortShown &) const = default;
    };
    struct FitInputs
    {
        QString title;
        QString sortTitle;
        bool grid = false;
        bool done = false;
        bool save = false;
        bool refresh = false;
        int width = -1;
        bool operator==(const FitInputs &) const = default;
    };
    FitInputs fitInputs() const;
    SortShown m_sortShown;
    FitInputs m_fitted;

    AppModel &m_model;
    IconTile *m_tile;
    ThemedLabel *m_title;
    ThemedLabel *m_subtitle;
    CapsuleButton *m_done;
    CapsuleButton *m_save;
    SymbolButton *m_refresh;
    QToolButton *m_sort;
    QMenu *m_sortMenu;
    QActionGroup *m_sortGroup;
    QAction *m_groupByDate;
    QWidget *m_sizeControl;
    QSlider *m_slider;
    QHBoxLayout *m_row;
};

} // namespace folby
