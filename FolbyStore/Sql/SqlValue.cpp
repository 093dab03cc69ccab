#include "FolbyStore/Sql/SqlValue.h"

#include "FolbyCore/DbDate.h"

namespace folby {

SqlValue::SqlValue(const QDateTime &value)
{
    if (value.isValid())
        m_value = DbDate::toText(value);
}

SqlValue SqlValue::fromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return SqlValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return SqlValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return SqlValue(value.toDouble());
    case QMetaType::QDateTime:
        return SqlValue(value.toDateTime());
    default:
        return SqlValue(value.toString());
    }
}

} // namespace folby
