#pragma once

#include "FolbyEngine/CleanupKind.h"
#include "FolbyUI/Model/DetailScreenWidget.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QStackedLayout;
class QVBoxLayout;

namespace folby {

class AppModel;
class CleanupReviewList;
class GlyphButton;
class IconTile;
class KitButton;
class ReviewRow;
class ThemedLabel;

// The review list of one clean-up kind: a back button, the kind's title and rule and
// the sort menu; the candidates as rows to tick, preview and show in Files; a footer
// with Select all, the ticked count and bytes, "Trash All…" (after a confirmation) and
// "Move Selected to Trash" (Ctrl+Delete). The rules live in CleanupReviewList.
class CleanupReviewView : public DetailScreenWidget
{
    Q_OBJECT
public:
    CleanupReviewView(AppModel &model, CleanupKind kind, QWidget *parent = nullptr);
    void setDestination(const SidebarItem &destination) override;

    CleanupReviewList &list() const { return *m_list; }
    QList<ReviewRow *> rows() const;
    // "Trash All…": asks, then moves every listed file.
    void trashAll();
    void trashSelected();

private:
    void refresh();
    void rebuildRows();

    AppModel &m_model;
    CleanupReviewList *m_list;
    IconTile *m_tile;
    ThemedLabel *m_title;
    ThemedLabel *m_rule;
    QComboBox *m_sort;
    QStackedLayout *m_stack;
    QWidget *m_loadingPage;
    QWidget *m_listPage;
    QWidget *m_emptyHolder;
    QWidget *m_empty = nullptr;
    QVBoxLayout *m_rows;
    QWidget *m_rowsWidget;
    QCheckBox *m_selectAll;
    ThemedLabel *m_selectedCount;
    ThemedLabel *m_selectedBytes;
    KitButton *m_trashAll;
    GlyphButton *m_trashSelected;
    QList<qint64> m_shownOrder;
};

} // namespace folby
