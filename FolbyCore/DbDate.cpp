#include "FolbyCore/DbDate.h"


namespace folby::DbDate {

static const QString kFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

QString toText(const QDateTime &date)
{
    return date.toUTC().toString(kFormat);
}

QDateTime fromText(const QString &text)
{
    QDateTime date = QDateTime::fromString(text, kFormat);
    if (!date.isValid())
        date = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!date.isValid())
        return {};
    date.setTimeSpec(Qt::UTC);
    return date;
}

} // namespace folby::DbDate
