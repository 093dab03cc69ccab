#pragma once

#include "FolbyUI/Model/ModelTypes.h"

#include <QWidget>

namespace folby {

class AppModel;
class ThemedLabel;

// Column content for a multi-file selection: up to three stacked thumbnails, the
// "<n> items" count with the summed size, and Copy Text / Show in Files / Move to
// Trash buttons that act on every selected file (trashing asks nothing: the toast offers
// Undo); the buttons ask the model for the records. setItems() or setSelection()
// rebuilds it.
class MultiInspector : public QWidget
{
    Q_OBJECT
public:
    MultiInspector(AppModel &model, const FileList &items, QWidget *parent = nullptr);

    // The files given whole.
    void setItems(const FileList &items);
    // A selection as counted from its keys, with the records of its first files.
    void setSelection(qsizetype count, qint64 bytes, const FileList &first);
    qsizetype count() const { return m_countValue; }
    // The files the stack shows (at most three).
    const FileList &shown() const { return m_shown; }

    static QString countText(qint64 count);
    static qint64 totalSize(const FileList &items);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppModel &m_model;
    qsizetype m_countValue = 0;
    FileList m_shown;
    class Stack;
    Stack *m_stack;
    ThemedLabel *m_count;
    ThemedLabel *m_total;
};

} // namespace folby
