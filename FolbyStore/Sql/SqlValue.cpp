/*
 * Converts dates to text at construction, before binding.
 */
#include "FolbyStore/Sql/SqlValue.h"

#include "FolbyCore/DbDate.h"

namespace folby {

SqlValue::SqlValue(const QDateTime &value)
{
    // Otherwise m_value stays monostate, which SqlStatement::bind() sends to bindNull().
    if (value.isValid())
        m_value = DbDate::toText(value);
}

} // namespace folby
