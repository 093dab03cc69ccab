#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace folby {

// The desktop's folder dialog (through its portal where there is one): folders only,
// modal. Tests queue the next answer instead of showing a dialog.
class FolderPicker
{
public:
    FolderPicker() = delete;

    // What a dialog was asked for: its accept button, its message, how many folders.
    struct Request
    {
        QString prompt;
        QString message;
        bool several = false;
    };

    // Several folders at once where the dialog allows it, no prompt, message or start
    // folder of its own; an empty list means the user cancelled.
    static QStringList chooseFolders(QWidget *parent);
    // One folder, starting in the home folder; the accept button reads `prompt`. None
    // when the user cancels.
    static std::optional<QString> choose(QWidget *parent, const QString &prompt, const QString &message);

    // The answer of the next question (an empty list answers "cancel").
    static void setNextAnswer(std::optional<QStringList> folders);
    // The last question asked, answered by the dialog or by setNextAnswer().
    static Request lastRequest();

private:
    static QStringList ask(QWidget *parent, const Request &request);
};

} // namespace folby
