#pragma once

#include "FolbyCore/FileCategory.h"
#include "FolbyCore/FileItem.h"
#include "FolbyEngine/CleanupCard.h"
#include "FolbyStore/CategoryStat.h"
#include "FolbyStore/SourceStat.h"
#include "FolbyUI/Model/ModelTypes.h"
#include "FolbyUI/Model/SidebarItem.h"
#include "FolbyUI/Model/WeeklyGrowth.h"
#include "FolbyUI/Theme/ThemeColor.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

namespace folby {

class AppModel;

// The rules of the home dashboard, apart from any painting: which sections show, the
// texts of the header, the example questions, the statistic cards, the recent strip,
// the clean-up and source cards and the shelves. Every function reads only its
// arguments, so the dashboard's texts can be checked without a window.
namespace HomeDashboard {

// --- Header --------------------------------------------------------------------------
// The dashboard sections show while there are indexed files or a crawl runs; else the
// empty state that adds a first location.
bool showsDashboard(qint64 totalCount, bool isIndexing);
// "SATURDAY, DECEMBER 12": weekday, day and month in the locale, upper-cased.
QString dateLine(const QDate &date, const QLocale &locale = QLocale());
// "Scanning · 1,204": the found count with the locale's grouping, nothing after it.
QString scanText(qint64 found, const QLocale &locale = QLocale());
// The centre symbol of the tidy ring: "checkmark" from 90, else "sparkles".
QString ringSymbol(int score);
// The part of the ring the arc covers, 0 to 1.
qreal ringFraction(int score);
QString ringAccessibleName(int score);

// --- Try asking ----------------------------------------------------------------------
struct AskExample
{
    QString title;
    QString query;
    QString symbol;
    bool sensitive = false;
};
const QList<AskExample> &askExamples();
// The numbers of chips the row tries, widest first.
inline constexpr int askVariants[] = { 4, 3, 2 };
// "+6 more" for four chips shown.
QString moreLabel(int chipsShown);

// --- Statistic cards -----------------------------------------------------------------
struct StatCardSpec
{
    enum class Extra { none, categoryBar, diskBar };
    QString symbol;
    ThemeColor color;
    QString label;
    bool isBytes = true; // the figure is a byte count, else a count
    qint64 value = 0;
    QString caption;
    std::optional<SidebarItem> target; // none: the card is inert
    Extra extra = Extra::none;
};
// The blue of disks and downloads.
inline constexpr ThemeColor diskBlue = ThemeColor::pair(0x2F7CF6, 0x67A3FF);
struct OverviewFacts
{
    qint64 totalCount = 0;
    qint64 totalBytes = 0;
    WeeklyGrowth growth;
    qint64 diskFree = 0;
    qint64 diskTotal = 0;
    qint64 reclaimableBytes = 0;
    bool isScanningCleanup = false;
    int cleanupCardCount = 0;
    qint64 sensitiveCount = 0;
};
OverviewFacts factsOf(const AppModel &model);
QList<StatCardSpec> overviewCards(const OverviewFacts &facts, const QLocale &locale = QLocale());
// " · +1.2 MB this week", " · −3 MB this week", or empty without history.
QString growthText(const WeeklyGrowth &growth);
// The figure of a count card: the number with the locale's grouping.
QString countFigure(qint64 count, const QLocale &locale = QLocale());

// --- Category bar --------------------------------------------------------------------
struct BarSegment
{
    FileCategory category;
    qint64 bytes = 0;
    qreal width = 0;
    QString tooltip; // "Images: 2 MB"
};
// One segment per category (in category order) with bytes above 0, each at least 2
// points wide, for a bar `width` points wide with 1.5 points between segments.
QList<BarSegment> categorySegments(const CategoryStatMap &stats, qreal width);

// --- Recent strip --------------------------------------------------------------------
inline const QStringList recentTabTitles
    = { QStringLiteral("Photos"), QStringLiteral("Documents"), QStringLiteral("Videos") };
FileList recentItems(const AppModel &model, int tab);
qreal recentAspect(int tab);
SidebarItem recentSeeAllTarget(int tab);

// --- Clean-up and sources cards -------------------------------------------------------
inline constexpr int cardRowLimit = 5;
QList<CleanupCard> cleanupRows(const CleanupCardList &cards);
// "3 items · " (the first run of the row's figure text).
QString cleanupRowCount(const CleanupCard &card);
struct EmptyLine
{
    QString symbol;
    QString text;
};
EmptyLine cleanupEmptyLine(bool isScanning);
QList<SourceStat> sourceRows(const SourceStatList &stats);
// "1,204 · 3.2 MB": a bare number, no "items".
QString sourceRowFigures(const SourceStat &stat, const QLocale &locale = QLocale());
inline const QString sourcesEmptyText = QStringLiteral(
    "Downloads from Gmail, WhatsApp, Slack and the web will show up here, grouped by where "
    "they came from.");

// --- Shelves -------------------------------------------------------------------------
// "12 items · 3 MB"; zeros without a statistic.
QString shelfFigures(const std::optional<CategoryStat> &stat);
// "Images, 12 items, 3 MB".
QString shelfAccessibleName(FileCategory category, const std::optional<CategoryStat> &stat);

} // namespace HomeDashboard

} // namespace folby
