/*
 * Finds widgets by object name, sends them synthetic mouse and keyboard events, and reads back
 * what they show. Input goes in through QTest or directly sent events, and helpers that depend on
 * a window or focus change poll for it through Suspend::until. A true result from an input helper
 * means the event was sent, not that the widget reacted to it. Measurements take two routes:
 * grabbing pixels, or rendering into a paint engine that records text and pictures; contrasts
 * joins both. Widgets may be deleted while events run, so waits hold a QPointer.
 */
#include "FolbyUI/SelfTest/SelfTestInput.h"

#include "FolbyUI/Kit/CapsuleText.h"
#include "FolbyUI/Kit/ElidedLabel.h"
#include "FolbyUI/SelfTest/Suspend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPixmap>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTextItem>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cmath>

namespace folby::SelfTestInput {

namespace {

bool matches(const QWidget *w, const QString &name, bool prefix)
{
    return prefix ? w->objectName().startsWith(name) : w->objectName() == name;
}

} // namespace

// Searches the top-level windows and their descendants, keeping visible matches. A hidden window
// is passed over together with its children.
QList<QWidget *> shown(const QString &name, bool prefix)
{
    QList<QWidget *> found;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (matches(top, name, prefix))
            found << top;
        for (QWidget *w : top->findChildren<QWidget *>()) {
            if (w->isVisible() && matches(w, name, prefix))
                found << w;
        }
    }
    return found;
}

// Polls until a visible widget of that name exists and returns null if none turns up in time. With
// a root only its descendants are searched, never the root itself; without one, shown() also
// considers the windows.
QWidget *find(const QString &name, double seconds, QWidget *root)
{
    QWidget *found = nullptr;
    const QPointer<QWidget> guard(root); // a root drawn again while waiting is gone
    Suspend::until(seconds, [&] {
        // The raw pointer keeps its old value after the widget is deleted, so only the guard can
        // tell. Without this return the search below would call into a deleted object.
        if (root && !guard)
            return false;
        const QList<QWidget *> candidates
            = root ? root->findChildren<QWidget *>(name) : shown(name);
        for (QWidget *w : candidates) {
            // findChildren also returns hidden widgets, so the branch with a root depends on this
            // test; shown() has already filtered its own.
            if (w->isVisible()) {
                found = w;
                return true;
            }
        }
        return false;
    });
    return found;
}

bool activate(QWidget *window)
{
    if (!window)
        return false;
    window->activateWindow();
    // Activation is granted by the window system and may arrive later, so the request above is
    // followed by a wait of up to a second.
    return Suspend::until(1, [&] { return window->isActiveWindow(); });
}

// Refuses a null, hidden or disabled widget. The point is in the widget's own coordinates and
// defaults to its centre.
bool click(QWidget *widget, Qt::KeyboardModifiers modifiers, std::optional<QPoint> at, bool right)
{
    if (!widget || !widget->isVisible() || !widget->isEnabled())
        return false;
    // A click into a window that is not the active one brings it to the front first, as
    // on a desktop (pop-ups take their clicks where they are).
    QWidget *window = widget->window();
    if (!QApplication::activePopupWidget() && !window->isActiveWindow()
        && window->windowType() != Qt::Popup)
        activate(window);
    const QPoint point = at.value_or(widget->rect().center());
    QTest::mouseClick(widget, right ? Qt::RightButton : Qt::LeftButton, modifiers, point);
    // Lets events posted by the click run before the caller looks at the outcome. The widget may
    // be gone after this, so it is not touched again.
    QApplication::processEvents();
    return true;
}

