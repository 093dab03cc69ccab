#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace folby {

// The confirmation of a destructive action: a title, a message, the destructive action
// and Cancel. Tests install a handler that answers at once, so none waits on a dialog.
class ConfirmDialog
{
public:
    ConfirmDialog() = delete;

    struct Question
    {
        QString title;
        QString message;
        QString action;
    };
    using Handler = std::function<bool(const Question &)>;

    // True when the user chose the action.
    static bool ask(QWidget *parent, const Question &question);
    // Replaces the dialog (an empty handler restores it).
    static void setHandler(Handler handler);
};

} // namespace folby
