/*
 * Holds the home screen's decisions and wording as free functions, apart from the widgets that
 * show them. factsOf copies the needed figures out of the model, and overviewCards turns that copy
 * into card descriptions without touching the model again. The other functions pick rows, pair
 * tabs with their content and format figures. None of them keeps state between calls beyond
 * constants built once, so they can be called in any order.
 */
#include "FolbyUI/Home/HomeDashboard.h"

#include "FolbyCore/ByteFormat.h"
#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QRegularExpression>

#include <cmath>

namespace folby::HomeDashboard {

namespace {
// Carries its own spaces, so the parts on either side are joined without adding more.
const QString middleDot = QStringLiteral(" \u00B7 ");
}

// An empty library still gets the dashboard while indexing runs.
bool showsDashboard(qint64 totalCount, bool isIndexing) { return totalCount != 0 || isIndexing; }

QString dateLine(const QDate &date, const QLocale &locale)
{
    // Weekday, day and month, in the order the locale writes a long date.
    // Compiled once: Home's header asks for this line at each refresh.
    static const QRegularExpression year(QStringLiteral("[,.\\s]*y+[,.]?"));
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Takes the punctuation before the year with it: "dddd, MMMM d, yyyy" becomes "dddd, MMMM d".
    // Where the year comes first, a leading space is left over, which the trim removes.
    format.remove(year);
    format = format.trimmed();
    if (format.isEmpty())
        format = QStringLiteral("dddd, MMMM d");
    return locale.toString(date, format).toUpper();
}

QString scanText(qint64 found, const QLocale &locale)
{
    return QStringLiteral("Scanning") + middleDot + locale.toString(found);
}

QString ringSymbol(int score)
{
    // The boundary belongs to the upper side: 90 gets the check mark, 89 the sparkles.
    return score >= 90 ? QStringLiteral("checkmark") : QStringLiteral("sparkles");
}

// Scores outside 0 to 100 are held at the ends: 85 gives 0.85, 130 gives 1 and -5 gives 0.
qreal ringFraction(int score) { return std::clamp(qreal(score) / 100.0, 0.0, 1.0); }

QString ringAccessibleName(int score) { return QStringLiteral("Tidy score %1 percent").arg(score); }

const QList<AskExample> &askExamples()
{
    static const QList<AskExample> examples = {
        { QStringLiteral("Today's screenshots"), QStringLiteral("screenshots from today"),
            QStringLiteral("camera.viewfinder"), false },
        { QStringLiteral("PDFs from the last 2 days"),
            QStringLiteral("pdfs downloaded in last 2 days"), QStringLiteral("doc.richtext"),
            false },
        { QStringLiteral("Sensitive files"), QStringLiteral("sensitive files"),
            QStringLiteral("lock.shield"), true },
        { QStringLiteral("Zips I downloaded"), QStringLiteral("zip files downloaded"),
            QStringLiteral("doc.zipper"), false },
        { QStringLiteral("Photos from my iPhone this month"),
            QStringLiteral("photos from my iphone this month"), QStringLiteral("iphone"), false },
        { QStringLiteral("Videos over 500 MB"), QStringLiteral("videos over 500 mb"),
            QStringLiteral("film"), false },
        { QStringLiteral("Downloads I never opened"), QStringLiteral("downloads never opened"),
            QStringLiteral("eye.slash"), false },
        { QStringLiteral("Invoices and bills"), QStringLiteral("invoice"),
            QStringLiteral("doc.text.magnifyingglass"), false },
        { QStringLiteral("Screenshots with passwords or OTPs"),
            QStringLiteral("sensitive screenshots"), QStringLiteral("key"), true },
        { QStringLiteral("ID documents"), QStringLiteral("id documents"),
            QStringLiteral("person.text.rectangle"), true },
    };
    return examples;
}

QString moreLabel(int chipsShown)
{
    // The count follows the list, so a new example needs no change here.
    return QStringLiteral("+%1 more").arg(askExamples().size() - chipsShown);
}

OverviewFacts factsOf(const AppModel &model)
{
    OverviewFacts f;
    f.totalCount = model.totalCount();
    f.totalBytes = model.totalBytes();
    f.growth = model.growth();
    f.diskFree = model.diskFree();
    f.diskTotal = model.diskTotal();
    f.reclaimableBytes = model.reclaimableBytes();
    f.isScanningCleanup = model.isScanningCleanup();
    f.cleanupCardCount = int(model.cleanupCards().size());
    f.sensitiveCount = model.sensitiveCount();
    return f;
}

QString growthText(const WeeklyGrowth &growth)
{
    // Without history there is nothing to compare with, so the caption ends after the file count.
    if (!growth.hasHistory)
        return {};
    const QString sign = growth.total < 0 ? QStringLiteral("\u2212") : QStringLiteral("+");
    // The sign is written separately and the size formatted from the absolute value. The leading
    // separator lets overviewCards append the result directly; a growth of zero reads as plus.
    return middleDot + sign + ByteFormat::shortString(std::llabs(growth.total))
        + QStringLiteral(" this week");
}

QString countFigure(qint64 count, const QLocale &locale) { return locale.toString(count); }

QList<StatCardSpec> overviewCards(const OverviewFacts &f, const QLocale &locale)
{
    // The flag before each figure is true for the three byte amounts and false for the count of
    // sensitive files. The first two cards carry no target, while the last two name the sidebar
    // item they belong to.
    QList<StatCardSpec> cards;
    cards.append({ QStringLiteral("square.stack.3d.up"), Theme::accent, QStringLiteral("Library"),
        true, f.totalBytes,
        locale.toString(f.totalCount) + QStringLiteral(" files") + growthText(f.growth),
        std::nullopt, StatCardSpec::Extra::categoryBar });
    // A total below 1 gives no meaningful "of" caption or bar, so the caption becomes a single
    // space and the bar is left out.
    cards.append({ QStringLiteral("internaldrive"), diskBlue,
        QStringLiteral("Free on this computer"), true, f.diskFree,
        f.diskTotal < 1 ? QStringLiteral(" ")
                        : QStringLiteral("of ") + ByteFormat::shortString(f.diskTotal),
        std::nullopt,
        f.diskTotal >= 1 ? StatCardSpec::Extra::diskBar : StatCardSpec::Extra::none });
    cards.append({ QStringLiteral("sparkles"), Theme::accent, QStringLiteral("You can free"), true,
        f.reclaimableBytes,
        f.isScanningCleanup ? QStringLiteral("Checking…")
                            : QString::number(f.cleanupCardCount) + QStringLiteral(" suggestions"),
        SidebarItem(SidebarItem::cleanup), StatCardSpec::Extra::none });
    cards.append({ QStringLiteral("lock.shield"), Theme::warning, QStringLiteral("Sensitive"),
        false, f.sensitiveCount,
        f.sensitiveCount != 0 ? QStringLiteral("files to review") : QStringLiteral("Nothing found"),
        SidebarItem(SidebarItem::sensitive), StatCardSpec::Extra::none });
    return cards;
}

QList<BarSegment> categorySegments(const CategoryStatMap &stats, qreal width)
{
    QList<BarSegment> segments;
    // Segments follow the fixed category order and not their size, so a category keeps its place
    // among the others as the figures change.
    for (FileCategory category : FileCategory::allCases()) {
        const auto it = stats.constFind(category);
        // Categories without bytes are skipped, so they take up neither a segment nor a gap.
        if (it == stats.constEnd() || it->bytes <= 0)
            continue;
        segments.append({ category, it->bytes, 0,
            category.title() + QStringLiteral(": ") + ByteFormat::shortString(it->bytes) });
    }
    qint64 total = 0;
    for (const BarSegment &s : segments)
        total += s.bytes;
    // Needs the total of the finished list, hence the separate loop. The divisor is at least 1,
    // even when there are no segments.
    const qreal divisor = total >= 2 ? qreal(total) : 1.0;
    const qreal room = width - 1.5 * segments.size();
    // Each segment costs 1.5 for its gap and the rest is shared by bytes: a width of 203 with 750
    // and 250 bytes leaves 200, split into 150 and 50. The minimum of 2 keeps tiny categories
    // visible, so the widths need not add up to the room exactly.
    for (BarSegment &s : segments)
        s.width = std::max<qreal>(2.0, qreal(s.bytes) * room / divisor);
    return segments;
}

// Tab 0 is photos, 1 documents and 2 videos. recentAspect and recentSeeAllTarget use the same
// numbering, so a new or moved tab has to be changed in all three.
FileList recentItems(const AppModel &model, int tab)
{
    switch (tab) {
    case 0:
        return model.recentPhotos();
    case 1:
        return model.recentDocuments();
    default:
        return model.recentVideos();
    }
}

qreal recentAspect(int tab)
{
    switch (tab) {
    case 0:
        return 1.0;
    case 1:
        return 0.78;
    case 2:
        return 1.6;
    default:
        return 1.0;
    }
}

SidebarItem recentSeeAllTarget(int tab)
{
    switch (tab) {
    case 0:
        return SidebarItem::forCategory(FileCategory::images);
    case 1:
        return SidebarItem::forCategory(FileCategory::documents);
    default:
        return SidebarItem::forCategory(FileCategory::videos);
    }
}

// Takes the first cards in the order given, without sorting; a shorter list comes back whole.
QList<CleanupCard> cleanupRows(const CleanupCardList &cards) { return cards.mid(0, cardRowLimit); }

// Ends with the separator because the size follows as a separate run in its own font.
QString cleanupRowCount(const CleanupCard &card) { return itemCountPhrase(card.count) + middleDot; }

EmptyLine cleanupEmptyLine(bool isScanning)
{
    if (isScanning)
        return { QStringLiteral("sparkle.magnifyingglass"),
            QStringLiteral("Looking for space to free…") };
    return { QStringLiteral("checkmark.seal"),
        QStringLiteral("Nothing to clean right now. Folby keeps watching.") };
}

QList<SourceStat> sourceRows(const SourceStatList &stats) { return stats.mid(0, cardRowLimit); }

QString sourceRowFigures(const SourceStat &stat, const QLocale &locale)
{
    return locale.toString(stat.count) + middleDot + ByteFormat::shortString(stat.bytes);
}

QString shelfFigures(const std::optional<CategoryStat> &stat)
{
    // A category without statistics reads as zero items and zero bytes.
    const qint64 count = stat ? stat->count : 0;
    const qint64 bytes = stat ? stat->bytes : 0;
    return itemCountPhrase(count) + middleDot + ByteFormat::shortString(bytes);
}

QString shelfAccessibleName(FileCategory category, const std::optional<CategoryStat> &stat)
{
    const qint64 count = stat ? stat->count : 0;
    const qint64 bytes = stat ? stat->bytes : 0;
    // The same figures as shelfFigures, led by the category and joined with commas in place of the
    // dot, as suits text that is read aloud.
    return category.title() + QStringLiteral(", ") + itemCountPhrase(count) + QStringLiteral(", ")
        + ByteFormat::shortString(bytes);
}

} // namespace folby::HomeDashboard