// True only when both the first click and the click on the answer were sent. The timer callback
// refers to this function's locals, so it must not outlive the call.
bool clickAndAnswer(QWidget *widget, const QString &dialog, const QString &answer)
{
    // The dialog's own event loop runs while the click is under way: the answer comes
    // from a timer that looks for the dialog from inside that loop.
    bool answered = false;
    // Stays invalid until the dialog is first seen, so the five seconds below count from its
    // appearance and not from the click.
    QElapsedTimer shown;
    QTimer look;
    look.setInterval(50);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget *box = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->objectName() == dialog)
                box = w;
        }
        if (!box)
            return;
        if (!shown.isValid())
            shown.start();
        QWidget *button = box->findChild<QWidget *>(answer);
        if (button && button->isVisible() && button->isEnabled()) {
            // Stopped before clicking, because click() processes events and another tick could
            // press the button a second time.
            look.stop();
            answered = click(button);
        } else if (shown.elapsed() > 5000) {
            // No usable answer button in time: closing the dialog ends its event loop, so that the
            // outer click can return. The result is then false.
            look.stop();
            box->close();
        }
    });
    look.start();
    // With a modal dialog this call does not return until the dialog has closed; the timer works
    // in the meantime.
    const bool clicked = click(widget);
    look.stop();
    return clicked && answered;
}

// Picks the receiver in the order a desktop would: an open pop-up first, then the focused widget,
// then the active window. Null when the application has none of them.
QWidget *keyTarget()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    return QApplication::activeWindow();
}

bool key(int key, Qt::KeyboardModifiers modifiers)
{
    QWidget *target = keyTarget();
    if (!target)
        return false;
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QApplication::processEvents();
    return true;
}

// Focus on a descendant counts too, so a composite widget has focus while its inner field does.
bool hasFocus(const QWidget *widget)
{
    const QWidget *focus = QApplication::focusWidget();
    return widget && focus && (focus == widget || widget->isAncestorOf(focus));
}

// Only waits for focus and never sets it: the caller must have clicked or otherwise moved focus
// beforehand. The window has to be active as well.
bool focusOn(QWidget *target, double seconds)
{
    const QPointer<QWidget> guard(target);
    return target && Suspend::until(seconds, [&] {
        return guard && guard->isVisible() && guard->window()->isActiveWindow() && hasFocus(guard);
    });
}

// Checks focus again before each character and stops with false once it is lost, leaving what was
// typed so far in place.
bool typeInto(QWidget *target, const QString &text, int gapMs)
{
    if (!focusOn(target))
        return false;
    const QPointer<QWidget> guard(target);
    for (const QChar ch : text) {
        if (!guard || !hasFocus(guard))
            return false;
        // The receiver is looked up anew for each character, since typing may open a pop-up that
        // takes the following keys.
        QTest::keyClicks(keyTarget(), QString(ch));
        Suspend::pause(gapMs); // a person's pace between two keys
    }
    return true;
}

bool keyInto(QWidget *target, int key, Qt::KeyboardModifiers modifiers)
{
    // The parameter hides the function of the same name, hence the qualified call.
    return focusOn(target) && SelfTestInput::key(key, modifiers);
}

// Sends the enter event itself, with local, window and global positions, then a mouse move, so the
// widget reacts wherever the real pointer is.
bool hover(QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return false;
    const QPoint point = widget->rect().center();
    QEnterEvent enter(point, widget->mapTo(widget->window(), point), widget->mapToGlobal(point));
    QApplication::sendEvent(widget, &enter);
    QTest::mouseMove(widget, point);
    QApplication::processEvents();
    return true;
}

bool contextMenu(QWidget *widget, std::optional<QPoint> at)
{
    if (!widget || !widget->isVisible())
        return false;
    const QPoint point = at.value_or(widget->rect().center());
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, widget->mapToGlobal(point));
    // Delivered synchronously: a handler that runs its menu with exec() holds this call until that
    // menu closes.
    QApplication::sendEvent(widget, &event);
    QApplication::processEvents();
    return true;
}

// Waits up to a second for the menu. Null also when the widget found by that name is not a QMenu.
QMenu *menu(const QString &name) { return qobject_cast<QMenu *>(find(name, 1)); }

