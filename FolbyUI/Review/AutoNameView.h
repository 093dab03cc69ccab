#pragma once

#include "FolbyUI/Shell/DetailScreenWidget.h"

#include <QHash>
#include <QList>

class QAbstractButton;
class QCheckBox;
class QStackedLayout;
class QVBoxLayout;

namespace folby {

class AppModel;
class AutoNameController;
class KitButton;
class NameRow;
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
    NameRow *row(qint64 id) const { return m_rows.value(id); }

private:
    void sync();
    void syncRows();

    AppModel &m_model;
    AutoNameController *m_controller;
    QList<QAbstractButton *> m_modes;
    QStackedLayout *m_body;
    QWidget *m_loading;
    QWidget *m_listPage;
    QWidget *m_emptyPage;
    QVBoxLayout *m_emptyLayout;
    QWidget *m_empty = nullptr;
    QString m_emptyTitle;
    QVBoxLayout *m_rowsLayout;
    QHash<qint64, NameRow *> m_rows;
    QList<qint64> m_rowOrder;
    QCheckBox *m_selectAll;
    ThemedLabel *m_selectedCount;
    KitButton *m_keep;
    KitButton *m_rename;
};

} // namespace folby
