#pragma once

#include "FolbyCore/Error.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QString>

#include <optional>

namespace folby {

// Read access to one result row by column name. The store implements it over its
// statements; records decode themselves from it so that a row is read by name, with
// exactly the required and optional keys the record defines.
class RowReader
{
public:
    virtual ~RowReader() = default;

    // Index of the named column in this row, or -1 when the row has no such column.
    virtual int column(QLatin1StringView name) const = 0;
    virtual bool isNull(int column) const = 0;
    virtual qint64 int64(int column) const = 0;
    virtual double real(int column) const = 0;
    virtual QString text(int column) const = 0;
    // The date a non-NULL column holds; by default read from the stored date text
    // (invalid when the text is no date). A reader may accept other forms too.
    virtual QDateTime date(int column) const;

    // Required values: a missing column or a NULL throws Error naming the key.
    qint64 requiredInt64(QLatin1StringView name) const { return int64(required(name)); }
    QString requiredText(QLatin1StringView name) const { return text(required(name)); }
    QDateTime requiredDate(QLatin1StringView name) const;

    // Optional values: a missing column or a NULL is std::nullopt; a present date
    // column that holds no date text throws like a required one.
    std::optional<qint64> optionalInt64(QLatin1StringView name) const;
    std::optional<double> optionalReal(QLatin1StringView name) const;
    std::optional<QString> optionalText(QLatin1StringView name) const;
    std::optional<QDateTime> optionalDate(QLatin1StringView name) const;

private:
    int required(QLatin1StringView name) const;
};

} // namespace folby