// Looks the action up by object name, not by its visible text. A disabled, hidden or unplaced
// action counts as not found, and the menu is closed.
bool choose(QMenu *menu, const QString &action)
{
    if (!menu || !menu->isVisible())
        return false;
    for (QAction *a : menu->actions()) {
        if (a->objectName() != action)
            continue;
        const QRect rect = menu->actionGeometry(a);
        if (!a->isEnabled() || !a->isVisible() || rect.isEmpty())
            break;
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, rect.center());
        QApplication::processEvents();
        return true;
    }
    menu->close(); // nothing to choose: the menu does not stay open over what follows
    return false;
}

QString text(const QWidget *widget)
{
    if (!widget)
        return {};
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    // An empty field reports its placeholder, so the result alone does not tell typed text from a
    // hint.
    if (const auto *field = qobject_cast<const QLineEdit *>(widget))
        return field->text().isEmpty() ? field->placeholderText() : field->text();
    if (const auto *capsule = qobject_cast<const CapsuleText *>(widget))
        return capsule->text();
    if (const auto *elided = qobject_cast<const ElidedLabel *>(widget))
        return elided->text();
    if (const auto *tabs = qobject_cast<const QTabWidget *>(widget))
        return tabs->tabText(tabs->currentIndex());
    // Other classes are asked for a property called "text", declared or dynamic, and the
    // accessible name is the last resort.
    const QVariant property = widget->property("text");
    if (property.isValid())
        return property.toString();
    return widget->accessibleName();
}

QRect inWindow(const QWidget *widget)
{
    if (!widget)
        return {};
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// The whole widget must lie within its window: at x 700 and 120 wide in a window 800 wide it ends
// at 820 and fails. Clipping by a parent in between, or being covered, is not considered.
bool onScreen(const QWidget *widget)
{
    return widget && widget->isVisible() && !widget->size().isEmpty()
        && widget->window()->rect().contains(inWindow(widget));
}

namespace {

QImage picture(QWidget *widget)
{
    if (!widget || !widget->isVisible() || widget->size().isEmpty())
        return {};
    // RGB32 stores each pixel as one 32-bit value, which the callers rely on when they read scan
    // lines as QRgb.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The share of sampled pixels that differ from the commonest colour, taking every second pixel
// both ways. With 1250 samples of which 1000 share a colour, the result is 250 / 1250 = 0.2. A
// plain widget gives 0, as does one that cannot be grabbed.
double ink(QWidget *widget)
{
    const QImage image = picture(widget);
    if (image.isNull())
        return 0;
    // Colours rounded to 16 levels a channel, so anti-aliasing does not count as ink.
    QHash<QRgb, qint64> counts;
    qint64 total = 0;
    for (int y = 0; y < image.height(); y += 2) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2) {
            ++counts[line[x] & 0xF0F0F0];
            ++total;
        }
    }
    qint64 most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        most = qMax(most, it.value());
    return total ? double(total - most) / double(total) : 0;
}

// Mean grey value, 0 to 255, of the middle half in each direction, so borders weigh little. For a
// height of 40 it reads rows 10 to 29 in steps of three. Returns -1 when there is nothing to
// sample.
int lightness(QWidget *widget)
{
    const QImage image = picture(widget);
    if (image.isNull())
        return -1;
    qint64 sum = 0, n = 0;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; y += 3) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = image.width() / 4; x < image.width() * 3 / 4; x += 3) {
            sum += qGray(line[x]);
            ++n;
        }
    }
    return n ? int(sum / n) : -1;
}

double share(QWidget *widget, const QColor &color, int tolerance, const QRect &area)
{
    const QImage image = picture(widget);
    if (image.isNull())
        return 0;
    // The area is in pixels of the grabbed image. An empty one means the whole image; one entirely
    // outside leaves no pixels and yields 0.
    const QRect box = area.isEmpty() ? image.rect() : (area & image.rect());
    qint64 near = 0, total = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb px = line[x];
            // The tolerance limits the sum of the three channel differences, not each one: (204,
            // 97, 50) against (200, 100, 50) is 4 + 3 + 0 = 7. The comparison adds 1 or 0.
            near += qAbs(qRed(px) - color.red()) + qAbs(qGreen(px) - color.green())
                    + qAbs(qBlue(px) - color.blue())
                <= tolerance;
            ++total;
        }
    }
    return total ? double(near) / double(total) : 0;
}

