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

// Scrolling single-file inspector. One instance per file id: the pane replaces it when
// the selection moves to another file, and passes refreshed records of the same file
// through setItem(), which rebuilds the widgets but keeps the loaded text and the
// "Show all" toggle. The text section appears only when the loaded text is non-empty.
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

    // Empty optional until the text load finishes, and when the file has no text.
    const std::optional<QString> &ocr() const { return m_ocr; }
    bool hasText() const { return m_ocr && !m_ocr->isEmpty(); }
    bool textLoadFinished() const { return m_textLoaded; }
    bool showAllText() const { return m_showAllText; }
    const std::optional<InspectorText::Analysis> &analysis() const { return m_analysis; }

    // Object names of the visible sections, in layout order (used by tests).
    QStringList sectionNames() const;

signals:
    // Emitted once per load, with or without text.
    void textLoaded();
    // Emitted when the background analysis of the text has been applied.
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
