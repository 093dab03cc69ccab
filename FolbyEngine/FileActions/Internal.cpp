/*
 * Holds the sentences shown when a file is not acted on, each built on the first call of its
 * function and shared by reference afterwards.
 */
#include "FolbyEngine/FileActions/Internal.h"

namespace folby::detail {

const QString &textOpenElsewhere()
{
    // A local static is initialised once, even when threads race to the first call, and does not
    // depend on the initialisation order of other source files. The reference stays valid until
    // the program's statics are destroyed.
    static const QString t = QStringLiteral("It's open in another app.");
    return t;
}

const QString &textRunning()
{
    static const QString t = QStringLiteral("The app is running.");
    return t;
}

const QString &textGone()
{
    static const QString t = QStringLiteral("It was already moved or deleted.");
    return t;
}

const QString &textReplaced()
{
    static const QString t = QStringLiteral("It changed since Folby last looked at it.");
    return t;
}

const QString &textAlreadyThere()
{
    static const QString t = QStringLiteral("It's already in that folder.");
    return t;
}

const QString &textEnterDifferentName()
{
    static const QString t = QStringLiteral("Enter a different name.");
    return t;
}

const QString &textNameTaken()
{
    static const QString t = QStringLiteral("A file with that name already exists.");
    return t;
}

const QString &textCouldntRecord()
{
    // stopBatch uses this both as the reason shown to the user and as the one written to the
    // journal.
    static const QString t = QStringLiteral("Couldn't record the change.");
    return t;
}

const QString &textCouldntZip()
{
    static const QString t = QStringLiteral("Couldn't create the zip.");
    return t;
}

const QString &textPermission()
{
    // FileActions::failureText puts this in place of the system's own message for permission
    // errors.
    static const QString t = QStringLiteral("Folby doesn't have permission to move it.");
    return t;
}

const QString &textDiskNotConnected()
{
    static const QString t = QStringLiteral("The disk isn't connected.");
    return t;
}

const QString &textInterruptedBefore()
{
    static const QString t = QStringLiteral("Interrupted before it moved.");
    return t;
}

const QString &textInterruptedAfter()
{
    static const QString t
        = QStringLiteral("Interrupted; the file moved but its new place wasn't recorded.");
    return t;
}

} // namespace folby::detail
