#include "FolbyUI/Model/DateSections.h"

#include "FolbyCore/Calendar.h"

#include <QLocale>

#include <vector>

namespace folby {

std::array<qint64, 4> dateSectionBounds(const QDateTime &now, const QTimeZone &zone)
{
    const Calendar calendar(zone, QLocale());
    const QDate today = calendar.localDate(now);
    return { calendar.startOfDay(today).toMSecsSinceEpoch(),
        calendar.startOfDay(today.addDays(-1)).toMSecsSinceEpoch(),
        calendar.startOfDay(today.addDays(-7)).toMSecsSinceEpoch(),
        calendar.startOfDay(today.addDays(-30)).toMSecsSinceEpoch() };
}

namespace {

QList<SectionRows> sectionRows(const QList<FileKey> &keys, const std::array<qint64, 4> &bounds)
{
    static const QString titles[5] = { QStringLiteral("Today"), QStringLiteral("Yesterday"),
        QStringLiteral("Last 7 days"), QStringLiteral("Last 30 days"), QStringLiteral("Earlier") };
    // Two passes over a list of up to a hundred thousand keys: each row's bucket and the
    // buckets' sizes first, then each section's rows written into a list of its final size.
    const qsizetype count = keys.size();
    std::vector<quint8> bucketOf(static_cast<size_t>(count));
    qsizetype sizes[5] = {};
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 ms = keys[i].dateMs;
        // The bounds fall day by day: the bucket is the number of them later than the date.
        const int bucket = ms == FileKey::noDate
            ? 4
            : int(ms < bounds[0]) + int(ms < bounds[1]) + int(ms < bounds[2]) + int(ms < bounds[3]);
        bucketOf[size_t(i)] = quint8(bucket);
        ++sizes[bucket];
    }
    // The sections in the order their first rows come.
    QList<SectionRows> sections;
    int indexOf[5] = { -1, -1, -1, -1, -1 };
    int *next[5] = {};
    for (qsizetype i = 0; i < count && sections.size() < 5; ++i) {
        const int bucket = bucketOf[size_t(i)];
        if (indexOf[bucket] < 0) {
            indexOf[bucket] = int(sections.size());
            sections.append(SectionRows { titles[bucket], QList<int>(sizes[bucket]) });
        }
    }
    for (int bucket = 0; bucket < 5; ++bucket) {
        if (indexOf[bucket] >= 0)
            next[bucket] = sections[indexOf[bucket]].rows.data();
    }
    for (qsizetype i = 0; i < count; ++i)
        *next[bucketOf[size_t(i)]]++ = int(i);
    return sections;
}

} // namespace

QList<SectionRows> dateSectionRows(
    const QList<FileKey> &keys, const QDateTime &now, const QTimeZone &zone)
{
    return sectionRows(keys, dateSectionBounds(now, zone));
}

QList<qint64> sectionBytes(const QList<SectionRows> &sections, const QList<FileKey> &keys)
{
    QList<qint64> bytes;
    bytes.reserve(sections.size());
    for (const SectionRows &section : sections) {
        qint64 sum = 0;
        for (int row : section.rows)
            sum += keys.at(row).size;
        bytes.append(sum);
    }
    return bytes;
}

std::shared_ptr<const DateSections> DateSections::of(
    const QList<FileKey> &keys, const QDateTime &now, const QTimeZone &zone)
{
    auto made = std::make_shared<DateSections>();
    made->bounds = dateSectionBounds(now, zone);
    made->rows = sectionRows(keys, made->bounds);
    made->bytes = sectionBytes(made->rows, keys);
    return made;
}

bool DateSections::holdsAt(const QDateTime &now, const QTimeZone &zone) const
{
    return dateSectionBounds(now, zone) == bounds;
}

} // namespace folby
