#pragma once

#include "FolbyUI/Model/ModelTypes.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace folby {

class AppModel;
class FileInspector;
class MultiInspector;

// The inspector column: what is selected in the current file list. One selected
// listed file: its FileInspector (a new one for every newly selected file, the same
// one kept when only the file's record changes); two or more: the MultiInspector of
// the listed selected files; none: the prompt "Select a file to see its details".
// The choice counts the selected files that are listed, not the selected ids, so a
// selection whose files have left the list shows the prompt.
class InspectorView : public QWidget
{
    Q_OBJECT
public:
    enum class Content { empty, single, multiple };

    explicit InspectorView(AppModel &model, QWidget *parent = nullptr);

    static Content contentFor(const FileList &selectedFiles);
    Content content() const { return m_content; }
    FileInspector *fileInspector() const;
    MultiInspector *multiInspector() const;

signals:
    // The content was chosen again (tests wait on it).
    void contentChanged();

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
