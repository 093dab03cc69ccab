#pragma once

#include "FolbyUI/Model/DetailScreenWidget.h"

class QStackedWidget;
class QVariantAnimation;

namespace folby {

class AppModel;
class FileTable;
class LibraryHeader;
class SelectionBar;
class UnderstoodRow;

// The results area of a destination or a search: the header, the "Understood as" row
// (search results with a parsed query only), a divider, and the files as a grid or a
// table, or, without files, a spinner or an empty state. The selection bar floats over
// the bottom edge, above a toast when one shows. Loads nothing itself: it follows the
// model.
class LibraryView : public DetailScreenWidget
{
    Q_OBJECT
public:
    explicit LibraryView(AppModel &model, QWidget *parent = nullptr);

    LibraryHeader *header() const { return m_header; }
    UnderstoodRow *understoodRow() const { return m_understood; }
    FileTable *table() const { return m_table; }
    QWidget *grid() const { return m_grid; }
    SelectionBar *selectionBar() const { return m_bar; }
    // The page on screen: "loading", "empty", "grid" or "table".
    QString currentPage() const;
    // Distance of the selection bar's capsule from the bottom edge (18, or 74 over a toast).
    int barBottomPadding() const;

    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void sync();
    void syncContent();
    // Shows the page the model asks for (the spinner, an empty state, the grid or the
    // table), shown or not.
    void choosePage();
    void placeBar();
    void animateBar(bool present);
    void fadeBar();

    AppModel &m_model;
    LibraryHeader *m_header;
    QWidget *m_understoodBox;
    UnderstoodRow *m_understood;
    QStackedWidget *m_pages;
    QWidget *m_loading;
    QWidget *m_emptyHost;
    QWidget *m_empty = nullptr;
    QString m_emptyKey;
    bool m_contentStale = false; // the model changed what the pages show while hidden
    QWidget *m_grid = nullptr;
    FileTable *m_table;
    SelectionBar *m_bar;
    QVariantAnimation *m_barMotion;
    qreal m_barReveal = 0; // 0 hidden below the edge, 1 in place
};

} // namespace folby
