#pragma once

#include "FolbyUI/Model/DetailScreenWidget.h"
#include "FolbyUI/Review/ReviewRows.h"

#include <QList>

class QAbstractButton;
class QCheckBox;
class QStackedLayout;

namespace folby {

class AppModel;
class AutoNameController;
class KitButton;
class NameRow;
class ReviewEmptyPage;
class ThemedLabel;

// The auto-name review: files with a suggested name waiting for a decision, each with
// its new name ready to edit, ticks, and a footer that keeps the current names or
// renames the ticked files as one undoable batch; the header holds the auto-name mode.
class AutoNameView : public DetailScreenWidget
{
    Q_OBJECT
public:
    explicit AutoNameView(AppModel &model, QWidget *parent = nullptr);

    AutoNameController &controller() const { return *m_controller; }
    NameRow *row(qint64 id) const { return m_rows.row(id); }

private:
    void sync();
    void syncRows();

    AppModel &m_model;
    AutoNameController *m_controller;
    QList<QAbstractButton *> m_modes;
    QStackedLayout *m_body;
    QWidget *m_loading;
    QWidget *m_listPage;
    ReviewEmptyPage *m_emptyPage;
    ReviewRows<NameRow> m_rows;
    QCheckBox *m_selectAll;
    ThemedLabel *m_selectedCount;
    KitButton *m_keep;
    KitButton *m_rename;
};

} // namespace folby
