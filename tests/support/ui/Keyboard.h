#pragma once

#include <QString>
#include <Qt>

namespace folby::test {

// A key as a keyboard sends it: to the widget with the focus (the active window when
// none has it). Fails the test when neither is there.
void press(int key, Qt::KeyboardModifiers mods = {});

// Text typed into the widget with the focus. Fails the test when none has it.
void type(const QString &text);

} // namespace folby::test
