/*
 * Turns a file's name and category into an icon and keeps each answer for the rest of the run, so
 * later files with the same type and category cost only a hash lookup. The tries go from the exact
 * type to its generic family, then to the category's symbol.
 */
#include "FolbyUI/Thumbnails/FileIcon.h"

#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHash>
#include <QMimeDatabase>

namespace folby {

QIcon FileIcon::of(const FileItem &item)
{
    static bool themed = [] {
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == u"hicolor")
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(themed);
    static QHash<QString, QIcon> byType;
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(item.name, QMimeDatabase::MatchExtension);
    // The category belongs in the key because the last fallback is drawn from it.
    const QString cacheKey = type.name() + u'|' + item.category.symbol();
    if (const auto found = byType.constFind(cacheKey); found != byType.cend())
        return *found;
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = Symbols::icon(item.category.symbol(),
            Theme::categoryColor(item.category).resolve(Theme::applicationAppearance()));
    byType.insert(cacheKey, icon);
    return icon;
}

} // namespace folby
