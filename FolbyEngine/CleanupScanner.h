#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyEngine/CleanupCard.h"
#include "FolbyEngine/CleanupKind.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace folby {

class FolbyDatabase;

// Which indexed files qualify for each kind of clean-up suggestion, and how much each
// kind would free. Reads the index (and, for installers, the installed applications);
// moves nothing. Keeps no state between calls: every call reads the index afresh and
// computes its cut-off dates anew. Any thread; callers run it as background work.
class CleanupScanner
{
public:
    // `home` is the folder whose "Downloads" holds forgotten downloads
    // (DataDirectory::home() when empty).
    explicit CleanupScanner(FolbyDatabase &db, QString home = {});

    // The files of the kind, in the kind's order. Throws the first database error.
    QList<FileItem> files(CleanupKind kind) const;
    // Seven cards, one per kind in CleanupKind::allCases() order. Throws the first error.
    QList<CleanupCard> cards() const;

    // The cards, and what they would free together: a file that qualifies for more
    // than one kind (an old screenshot among forgotten downloads, a large extra copy)
    // is counted once, where each card counts it.
    struct Scan
    {
        QList<CleanupCard> cards;
        qint64 bytes = 0;
    };
    // Throws the first error.
    Scan scan() const;

    // Installed application names, normalised: the Name= of the desktop entries in the
    // application folders (system first), then the AppImages in the applications folder.
    QStringList installedAppNames() const;

    // Lower case, installer and platform words and version numbers removed, letters only:
    // "Foo Installer V2.3.1 (arm64)" and "Foo" both become "foo".
    static QString normalizedAppName(const QString &name);

    // Installers added before the cut-off qualify; others when their name, normalised,
    // and an installed application's name begin one with the other (the shorter side at
    // least three characters).
    static bool isOldOrUsedInstaller(
        const FileItem &file, const QDateTime &cutoff, const QStringList &appNames);

    // Extensions of installer packages, and of the single-file applications.
    static const QStringList &installerExtensions();
    static const QStringList &applicationExtensions();

    // Seams for tests and scratch runs.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    // Folders of desktop entries (default /usr/share/applications, then
    // ~/.local/share/applications of the account's home).
    void setDesktopEntryFolders(QStringList folders) { m_entryFolders = std::move(folders); }
    // Where single-file applications are kept (default ~/Applications of the account).
    void setApplicationsFolder(QString folder) { m_applicationsFolder = std::move(folder); }
    // A flag that stops the duplicate search and the cards between two steps when set
    // (quitting): what was stopped is left out of the result. Null: never stopped.
    void setStopFlag(const std::atomic_bool *stop) { m_stop = stop; }

private:
    QDateTime cutoffDays(int days) const;
    QDateTime cutoffMonths(int months) const;
    QList<FileItem> oldInstallerFiles() const;
    CleanupCard makeCard(CleanupKind kind, const QList<FileItem> &items) const;
    // The duplicates' card as makeCard() makes it from files(CleanupKind::duplicates),
    // each group's extra copies kept as a few fields while the search goes on (see
    // scan()); their paths added to `counted`, and what those not counted before free
    // to `together`.
    CleanupCard duplicatesCard(QSet<QString> &counted, qint64 &together) const;

    FolbyDatabase *m_db;
    QString m_home;
    std::function<QDateTime()> m_now;
    QStringList m_entryFolders;
    QString m_applicationsFolder;
    const std::atomic_bool *m_stop = nullptr;
};

} // namespace folby
