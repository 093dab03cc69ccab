/*
 * Picks a symbol name for an indexed folder: its last path component is tried first, then the
 * mount point it lies under, then a plain folder.
 */
#include "FolbyUI/Rules/LocationSymbol.h"

#include "FolbyCore/IndexRoot.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace folby {

QString locationSymbol(const IndexRoot &root)
{
    QString path = root.path;
    // QFileInfo gives an empty file name for "/data/Music/", so trailing slashes go first; a lone
    // "/" stays.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QString last = QFileInfo(path).fileName();
    static const QList<std::pair<QString, QString>> byName {
        { u"Desktop"_s, u"menubar.dock.rectangle"_s },
        { u"Downloads"_s, u"arrow.down.to.line"_s },
        { u"Documents"_s, u"doc"_s },
        { u"Pictures"_s, u"photo.on.rectangle"_s },
        { u"Movies"_s, u"film"_s },
        { u"Videos"_s, u"film"_s }, // the desktop's folder for films
        { u"Music"_s, u"music.note.list"_s },
        { u"Applications"_s, u"square.grid.2x2"_s },
    };
    for (const auto &[name, symbol] : byName)
        if (last == name)
            return symbol;
    // "/media/usb/Music" already matched by name; "/mnt" itself lacks the final slash and gets the
    // folder.
    for (const QString &mounts : { u"/media/"_s, u"/run/media/"_s, u"/mnt/"_s })
        if (path.startsWith(mounts))
            return u"externaldrive"_s;
    return u"folder"_s;
}

} // namespace folby
