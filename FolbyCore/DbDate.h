#pragma once

#include <QDateTime>
#include <QString>

namespace folby {

// Dates in the database are UTC text "yyyy-MM-dd HH:mm:ss.SSS".
namespace DbDate {
QString toText(const QDateTime &date);
// An invalid QDateTime when the text is not a stored date.
QDateTime fromText(const QString &text);
} // namespace DbDate

} // namespace folby
