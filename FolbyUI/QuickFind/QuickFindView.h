#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;

namespace folby {

class QuickFindState;
class QuickFindTile;
class SymbolButton;
class SymbolGlyph;
class ThemedLabel;

// Everything the Quick Find panel shows, 720 × 330: the search row (mark, field, Clear,
// "esc"), the chips of the parsed query, the strip of result tiles (or "Start typing to
// find a file" / "No matches"), and the hint bar with the keys and the selected file's
// folder. Keyboard first: the field keeps the focus; Left and Right move the selection,
// Return opens the file, Ctrl+Return shows it in Files, Ctrl+Y previews it, Escape
// closes an open preview, else the panel. Open and reveal close the panel too; a click
// on a tile selects it and leaves the keyboard with the field.
class QuickFindView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 720, panelHeight = 330;

    QuickFindView(QuickFindState &state, std::function<void()> close, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QList<QuickFindTile *> tiles() const { return m_tiles; }
    // Open (or, with `reveal`, show in Files) the selected file, then close. Nothing
    // without a selection.
    void openSelected(bool reveal);
    // Moves the selection by -1 or +1 within the results; false (the key is not ours)
    // when there are none.
    bool moveSelection(int step);
    // The opener of files; tests replace it.
    void setOpener(std::function<void(const QString &path, bool reveal)> opener)
    {
        m_opener = std::move(opener);
    }
    // Rounded corners on a see-through window (the default); square ones, painted in
    // the panel's own colour with a 1-px border, where nothing composites the panel.
    void setRoundedCorners(bool rounded);
    bool roundedCorners() const { return m_rounded; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void syncQuery();
    void syncChips();
    void syncResults();
    void syncSelection(bool scroll);
    void syncFolder();

    QuickFindState &m_state;
    std::function<void()> m_close;
    bool m_rounded = true;
    std::function<void(const QString &, bool)> m_opener;
    QLineEdit *m_field;
    SymbolButton *m_clear;
    QWidget *m_chipsRow;
    QHBoxLayout *m_chips;
    QStackedWidget *m_results;
    QScrollArea *m_strip;
    QWidget *m_stripContent;
    QHBoxLayout *m_stripLayout;
    QWidget *m_empty;
    SymbolGlyph *m_emptyMark;
    ThemedLabel *m_emptyText;
    QWidget *m_folder;
    ThemedLabel *m_folderText;
    QList<QuickFindTile *> m_tiles;
    QPointer<QVariantAnimation> m_scroll;
};

} // namespace folby
