#pragma once

#include "FolbyStore/FileKey.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <array>
#include <memory>
#include <optional>

namespace folby {

// A grid section as the grid keeps it: its title and the positions of its files in the
// list the grid shows, so a hundred thousand files are never copied into sections.
struct SectionRows
{
    std::optional<QString> title;
    QList<int> rows;

    friend bool operator==(const SectionRows &, const SectionRows &) = default;
};

// The date sections of a list of keys, as positions in it: "Today", "Yesterday", "Last 7
// days", "Last 30 days" or "Earlier", each boundary the start of a calendar day (today,
// 1, 7 and 30 days back) in `zone`; in the order their first rows come, each with its
// rows in list order.
QList<SectionRows> dateSectionRows(
    const QList<FileKey> &keys, const QDateTime &now, const QTimeZone &zone);

// The sections' boundaries at `now` in `zone`: the first instant (ms since the epoch) of
// today and of the days 1, 7 and 30 back (after a daylight-saving gap at midnight, the
// first that exists).
std::array<qint64, 4> dateSectionBounds(const QDateTime &now, const QTimeZone &zone);

// A long list's date sections and their sizes, worked out where its keys are read: they
// hold for as long as the boundaries are the same (the same day in the same time zone).
struct DateSections
{
    std::array<qint64, 4> bounds {};
    QList<SectionRows> rows;
    QList<qint64> bytes; // each section's files' sizes together

    static std::shared_ptr<const DateSections> of(
        const QList<FileKey> &keys, const QDateTime &now, const QTimeZone &zone);
    bool holdsAt(const QDateTime &now, const QTimeZone &zone) const;
};

// Each section's files' sizes together.
QList<qint64> sectionBytes(const QList<SectionRows> &sections, const QList<FileKey> &keys);

} // namespace folby
