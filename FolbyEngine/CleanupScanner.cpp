/*
 * Finds the files that qualify for each clean-up kind and sums them up as cards. files() runs one
 * query or search per kind; scan() goes through the kinds in order, makes a card of each list, and
 * shares one set of paths among them so that a file listed twice adds to the common total once.
 * Duplicates take a separate route through duplicatesCard(), which keeps a few fields per copy.
 * The stop flag is read between kinds and handed to the duplicate search.
 */
#include "FolbyEngine/CleanupScanner.h"

#include "FolbyCore/Calendar.h"
#include "FolbyCore/Clock.h"
#include "FolbyCore/DataDirectory.h"
#include "FolbyEngine/DuplicateFinder.h"
#include "FolbyStore/FolbyDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;

namespace folby {

namespace {

// Cuts at the last dot only: "foo.tar.gz" gives "foo.tar", a name without a dot comes back whole.
QString fileStem(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

// The Name= of a desktop entry's main group; empty when it has none or is hidden.
QString desktopEntryName(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    bool inMainGroup = false;
    QString name;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(u'[')) {
            // The next group header ends the reading, so a Name= in a later group, such as an
            // action's, can't replace the application's own.
            if (inMainGroup)
                break;
            inMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // Translated keys such as Name[de] don't equal "Name", so only the untranslated name is
        // taken.
        if (key == u"Name")
            name = value;
        else if (key == u"Hidden" && value == u"true")
            return {};
    }
    return name;
}

} // namespace

// `home` decides only where Downloads is looked for; the two default application locations follow
// the account's home and change through their setters.
CleanupScanner::CleanupScanner(FolbyDatabase &db, QString home)
    : m_db(&db)
    , m_home(home.isEmpty() ? DataDirectory::home() : std::move(home))
    , m_now(&Clock::now)
    , m_entryFolders(
          { u"/usr/share/applications"_s, QDir::homePath() + u"/.local/share/applications"_s })
    , m_applicationsFolder(QDir::homePath() + u"/Applications"_s)
{ }

const QStringList &CleanupScanner::installerExtensions()
{
    static const QStringList list = { u"dmg"_s, u"pkg"_s, u"mpkg"_s, u"xip"_s, u"deb"_s, u"rpm"_s,
        u"flatpakref"_s, u"snap"_s, u"run"_s };
    return list;
}

const QStringList &CleanupScanner::applicationExtensions()
{
    static const QStringList list = { u"app"_s, u"appimage"_s };
    return list;
}

// The clock is read at each call, so two cut-offs of one scan can lie slightly apart.
QDateTime CleanupScanner::cutoffDays(int days) const
{
    return Calendar::current().shift(m_now(), Calendar::Unit::day, -days);
}

QDateTime CleanupScanner::cutoffMonths(int months) const
{
    return Calendar::current().shift(m_now(), Calendar::Unit::month, -months);
}

QList<FileItem> CleanupScanner::files(CleanupKind kind) const
{
    // The ages and sizes passed below repeat what the rule texts in CleanupKind.cpp say, for
    // instance 90 days for forgotten downloads and 500'000'000 for "Over 500 MB"; change both
    // together.
    switch (kind.value()) {
    case CleanupKind::duplicates: {
        QList<FileItem> extras;
        DuplicateFinder finder(*m_db);
        finder.setStopFlag(m_stop);
        // Each group's files are let go once its extra copies are taken: the groups and
        // the copies are never held whole side by side (tens of thousands of records in
        // a large library).
        QList<DuplicateGroup> groups = finder.exactGroups();
        for (DuplicateGroup &group : groups) {
            extras.append(group.extraCopies());
            group.files = {};
        }
        return extras;
    }
    case CleanupKind::oldInstallers:
        return oldInstallerFiles();
    case CleanupKind::forgottenDownloads:
        return m_db->staleFilesBelow(m_home + u"/Downloads"_s, cutoffDays(90), 5000);
    case CleanupKind::oldScreenshots:
        return m_db->screenshotsBefore(cutoffDays(60), 5000);
    case CleanupKind::bigOldVideos:
        return m_db->staleFiles(FileCategory::videos, 500'000'000, cutoffMonths(6), 5000);
    case CleanupKind::unusedApps:
        // Single-file applications where the applications root keeps them; one never
        // opened is never unused.
        return m_db->filesLastOpenedBefore(
            applicationExtensions(), m_applicationsFolder, cutoffMonths(6));
    case CleanupKind::largeFiles:
        return m_db->largeFiles(1'000'000'000, applicationExtensions(), 5000);
    }
    return {};
}

QList<FileItem> CleanupScanner::oldInstallerFiles() const
{
    const QList<FileItem> candidates = m_db->installerCandidates(installerExtensions());
    // Returning here saves reading the desktop entries when there is nothing to compare them with.
    if (candidates.isEmpty())
        return {};
    const QStringList appNames = installedAppNames();
    const QDateTime cutoff = cutoffDays(30);
    QList<FileItem> result;
    for (const FileItem &file : candidates)
        if (isOldOrUsedInstaller(file, cutoff, appNames))
            result.append(file);
    return result;
}

QStringList CleanupScanner::installedAppNames() const
{
    QStringList names;
    for (const QString &folder : m_entryFolders) {
        const QStringList entries
            = QDir(folder).entryList({ u"*.desktop"_s }, QDir::Files, QDir::Name);
        for (const QString &entry : entries) {
            const QString name = desktopEntryName(folder + u'/' + entry);
            if (!name.isEmpty())
                names.append(normalizedAppName(name));
        }
    }
    // QDir name filters ignore case unless told otherwise, so "Foo.AppImage" is found too and adds
    // "foo".
    const QStringList images
        = QDir(m_applicationsFolder).entryList({ u"*.appimage"_s }, QDir::Files, QDir::Name);
    for (const QString &image : images)
        names.append(normalizedAppName(fileStem(image)));
    // A name can normalise to nothing, such as one made of digits; it stays in the list and
    // isOldOrUsedInstaller() passes over it.
    return names;
}

QString CleanupScanner::normalizedAppName(const QString &name)
{
    // Longer words first wherever one holds another ("installer" before "install",
    // "macos" before "mac").
    static const QStringList words = {
        u"installer"_s,
        u"install"_s,
        u"setup"_s,
        u"universal"_s,
        u"arm64"_s,
        u"x86_64"_s,
        u"x64"_s,
        u"intel"_s,
        u"macos"_s,
        u"mac"_s,
        u"osx"_s,
        u"darwin"_s,
        u"latest"_s,
        u"amd64"_s,
        u"aarch64"_s,
        u"i386"_s,
        u"i686"_s,
        u"noarch"_s,
        u"linux"_s,
    };
    static const QRegularExpression version(
        u"v?\\d+(\\.\\d+)*"_s, QRegularExpression::UseUnicodePropertiesOption);
    QString text = name.toLower();
    // Words are cut wherever they occur, even inside a longer one: "Machinery" becomes "hinery".
    // Installer and application names both pass through here, so they still compare equal.
    for (const QString &word : words)
        text.replace(word, u" "_s);
    // Versions must go after the words: removed first, the digits of "x86_64" would vanish and
    // leave a stray "x" in the result.
    text.replace(version, u" "_s);
    QString letters;
    letters.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A letter above U+FFFF takes two UTF-16 units. The pair is joined so that it is tested as
        // one character, and the extra ++i below steps over its second half.
        const char32_t c = text[i].isHighSurrogate() && i + 1 < text.size()
            ? QChar::surrogateToUcs4(text[i], text[i + 1])
            : char32_t(text[i].unicode());
        if (QChar::isLetter(c))
            letters.append(QString::fromUcs4(&c, 1));
        if (c > 0xFFFF)
            ++i;
    }
    return letters;
}

bool CleanupScanner::isOldOrUsedInstaller(
    const FileItem &file, const QDateTime &cutoff, const QStringList &appNames)
{
    // An installer without an added date can qualify only through its name.
    if (const auto added = file.effectiveAddedAt(); added && *added < cutoff)
        return true;
    const QString stem = normalizedAppName(fileStem(file.name));
    for (const QString &app : appNames) {
        if (app.isEmpty())
            continue;
        // Either side may be the longer: "Foo Pro 3.deb" gives "foopro", which matches an
        // installed "foo", and the reverse holds too. The length test keeps a two-letter name from
        // matching whatever begins with it, and turns away an installer such as "setup.run", whose
        // stem normalises to nothing.
        const QString &shorter = app.size() <= stem.size() ? app : stem;
        const QString &longer = app.size() <= stem.size() ? stem : app;
        if (longer.startsWith(shorter) && shorter.size() >= 3)
            return true;
    }
    return false;
}

CleanupCard CleanupScanner::makeCard(CleanupKind kind, const QList<FileItem> &items) const
{
    CleanupCard card;
    card.kind = kind;
    card.count = int(items.size());
    for (const FileItem &file : items)
        card.bytes += file.reclaimableSize();
    // The four that free the most, the first listed first among equals: their places in
    // the list are ordered, not copies of the records.
    std::vector<qsizetype> bySize(size_t(items.size()));
    std::iota(bySize.begin(), bySize.end(), qsizetype(0));
    // The sort must be stable to keep the list's order among equals: sizes 5, 9, 9, 2, 7 give the
    // places 1, 2, 4, 0 as the first four.
    std::stable_sort(bySize.begin(), bySize.end(), [&items](qsizetype a, qsizetype b) {
        return items[a].reclaimableSize() > items[b].reclaimableSize();
    });
    // A file without an id uses up one of the four places, so the card can have fewer samples than
    // that.
    for (size_t i = 0; i < std::min<size_t>(4, bySize.size()); ++i)
        if (const FileItem &file = items[bySize[i]]; file.id)
            card.sampleIDs.append(*file.id);
    return card;
}

CleanupCard CleanupScanner::duplicatesCard(QSet<QString> &counted, qint64 &together) const
{
    // An extra copy as the card and the scan's total need it, with its place in the list
    // files() gives: its group's rank (what the group frees, then the order found), then
    // its place in the group.
    struct Copy
    {
        qint64 size;
        qint64 groupFrees;
        qsizetype group;
        qsizetype at;
        std::optional<qint64> id;
        QString path;
    };
    std::vector<Copy> copies;
    qsizetype groups = 0;
    DuplicateFinder finder(*m_db);
    finder.setStopFlag(m_stop);
    const bool whole = finder.eachExactGroup([&](DuplicateGroup &&group) {
        const qint64 frees = group.reclaimable();
        const QList<FileItem> extras = group.extraCopies();
        for (qsizetype at = 0; at < extras.size(); ++at) {
            const FileItem &file = extras[at];
            // The list of extra copies ends with this callback, so whatever the card, the total
            // and the ordering need later is copied out here.
            copies.push_back({ file.reclaimableSize(), frees, groups, at, file.id, file.path });
        }
        ++groups;
    });
    // An incomplete search drops every copy gathered so far: the card then shows a count of 0, and
    // `counted` and `together` stay as they were.
    if (!whole)
        copies.clear();

    CleanupCard card;
    card.kind = CleanupKind::duplicates;
    card.count = int(copies.size());
    for (const Copy &copy : copies) {
        card.bytes += copy.size;
        if (!counted.contains(copy.path)) {
            counted.insert(copy.path);
            together += copy.size;
        }
    }
    // The four that free the most, in the list's order among equals (as makeCard()).
    const auto first = [](const Copy &a, const Copy &b) {
        // Of two copies of 40 bytes, the one whose group frees 120 comes before the one whose
        // group frees 80; within a group the earlier place wins.
        if (a.size != b.size)
            return a.size > b.size;
        if (a.groupFrees != b.groupFrees)
            return a.groupFrees > b.groupFrees;
        return a.group != b.group ? a.group < b.group : a.at < b.at;
    };
    const size_t samples = std::min<size_t>(4, copies.size());
    // partial_sort() isn't stable, so `first` has to settle ties itself. Group and place together
    // differ for each copy, which leaves no two copies equal.
    std::partial_sort(copies.begin(), copies.begin() + qsizetype(samples), copies.end(), first);
    for (size_t i = 0; i < samples; ++i)
        if (copies[i].id)
            card.sampleIDs.append(*copies[i].id);
    return card;
}

// Does the whole work of scan() and drops the common total; call scan() once when both are needed.
QList<CleanupCard> CleanupScanner::cards() const { return scan().cards; }

CleanupScanner::Scan CleanupScanner::scan() const
{
    Scan result;
    // Files already counted, by their path (one row per path).
    QSet<QString> counted;
    for (CleanupKind kind : CleanupKind::allCases()) {
        // Stopping here leaves the result with fewer cards than there are kinds, so don't find a
        // card by its position. Relaxed order is enough because only the flag's own value matters.
        if (m_stop && m_stop->load(std::memory_order_relaxed))
            break;
        if (kind == CleanupKind::duplicates) {
            // Tens of thousands of copies in a large library: their records are not
            // all held at once.
            result.cards.append(duplicatesCard(counted, result.bytes));
            continue;
        }
        const QList<FileItem> items = files(kind);
        result.cards.append(makeCard(kind, items));
        // A 2 GB video listed under both big old videos and large files adds 2 GB to each card but
        // only once to result.bytes, under the earlier kind.
        for (const FileItem &file : items) {
            if (!counted.contains(file.path)) {
                counted.insert(file.path);
                result.bytes += file.reclaimableSize();
            }
        }
    }
    return result;
}

} // namespace folby
