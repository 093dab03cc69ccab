#pragma once

#include "FolbyUI/Model/ModelTypes.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace folby {

class AppModel;
class FileInspector;
class MultiInspector;

// Right-hand column of the main window. It switches on how many selected ids are
// still in the model's list: 1 → a FileInspector of that file (one kept while a single
// file stays selected, updated for each newer record or other file), 2+ → a
// MultiInspector of those files, 0 → the prompt "Select a file to see its details".
// Ids no longer listed count as 0.
class InspectorView : public QWidget
{
    Q_OBJECT
public:
    enum class Content { empty, single, multiple };

    explicit InspectorView(AppModel &model, QWidget *parent = nullptr);

    Content content() const { return m_content; }
    FileInspector *fileInspector() const;
    MultiInspector *multiInspector() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    AppModel &m_model;
    Content m_content = Content::empty;
    QStackedLayout *m_stack;
    QWidget *m_empty;
    QPointer<FileInspector> m_single;
    QPointer<MultiInspector> m_multi;
};

} // namespace folby
