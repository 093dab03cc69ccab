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

// Scroll area showing one file. Its owner keys it to a file id; setItem() takes a newer
// record of that id and rebuilds the widgets, keeping the loaded text and the
// expanded-text flag. The text section is built only for non-empty text.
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

    // Set once the text has been read; stays unset for a file without any.
    const std::optional<QString> &ocr() const { return m_ocr; }
    bool hasText() const { return m_ocr && !m_ocr->isEmpty(); }
    bool textLoadFinished() const { return m_textLoaded; }
    bool showAllText() const { return m_showAllText; }
    const std::optional<InspectorText::Analysis> &analysis() const { return m_analysis; }

    // Object names of the visible sections, in layout order (used by tests).
    QStringList sectionNames() const;

signals:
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