namespace {

// A paint engine that keeps what it is asked to draw instead of drawing it.
class RecordingEngine : public QPaintEngine
{
public:
    // Claiming all features keeps QPainter from emulating missing ones, so text and pictures
    // arrive in the calls below with their transform in the state.
    explicit RecordingEngine(Painting &out)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , m_out(out)
    { }

    bool begin(QPaintDevice *) override
    {
        // Each widget is painted by a painter of its own, which sets what it needs.
        m_transform = QTransform();
        m_pen = QColor();
        m_opacity = 1;
        return true;
    }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only the parts flagged dirty are valid news, so the others keep their last recorded value.
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
        if (state.state() & QPaintEngine::DirtyPen)
            m_pen = state.pen().color();
        if (state.state() & QPaintEngine::DirtyOpacity)
            m_opacity = state.opacity();
    }

    void drawPixmap(const QRectF &r, const QPixmap &pixmap, const QRectF &source) override
    {
        picture(r, source, pixmap.devicePixelRatio());
    }
    void drawImage(const QRectF &r, const QImage &image, const QRectF &source,
        Qt::ImageConversionFlags) override
    {
        picture(r, source, image.devicePixelRatio());
    }
    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        // Text is positioned by its baseline. With y 30, ascent 12 and descent 4 the box runs from
        // 18 to 34.
        const QRectF box(
            at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        QColor color = m_pen;
        // Folds the painter's opacity into the colour: alpha 0.5 at opacity 0.5 is kept as 0.25,
        // so readers need only blend once.
        color.setAlphaF(color.alphaF() * m_opacity);
        m_out.texts.append({ item.text(), m_transform.mapRect(box), color });
    }

    // Shapes are not kept.
    void drawRects(const QRect *, int) override { }
    void drawRects(const QRectF *, int) override { }
    void drawLines(const QLine *, int) override { }
    void drawLines(const QLineF *, int) override { }
    void drawEllipse(const QRectF &) override { }
    void drawEllipse(const QRect &) override { }
    void drawPath(const QPainterPath &) override { }
    void drawPoints(const QPointF *, int) override { }
    void drawPoints(const QPoint *, int) override { }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override { }
    // The base class would split this into drawPixmap calls, which would record the tiles as
    // pictures.
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override { }

private:
    void picture(const QRectF &r, const QRectF &source, qreal dpr)
    {
        m_out.pictures.append({ m_transform.mapRect(r), source.size(), dpr });
    }

    Painting &m_out;
    QTransform m_transform;
    QColor m_pen;
    qreal m_opacity = 1;
};

// Stands in for the screen with the widget's size, resolution and pixel ratio, so that painting
// code sees the same metrics. It copies these values, but the Painting it fills must outlive it.
class RecordingDevice : public QPaintDevice
{
public:
    RecordingDevice(const QWidget *widget, Painting &out)
        : m_size(widget->size())
        , m_dpiX(widget->logicalDpiX())
        , m_dpiY(widget->logicalDpiY())
        , m_dpr(widget->devicePixelRatioF())
        , m_engine(out)
    { }
    ~RecordingDevice() override { }

    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // Pixels times 25.4 over dpi, in whole numbers: 960 pixels at 96 dpi give 960 * 254 /
            // 960 = 254 mm.
            return m_size.width() * 254 / (10 * m_dpiX);
        case PdmHeightMM:
            return m_size.height() * 254 / (10 * m_dpiY);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return m_dpiX;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return m_dpiY;
        case PdmDevicePixelRatio:
            // This metric is an integer, so 1.5 becomes 2; the scaled one below carries the
            // fraction.
            return qRound(m_dpr);
        case PdmDevicePixelRatioScaled:
            return qRound(m_dpr * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    int m_dpiX, m_dpiY;
    qreal m_dpr;
    // Mutable because paintEngine() is const yet must hand out a pointer that can be painted with.
    mutable RecordingEngine m_engine;
};

} // namespace

