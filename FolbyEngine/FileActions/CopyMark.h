#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace folby::detail {

// Across file systems, what tells the complete copy Folby made from anything else
// that lies under the name it is to take: the hidden name it was written under and
// its identity (FileMover::identity). One line, tab-separated.
struct CopyMark
{
    QString partial;
    QString identity;

    bool isValid() const;
    QString encoded() const;
    static CopyMark decoded(QStringView text);
    // The mark a pending item's stamp holds, if any.
    static CopyMark ofStamp(const std::optional<QString> &stamp);

    // True when the item at `path` is that copy: it has left its hidden name and it is
    // the very item that was written there. The same name, size, mode and times are
    // no proof: a backup the user made has them too.
    bool isAt(const QString &path) const;
};

// Across file systems a complete copy is placed under its final name before the
// journal knows it is complete, and the original is removed only after that. When
// the item at `copy` is that copy (`mark`), made while the original is still whole,
// it is removed, so nothing is left doubled; anything else there is left alone. True
// when it was removed.
bool dropPlacedCopy(const QString &copy, const CopyMark &mark, const QString &original);

// Removes a copy recovery found to be Folby's own (`what` names it in the log): true when
// removed; a failure is logged and leaves it.
bool removeCopyTree(const QString &copy, const QString &original, const char *what);

} // namespace folby::detail
