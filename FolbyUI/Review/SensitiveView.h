#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyCore/SensitiveKind.h"
#include "FolbyUI/Model/DetailScreenWidget.h"
#include "FolbyUI/Review/ReviewRows.h"

#include <QHash>
#include <QList>

class QCheckBox;
class QStackedLayout;

namespace folby {

class AppModel;
class GroupChip;
class KitButton;
class ReviewEmptyPage;
class SensitiveController;
class SensitiveRow;
class ThemedLabel;

// The sensitive-files review: the files the background scan flagged and the user has
// not dismissed, narrowed by group chips, with a tick per row and an action bar that
// marks the ticked files not sensitive, moves them to a private folder or to the
// Trash. It names only the kinds found, never the text.
class SensitiveView : public DetailScreenWidget
{
    Q_OBJECT
public:
    explicit SensitiveView(AppModel &model, QWidget *parent = nullptr);

    SensitiveController &controller() const { return *m_controller; }
    SensitiveRow *row(qint64 id) const { return m_rows.row(id); }

private:
    void sync();
    void syncRows();
    void moveToFolder(const QList<FileItem> &files);

    AppModel &m_model;
    SensitiveController *m_controller;
    QHash<int, GroupChip *> m_chips;
    QStackedLayout *m_body;
    QWidget *m_loading;
    QWidget *m_listPage;
    ReviewEmptyPage *m_emptyPage;
    ReviewRows<SensitiveRow> m_rows;
    QCheckBox *m_selectAll;
    ThemedLabel *m_selectedCount;
    QList<KitButton *> m_actions;
};

} // namespace folby
