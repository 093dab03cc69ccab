#pragma once

#include "FolbyUI/Model/ModelTypes.h"

#include <QWidget>

namespace folby {

class AppModel;
class ThemedLabel;

// The inspector for several selected files: a fanned stack of the first three, how
// many they are ("<n> items") and their total size, and three actions on all of them:
// Copy Text, Show in Files and Move to Trash (no confirmation; the model's toast has
// Undo). It keeps no state: setItems() redraws it for the current selection.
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
