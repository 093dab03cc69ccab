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

    // What a dialog was asked for: its accept button, its message, where it opens,
    // how many folders.
    struct Request
    {
        QString prompt;
        QString message;
        QString startIn;
        bool several = false;
    };

    // Several folders at once, starting in the folder chosen last (the home folder
    // before any was chosen); the accept button reads
    // `prompt` and the dialog shows `message` where they are given. An empty list means
    // the user cancelled.
    static QStringList chooseFolders(
        QWidget *parent, const QString &prompt = {}, const QString &message = {});
    // The folders or drives to add to the library from the sidebar and the home screen:
    // several, "Add to Folby", with its message.
    static QStringList chooseLocations(QWidget *parent);
    static QString locationPrompt() { return QStringLiteral("Add to Folby"); }
    static QString locationMessage()
    {
        return QStringLiteral("Choose folders or drives for Folby to show.");
    }
    // One folder, starting in `startIn` (when empty, the folder chosen last, else the
    // home folder); the accept button reads `prompt` and the dialog shows `message`.
    // None when the user cancels.
    static std::optional<QString> choose(QWidget *parent, const QString &prompt,
        const QString &message, const QString &startIn = {});

    // The answer of the next question (an empty list answers "cancel").
    static void setNextAnswer(std::optional<QStringList> folders);
    // The last question asked, answered by the dialog or by setNextAnswer(), and how
    // many were asked.
    static Request lastRequest();
    static int askCount();
    // The dialog's window title: "Choose Folders", or "Choose a Folder" for one.
    static QString title(const Request &request);

private:
    static QStringList ask(QWidget *parent, const Request &request);
};

} // namespace folby
