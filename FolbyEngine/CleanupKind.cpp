/*
 * Keeps the texts of the clean-up kinds in one table and converts between a kind and its raw name.
 * The accessors use the kind's numeric value as the table index, so the rows must stand in the
 * order of the enumerators. The way back, from text to kind, walks allCases() and compares against
 * the same table.
 */
#include "FolbyEngine/CleanupKind.h"

namespace folby {

namespace {

struct Row
{
    const char16_t *raw;
    const char16_t *title;
    const char16_t *rule;
    const char16_t *symbol;
};

// Indexed by CleanupKind::Value.
constexpr Row rows[] = {
    { u"duplicates", u"Duplicates", u"Identical copies of the same file", u"square.on.square" },
    { u"oldInstallers", u"Old installers", u"Installers you've already used, or older than 30 days",
        u"shippingbox" },
    { u"forgottenDownloads", u"Forgotten downloads", u"In Downloads and not opened for 90 days",
        u"arrow.down.circle" },
    { u"oldScreenshots", u"Old screenshots", u"Screenshots older than 60 days",
        u"camera.viewfinder" },
    { u"bigOldVideos", u"Big old videos", u"Over 500 MB and not opened for 6 months",
        u"film.stack" },
    { u"unusedApps", u"Unused apps", u"Not opened for 6 months", u"app.badge.checkmark" },
    { u"largeFiles", u"Large files", u"Over 1 GB anywhere Folby can see", u"scalemass" },
};

} // namespace

QString CleanupKind::rawValue() const { return QString::fromUtf16(rows[m_value].raw); }

// The match is exact and case-sensitive: "largeFiles" gives a kind, "LargeFiles" or an empty text
// gives nothing.
std::optional<CleanupKind> CleanupKind::fromRawValue(QStringView text)
{
    for (CleanupKind kind : allCases())
        if (text == QStringView(rows[kind.value()].raw))
            return kind;
    return std::nullopt;
}

QString CleanupKind::title() const { return QString::fromUtf16(rows[m_value].title); }

QString CleanupKind::rule() const { return QString::fromUtf16(rows[m_value].rule); }

QString CleanupKind::symbol() const { return QString::fromUtf16(rows[m_value].symbol); }

// CleanupScanner::scan() makes its cards from this list, so a new kind needs an entry here as well
// as a table row.
const QList<CleanupKind> &CleanupKind::allCases()
{
    static const QList<CleanupKind> all = { duplicates, oldInstallers, forgottenDownloads,
        oldScreenshots, bigOldVideos, unusedApps, largeFiles };
    return all;
}

} // namespace folby
