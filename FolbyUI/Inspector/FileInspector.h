#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyUI/Inspector/InspectorText.h"
#include "FolbyUI/Rules/InspectorFacts.h"

#include <QPointer>
#include <QScrollArea>

#include <array>
#include <optional>

class QVBoxLayout;

namespace folby {

class AppModel;
class InspectorPreview;
class KitButton;
class SymbolGlyph;
class TextExcerpt;
class ThemedLabel;
class WrappingText;

// Scroll area showing one file. setItem() takes a newer record of the file, keeping
// the loaded text and the expanded-text flag, or another file, whose text is read
// afresh. Either way the sections are updated in place: only a section whose form
// changes (a row more or less, a notice, the text) is made again, so stepping through
// files costs a few label changes. The text section is built only for non-empty text.
class FileInspector : public QScrollArea
{
    Q_OBJECT
public:
    static inline const QString moreOpenKey = QStringLiteral("inspector.moreOpen");
    static inline const QString textOpenKey = QStringLiteral("inspector.textOpen");

    FileInspector(AppModel &model, const FileItem &item, QWidget *parent = nullptr);

    const FileItem &item() const { return m_item; }
    void setItem(const FileItem &item);

    bool hasText() const { return m_ocr && !m_ocr->isEmpty(); }
    bool textLoadFinished() const { return m_textLoaded; }
    bool showAllText() const { return m_showAllText; }

    // Object names of the visible sections, in layout order (used by tests).
    QStringList sectionNames() const;

private:
    // The sections, in the order they are laid out; the optional ones may be absent.
    enum Section { preview, title, actions, suggested, sensitive, facts, more, text, sectionCount };

    void loadText();
    // Brings every section up to date with the file and its text.
    void showItem();
    // Puts `made` in the section's place (nullptr: the section goes).
    void place(Section section, QWidget *made);
    QWidget *makeTitle();
    QWidget *makeActions();
    QWidget *makeSuggestedNotice();
    QWidget *makeSensitiveNotice();
    QWidget *makeFacts(const QList<InspectorFacts::Row> &rows);
    QWidget *makeMoreDetails(const QList<InspectorFacts::Row> &rows);
    QWidget *makeTextSection();
    QWidget *folderButton();
    QWidget *sourceValue();

    AppModel &m_model;
    FileItem m_item;
    std::optional<QString> m_ocr;
    bool m_textLoaded = false;
    std::optional<InspectorText::Analysis> m_analysis;
    bool m_showAllText = false;
    quint64 m_textRound = 0; // the read of the text that still applies
    QWidget *m_column;
    QVBoxLayout *m_layout;
    std::array<QWidget *, sectionCount> m_sections {};
    // What the sections show, to tell an in-place update from a new section.
    InspectorPreview *m_preview = nullptr;
    WrappingText *m_name = nullptr;
    SymbolGlyph *m_kindMark = nullptr;
    ThemedLabel *m_kindText = nullptr;
    bool m_actionsForText = false;
    QString m_suggestedShown;
    QString m_sensitiveShown;
    QList<InspectorFacts::Row> m_factRows;
    QList<QWidget *> m_factValues; // one per row: its value widget
    QList<InspectorFacts::Row> m_moreRows;
    QList<QWidget *> m_moreValues;
    WrappingText *m_path = nullptr;
    bool m_textStale = true; // the text section no longer shows the text and its analysis
};

} // namespace folby
