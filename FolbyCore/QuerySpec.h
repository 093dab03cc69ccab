#pragma once

#include "FolbyCore/DateFilter.h"
#include "FolbyCore/FileCategory.h"
#include "FolbyCore/FileKind.h"
#include "FolbyCore/Place.h"
#include "FolbyCore/QueryChip.h"
#include "FolbyCore/ResultSort.h"
#include "FolbyCore/SensitiveKind.h"
#include "FolbyCore/SourceFilter.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace folby {

// The typed form of one search. A field at its empty value does not constrain
// the search. A plain value: copy, compare and hash it freely.
struct QuerySpec
{
    QSet<FileKind> kinds;
    QSet<QString> extensions;
    QSet<FileCategory> categories;
    std::optional<DateFilter> date;
    std::optional<qint64> minSize;
    std::optional<qint64> maxSize;
    QList<SourceFilter> sources;
    QList<Place> places;
    QStringList phrases;
    QStringList terms;
    bool neverOpened = false;
    std::optional<ResultSort> sort;
    QSet<SensitiveKind> sensitiveKinds;
    bool anySensitive = false;

    // True when every field holds its empty value (a sort alone is a constraint).
    bool isEmpty() const;
    // `phrases` then `terms`, duplicates kept: the words to look for in contents.
    QStringList textNeedles() const;

    // One chip per constraint, in display order.
    QList<QueryChip> chips() const;
    // "Over 5 MB", "Under 1 MB", "1 MB–5 MB", or "" without size bounds.
    QString sizeLabel() const;
    // Removes the constraint a chip id of chips() names; any other id changes nothing.
    void remove(const QString &chipId);

    // The stored JSON form. Absent optionals are left out; sets are written in
    // no particular order.
    QJsonObject toJson() const;
    // The compact JSON text of toJson().
    QByteArray toJsonText() const;
    // Strict reading: a missing or null required key, a value of the wrong type
    // or an unknown raw value throws folby::Error. Unknown keys are ignored.
    static QuerySpec fromJson(const QJsonValue &value);
    static QuerySpec fromJsonText(const QByteArray &json);

    // Memberwise; text compares as Unicode (canonically equivalent forms equal),
    // sets as sets, lists in order.
    friend bool operator==(const QuerySpec &a, const QuerySpec &b);
    friend bool operator!=(const QuerySpec &a, const QuerySpec &b) { return !(a == b); }
};

size_t qHash(const QuerySpec &spec, size_t seed = 0);

} // namespace folby
