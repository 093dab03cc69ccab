/*
 * Sends key events straight to the widget that Qt reports as focused.
 */
#include "tests/support/ui/Keyboard.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace folby::test {

void press(int key, Qt::KeyboardModifiers mods)
{
    QWidget *to
        = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    // A failure returns from this function only; the calling test goes on.
    QVERIFY(to);
    QTest::keyClick(to, Qt::Key(key), mods);
}

void type(const QString &text)
{
    QWidget *to = QApplication::focusWidget();
    QVERIFY(to);
    QTest::keyClicks(to, text);
}

} // namespace folby::test
