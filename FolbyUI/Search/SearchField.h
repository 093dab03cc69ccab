#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLineEdit;
class QVariantAnimation;

namespace folby {

class AppModel;
class Keycap;
class SuggestionTicker;

// The search box in the centre of the toolbar: a 480 × 34 capsule that edits the
// model's search text at every keystroke (the model searches at once; there is no
// button). Taking focus by a click, Tab or the search command enters search mode,
// except within the field's first second on screen (unless a focus request was ever
// made); focus handed back on window activation never does. Escape clears the text, and in an empty
// field drops focus and leaves search mode. Return forgets the file selection and remembers the
// search. While the text is empty it shows the suggestion ticker and the Ctrl+F key; otherwise a
// clear button.
class SearchField : public QWidget
{
    Q_OBJECT
public:
    explicit SearchField(AppModel &model, QWidget *parent = nullptr);

    static constexpr int fieldWidth = 480, fieldHeight = 34;
    // Room around the capsule for its shadow, on every side.
    static constexpr int shadowMargin = 8;

    QLineEdit *lineEdit() const { return m_edit; }
    // The ticker while the text is empty, else none.
    SuggestionTicker *ticker() const { return m_ticker; }
    QAbstractButton *clearButton() const { return m_clear; }
    Keycap *keycap() const { return m_keycap; }
    bool isFocused() const { return m_focused; }

    // A monotonic clock in milliseconds (tests step it by hand). Setting it also counts
    // as the field coming on screen now.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock);

    // Draws the search glyph: a gradient tile with a white magnifying glass.
    static void paintGlyph(QPainter &painter, const QRectF &tile);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setFocused(bool focused, Qt::FocusReason reason = Qt::OtherFocusReason);
    // Enters search mode unless the field appeared under a second ago by itself.
    void enterUnlessJustShown();
    static bool enteredByPerson(Qt::FocusReason reason);
    void followText();
    void layoutTextArea();

    AppModel &m_model;
    Clock m_clock;
    qint64 m_appearedAt = 0;
    int m_lastFocusToken = 0;
    bool m_focused = false;
    // Focus came by Tab: a person's Tab when the control it came from is still shown;
    // a control that hides hands its focus on the same way (decided on focusChanged).
    bool m_tabPending = false;
    bool m_hovering = false;
    qreal m_focusLook = 0; // 0 unfocused … 1 focused
    QVariantAnimation *m_focusAnimation;
    QWidget *m_textArea;
    QLineEdit *m_edit;
    SuggestionTicker *m_ticker = nullptr;
    QAbstractButton *m_clear;
    Keycap *m_keycap;
};

} // namespace folby
