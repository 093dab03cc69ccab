#include "FolbyUI/SelfTest/SelfTestInput.h"

#include "FolbyUI/Kit/CapsuleText.h"
#include "FolbyUI/Kit/ElidedLabel.h"
#include "FolbyUI/SelfTest/Suspend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

namespace folby::SelfTestInput {

namespace {

bool matches(const QWidget *w, const QString &name, bool prefix)
{
    return prefix ? w->objectName().startsWith(name) : w->objectName() == name;
}

} // namespace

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

QWidget *find(const QString &name, double seconds, QWidget *root)
{
    QWidget *found = nullptr;
    const QPointer<QWidget> guard(root); // a root drawn again while waiting is gone
    Suspend::until(seconds, [&] {
        if (root && !guard)
            return false;
        const QList<QWidget *> candidates
            = root ? root->findChildren<QWidget *>(name) : shown(name);
        for (QWidget *w : candidates) {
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
    return Suspend::until(1, [&] { return window->isActiveWindow(); });
}

bool click(QWidget *widget, Qt::KeyboardModifiers modifiers, std::optional<QPoint> at, bool right)
{
    if (!widget || !widget->isVisible() || !widget->isEnabled())
        return false;
    const QPoint point = at.value_or(widget->rect().center());
    QTest::mouseClick(widget, right ? Qt::RightButton : Qt::LeftButton, modifiers, point);
    QApplication::processEvents();
    return true;
}

bool type(QWidget *widget, const QString &text, int gapMs)
{
    if (!widget || !widget->isVisible() || !widget->isEnabled())
        return false;
    for (const QChar ch : text) {
        QTest::keyClicks(widget, QString(ch));
        Suspend::pause(gapMs);
    }
    return true;
}

bool press(QWidget *widget, int key, Qt::KeyboardModifiers modifiers)
{
    if (!widget || !widget->isVisible())
        return false;
    QTest::keyClick(widget, Qt::Key(key), modifiers);
    QApplication::processEvents();
    return true;
}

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
    QApplication::sendEvent(widget, &event);
    QApplication::processEvents();
    return true;
}

QMenu *menu(const QString &name) { return qobject_cast<QMenu *>(find(name, 1)); }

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
    if (const auto *field = qobject_cast<const QLineEdit *>(widget))
        return field->text().isEmpty() ? field->placeholderText() : field->text();
    if (const auto *capsule = qobject_cast<const CapsuleText *>(widget))
        return capsule->text();
    if (const auto *elided = qobject_cast<const ElidedLabel *>(widget))
        return elided->text();
    if (const auto *tabs = qobject_cast<const QTabWidget *>(widget))
        return tabs->tabText(tabs->currentIndex());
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
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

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

} // namespace folby::SelfTestInput
