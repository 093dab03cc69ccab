#include "FolbyEngine/FileActions/UndoPlace.h"

#include "FolbyCore/Logging.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace folby::detail {

namespace {

// Where a stamp of two tab-separated fields after its tag ends: the second tab, before
// the path; -1 when the text has no such stamp.
qsizetype tabbedStampEnd(const QString &text)
{
    const qsizetype first = text.indexOf(QLatin1Char('\t'));
    return first < 0 ? -1 : text.indexOf(QLatin1Char('\t'), first + 1);
}

} // namespace

UndoPlace UndoPlace::decoded(const QString &given)
{
    UndoPlace place;
    QString text = given;
    if (text.startsWith(QLatin1Char('?'))) {
        place.placeholder = true;
        text = text.mid(1);
    }
    if (text.startsWith(QLatin1Char('+'))) {
        place.path = text.mid(1);
        place.copied = true;
    } else if (text.startsWith(QLatin1Char('*'))) {
        const qsizetype end = tabbedStampEnd(text);
        if (end < 0)
            return place; // unreadable: no path, nothing is touched
        place.fill = FolderFill::decoded(QStringView(text).mid(1, end - 1));
        if (!place.fill.isValid())
            return place;
        place.path = text.mid(end + 1);
        place.copied = place.fill.stage == FolderFill::Stage::Complete;
    } else if (text.startsWith(QLatin1Char('~'))) {
        const qsizetype end = tabbedStampEnd(text);
        if (end < 0)
            return place; // unreadable: no path, nothing is touched
        place.mark = CopyMark::decoded(QStringView(text).mid(1, end - 1));
        place.path = text.mid(end + 1);
    } else {
        place.path = text;
    }
    return place;
}

bool dropPlaceholder(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    struct stat st;
    if (::lstat(bytes.constData(), &st) != 0)
        return false;
    const bool removed = S_ISDIR(st.st_mode)
        ? ::rmdir(bytes.constData()) == 0
        : S_ISREG(st.st_mode) && st.st_size == 0 && ::unlink(bytes.constData()) == 0;
    if (removed)
        qCInfo(lcActions) << "recovery: removed the placeholder left at" << path;
    return removed;
}

} // namespace folby::detail