Painting painting(QWidget *widget)
{
    Painting out;
    if (!widget || !widget->isVisible() || widget->size().isEmpty())
        return out;
    RecordingDevice device(widget, out);
    // Passing DrawChildren alone includes child widgets but leaves out the window background.
    widget->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    return out;
}

namespace {

// WCAG's relative luminance of an opaque colour.
double luminance(const QColor &color)
{
    // Undoes the sRGB gamma so the channels can be added as linear light. The weights sum to 1:
    // black gives 0, white 1.
    const auto channel
        = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
        + 0.0722 * channel(color.blueF());
}

// The colour most pixels of `box` show, to 16 levels a channel (the glyphs' anti-aliased
// edges count apart), as the mean of the pixels of that level.
QColor mostCommon(const QImage &image, const QRect &box)
{
    // Per colour level: the sums of red, green and blue, then the pixel count. A new entry starts
    // at zero.
    QHash<QRgb, std::array<qint64, 4>> sums;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = box.left(); x <= box.right(); ++x) {
            auto &s = sums[line[x] & 0xF0F0F0];
            s[0] += qRed(line[x]);
            s[1] += qGreen(line[x]);
            s[2] += qBlue(line[x]);
            ++s[3];
        }
    }
    std::array<qint64, 4> best {};
    for (const auto &s : std::as_const(sums)) {
        if (s[3] > best[3])
            best = s;
    }
    if (best[3] == 0)
        return {};
    return QColor(int(best[0] / best[3]), int(best[1] / best[3]), int(best[2] / best[3]));
}

} // namespace

// The recording supplies each text's box and pen colour, which anti-aliased pixels would blur; the
// grab supplies the background. The whole window is grabbed because an ancestor may paint what
// lies behind the text.
QList<TextContrast> contrasts(QWidget *widget)
{
    QList<TextContrast> out;
    QWidget *window = widget ? widget->window() : nullptr;
    if (!window || !widget->isVisible())
        return out;
    const Painting painted = painting(widget);
    const QPixmap grabbed = window->grab();
    const QImage image = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = grabbed.devicePixelRatio();
    const QPoint offset = widget->mapTo(window, QPoint());
    for (const PaintedText &t : painted.texts) {
        if (t.text.trimmed().isEmpty())
            continue;
        const QRectF inWindow = t.box.translated(offset);
        // From window coordinates to image pixels: at ratio 2, a 30 by 12 box at (10, 20) becomes
        // 60 by 24 at (20, 40). It is rounded outward and cut to the image.
        const QRect box = QRectF(inWindow.topLeft() * ratio, inWindow.size() * ratio)
                              .toAlignedRect()
                              .intersected(image.rect());
        if (box.isEmpty())
            continue;
        const QColor background = mostCommon(image, box);
        if (!background.isValid())
            continue;
        // The pen as it lands on that background (a translucent pen blends into it).
        const double a = t.color.alphaF();
        const QColor pen = QColor::fromRgbF(float(t.color.redF() * a + background.redF() * (1 - a)),
            float(t.color.greenF() * a + background.greenF() * (1 - a)),
            float(t.color.blueF() * a + background.blueF() * (1 - a)));
        const double l1 = luminance(pen), l2 = luminance(background);
        // Lighter over darker, so the order of the colours does not matter: black on white gives
        // 1.05 / 0.05 = 21, equal colours 1. The last value tests the height of the text's box,
        // not its font size.
        out.append({ t.text, pen, background, (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05),
            t.box.height() >= 24 });
    }
    return out;
}

// Each pair is a key and the text expected after it, starting from the word with the cursor at its
// end. For "cat": catz, catzz, catz, cat, so the field ends as it began.
QList<std::pair<int, QString>> typoSteps(const QString &word)
{
    return {
        { Qt::Key_Z, word + u'z' },
        { Qt::Key_Z, word + QStringLiteral("zz") },
        { Qt::Key_Backspace, word + u'z' },
        { Qt::Key_Backspace, word },
    };
}

} // namespace folby::SelfTestInput
