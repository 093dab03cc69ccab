#pragma once

#include "FolbyUI/Model/ModelTypes.h"

#include <QWidget>

namespace folby {

class AppModel;
class ThemedLabel;

// Column content for a multi-file selection: up to three stacked thumbnails, the
// "<n> items" count with the summed size, and Copy Text / Show in Files / Move to
// Trash buttons that act on every file (trashing asks nothing: the toast offers Undo).
// Stateless; setItems() rebuilds it.
class MultiInspector : public QWidget
{
    Q_OBJECT
public:
    MultiInspector(AppModel &model, const FileList &items, QWidget *parent = nullptr);

    void setItems(const FileList &items);
    const FileList &items() const { return m_items; }

    static QString countText(qint64 count);
    static qint64 totalSize(const FileList &items);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppModel &m_model;
    FileList m_items;
    class Stack;
    Stack *m_stack;
    ThemedLabel *m_count;
    ThemedLabel *m_total;
};

} // namespace folby
