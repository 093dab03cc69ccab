#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>

class QMenu;
class QWidget;

namespace folby {

// How the self-test acts and looks the way a person does: it finds a control by its
// object name among the windows shown, clicks it or types into it with real input
// events, and reads back what is drawn (texts, places in the window, painted pixels).
// Nothing here calls the model.
namespace SelfTestInput {

// The shown widgets named `name` (or, with `prefix`, whose name starts with it) in
// every top-level window, in creation order.
QList<QWidget *> shown(const QString &name, bool prefix = false);
// The first shown widget named `name` under `root` (any window when null), waiting up
// to `seconds` for one to appear.
QWidget *find(const QString &name, double seconds = 3, QWidget *root = nullptr);

// Makes `window` the active window (where keys and shortcuts go), waiting up to a
// second; false when it does not become active.
bool activate(QWidget *window);
// A left click (or right with `right`) in the middle of `widget`, or at `at` in its
// coordinates, its window brought to the front first as a desktop does. False when
// there is nothing to click: null, hidden or disabled.
bool click(QWidget *widget, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
    std::optional<QPoint> at = std::nullopt, bool right = false);

// Clicks `widget`, which opens the modal dialog named `dialog` (the click returns only
// once it is answered), and clicks that dialog's `answer` button as soon as it shows.
// False when the dialog did not show, or its button could not be clicked within a few
// seconds (the dialog is then closed, unanswered, so the run goes on).
bool clickAndAnswer(QWidget *widget, const QString &dialog, const QString &answer);

// Keys go where a keyboard's go: to an open pop-up, else to the widget with the focus,
// else to the active window. Null when there is none of these.
QWidget *keyTarget();
// One key (with modifiers) to the key target; false when there is none.
bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Whether `widget` (or a widget inside it) has the keyboard focus.
bool hasFocus(const QWidget *widget);
// Waits up to `seconds` for `target` to hold the keyboard: its window active and the
// focus in it (a sheet or panel takes the keyboard a moment after it shows, and on a
// real display only once the window manager has activated its window).
bool focusOn(QWidget *target, double seconds = 3);
// Types `text` into `target` one key at a time, `gapMs` apart (the event loop runs in
// between, as it does between a person's keystrokes), once it holds the keyboard
// (`focusOn`).
// False, with nothing typed, when it never does, or when it loses the keyboard between
// two keys (the rest would go elsewhere).
bool typeInto(QWidget *target, const QString &text, int gapMs = 0);
// One key to `target` once it holds the keyboard; false, with nothing sent, otherwise.
bool keyInto(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The keys a typing check sends after `word`, with the text each leaves in the field: a
// letter no file name holds, twice, then Backspace twice, back to the word.
QList<std::pair<int, QString>> typoSteps(const QString &word);
// The pointer comes to rest over `widget` (what shows hover actions).
bool hover(QWidget *widget);
// A right click's context-menu request at `at` (the middle when absent) in `widget`.
bool contextMenu(QWidget *widget, std::optional<QPoint> at = std::nullopt);
// The shown pop-up menu named `menu`, waiting up to a second for it.
QMenu *menu(const QString &name);
// Clicks the entry named `action` of a shown menu; false when it has no such entry
// or it is disabled.
bool choose(QMenu *menu, const QString &action);

// The text a widget shows: a label's, a button's, a field's, or its "text" property.
QString text(const QWidget *widget);
// Where a widget is drawn in its window.
QRect inWindow(const QWidget *widget);
// Shown, with a size, and drawn wholly inside its window.
bool onScreen(const QWidget *widget);
// The share of a widget's painted pixels that differ from its most common colour:
// 0 for a blank, uniform or null picture.
double ink(QWidget *widget);
// The mean lightness (0–255) of the pixels a widget paints in its middle.
int lightness(QWidget *widget);
// The share of a widget's pixels (0–1) within `tolerance` of `color`, in `area` (the
// whole widget when empty).
double share(QWidget *widget, const QColor &color, int tolerance = 40, const QRect &area = {});

// What a widget paints, as its painter is asked to paint it: the texts with the box
// each covers and its pen colour, and the pictures with the box each covers and the
// pixels it brings, all in the widget's own coordinates (its children included).
struct PaintedText
{
    QString text;
    QRectF box;
    QColor color;
};
struct PaintedPicture
{
    QRectF box;
    QSizeF pixels; // of the source part drawn into the box
    qreal devicePixelRatio = 1;
};
struct Painting
{
    QList<PaintedText> texts;
    QList<PaintedPicture> pictures;
};
Painting painting(QWidget *widget);

// Each text a widget paints, with the contrast (WCAG's ratio, 1–21) of its pen colour
// against the background it is drawn on in its window: the colour most of the text's box
// shows, the glyphs' own pixels aside. `large` when its box is at least 24 px high
// (18 pt or more), where a ratio of 3 reads as 4.5 does for body text.
struct TextContrast
{
    QString text;
    QColor color;
    QColor background;
    double ratio = 1;
    bool large = false;
    // The least ratio a person reads it at: 4.5 for body text, 3 for large.
    double required() const { return large ? 3.0 : 4.5; }
};
QList<TextContrast> contrasts(QWidget *widget);

} // namespace SelfTestInput

} // namespace folby
