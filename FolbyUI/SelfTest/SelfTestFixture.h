#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace folby {

// The sample library both developer tools run against, written fresh on every run
// because what the engine reads from a file (its dates, where a download came from,
// the camera of a photo, the text in a picture) cannot be kept in the source tree.
// Every date is a calendar day relative to `now`: "today" (at an hour of today that has
// passed), "yesterday", "3 days ago", "four months ago", whatever the hour of the run.
//
// The folder it writes into must be empty or hold an earlier fixture (it carries the
// marker file); anything else is refused, so a real folder is never written to.
class SelfTestFixture
{
public:
    SelfTestFixture() = delete;

    // The hidden file that marks a folder as a fixture this class wrote.
    static inline const QString markerName = QStringLiteral(".folby-fixture");
    // The top folders of the fixture, each indexed as a root of kind "folder".
    static QStringList rootNames();

    // Whether `home` may be (re)written: absent, empty, or an earlier fixture.
    static bool isWritable(const QString &home);
    // A file the fixture wrote: its path under the home and the date it carries.
    struct File
    {
        QString path;
        QDateTime date;
        QString content; // what its bytes are made of: equal for two files of equal bytes
    };
    // The fixture's sets of identical files (two or more of one content each), by path.
    static QList<QStringList> exactCopies(const QList<File> &files);

    // Clears an earlier fixture and writes the sample files under `home`, listing them
    // in `files` when given. Returns false, with the reason in `error`, when the folder
    // is refused or a file cannot be written.
    static bool write(
        const QString &home, const QDateTime &now, QString *error, QList<File> *files = nullptr);
    // The date of a sample `ageDays` old: floor(ageDays) calendar days before `now`'s
    // local day; today's always before `now` and after the day's start.
    static QDateTime placed(double ageDays, const QDateTime &now);
    // The root folders under `home`, as absolute paths.
    static QStringList roots(const QString &home);
};

} // namespace folby
