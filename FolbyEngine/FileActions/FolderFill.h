#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace folby::detail {

// Across file systems onto one without no-replace renames, a folder is made under the
// name it takes and filled there (MoveObserver::folderAhead). What the journal keeps
// of that while it goes on: how far it got and the marker file put in the folder as it
// was made. Only a folder holding that marker, or an empty one once the journal knew it
// made, is the one Folby made; no other is ever removed. A pending item's stamp holds
// encoded(); a restore's place holds "*", encoded(), a tab and the path.
struct FolderFill
{
    enum class Stage {
        None,
        Ahead, // about to be made: the folder there is Folby's only if it holds the marker
        Made, // made with its marker inside, being filled
        Complete, // filled: the marker and then the original go next
    };

    Stage stage = Stage::None;
    QString marker; // a partial name (FileMover::partialName), directly inside the folder

    bool isValid() const;
    // One line: the stage's word, a tab and the marker.
    QString encoded() const;
    static FolderFill decoded(QStringView text);

    // True when the folder at `path` is the one being filled: it holds the marker, or,
    // once the journal knew it made, it is empty.
    bool isAt(const QString &path) const;
    // Takes a half-filled folder away when it is the one being filled; true when it
    // was removed.
    bool dropUnfinished(const QString &path, const QString &original) const;
    // Removes the marker from the complete folder at `path`.
    void dropMarker(const QString &path) const;
};

} // namespace folby::detail
