#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyUI/Inspector/InspectorText.h"

#include <QPointer>
#include <QScrollArea>

#include <optional>

class QVBoxLayout;

namespace folby {

class AppModel;
class InspectorPreview;
class KitButton;
class TextExcerpt;

// The details of one file in the inspector column, scrolling as one column: preview,
// name with kind and size, four round actions, the suggested-name and sensitive-data
// notices, the facts card, "More details" and, once the file's text is known to hold
// something, "Text in this file". Its identity is the file's id: the pane makes a new
// one for every newly selected file, and hands an updated record of the same file to
// setItem(), which keeps the loaded text and the "Show all" state.
class FileInspector : public QScrollArea
{
    Q_OBJECT
public:
    static inline const QString moreOpenKey = QStringLiteral("inspector.moreOpen");
    static inline const QString textOpenKey = QStringLiteral("inspector.textOpen");

    FileInspector(AppModel &model, const FileItem &item, QWidget *parent = nullptr);

    const FileItem &item() const { return m_item; }
    std::optional<qint64> fileID() const { return m_item.id; }
    void setItem(const FileItem &item);

    // The recognised text as the load found it (none until then, and when there is none).
    const std::optional<QString> &ocr() const { return m_ocr; }
    bool hasText() const { return m_ocr && !m_ocr->isEmpty(); }
    bool textLoadFinished() const { return m_textLoaded; }
    bool showAllText() const { return m_showAllText; }
    const std::optional<InspectorText::Analysis> &analysis() const { return m_analysis; }

    // The sections shown, top to bottom, by object name.
    QStringList sectionNames() const;

signals:
    // The text load has stored its result (text or none).
    void textLoaded();
    // The text's word count and chips are known.
    void analysed();

private:
    void loadText();
    void rebuild();
    QWidget *makeTitle();
    QWidget *makeActions();
    QWidget *makeSuggestedNotice();
    QWidget *makeSensitiveNotice();
    QWidget *makeFacts();
    QWidget *makeMoreDetails();
    QWidget *makeTextSection();
    QWidget *folderButton();
    QWidget *sourceValue();

    AppModel &m_model;
    FileItem m_item;
    std::optional<QString> m_ocr;
    bool m_textLoaded = false;
    std::optional<InspectorText::Analysis> m_analysis;
    bool m_showAllText = false;
    QWidget *m_column;
    QVBoxLayout *m_layout;
    QPointer<InspectorPreview> m_preview;
};

} // namespace folby
