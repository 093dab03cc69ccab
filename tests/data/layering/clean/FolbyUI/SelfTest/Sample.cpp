#include "FolbyUI/SelfTest/Sample.h"

#include "FolbyUI/SelfTest/Suspend.h"

// The tool's pause, declared and defined, is not a wait.
void pause(int milliseconds);
void Sample::pause(int milliseconds) { Suspend::pause(milliseconds); }

bool Sample::type(const QString &text)
{
    for (const QChar ch : text)
        Suspend::pause(gap); // a person's pace between two keys
    QTimer::singleShot(0, this, [this] { done(); });
    return true;
}

#include "Sample.moc"
