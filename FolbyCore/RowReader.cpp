#include "FolbyCore/RowReader.h"

#include "FolbyCore/DbDate.h"

namespace folby {

int RowReader::required(QLatin1StringView name) const
{
    const int index = column(name);
    if (index < 0)
        throw Error(QStringLiteral("Missing column \"%1\" in row").arg(name));
    if (isNull(index))
        throw Error(QStringLiteral("Column \"%1\" is NULL").arg(name));
    return index;
}

QDateTime RowReader::date(int column) const { return DbDate::fromText(text(column)); }

QDateTime RowReader::requiredDate(QLatin1StringView name) const
{
    const QDateTime date = this->date(required(name));
    if (!date.isValid())
        throw Error(QStringLiteral("Column \"%1\" holds no date").arg(name));
    return date;
}

std::optional<qint64> RowReader::optionalInt64(QLatin1StringView name) const
{
    const int index = column(name);
    if (index < 0 || isNull(index))
        return std::nullopt;
    return int64(index);
}

std::optional<double> RowReader::optionalReal(QLatin1StringView name) const
{
    const int index = column(name);
    if (index < 0 || isNull(index))
        return std::nullopt;
    return real(index);
}

std::optional<QString> RowReader::optionalText(QLatin1StringView name) const
{
    const int index = column(name);
    if (index < 0 || isNull(index))
        return std::nullopt;
    return text(index);
}

std::optional<QDateTime> RowReader::optionalDate(QLatin1StringView name) const
{
    const int index = column(name);
    if (index < 0 || isNull(index))
        return std::nullopt;
    // A value that is present must be a date: like a wrong type, it fails the read.
    const QDateTime date = this->date(index);
    if (!date.isValid())
        throw Error(QStringLiteral("Column \"%1\" holds no date").arg(name));
    return date;
}

} // namespace folby
