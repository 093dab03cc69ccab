#pragma once

#include <QString>

namespace folby {

// Lets a journal follow a move step by step, so that a crash at any point leaves a
// record that says where the item may be. Both calls may throw: the move then stops
// and leaves the item where it was.
class MoveObserver
{
public:
    virtual ~MoveObserver() = default;

    // Called before the item is put at `target` (also before a copy across file
    // systems begins): after a crash the item is at its old place or at `target`.
    virtual void aboutToPlace(const QString &target) = 0;

    // Across file systems: the complete copy lies under the hidden name `partial`
    // beside `target`, identified by `identity` (FileMover::identity), and is about to
    // take `target` (or, when that is taken, a later name, each announced through
    // aboutToPlace() first). After a crash from here on, what lies at the recorded
    // place is the copy only when nothing is left under `partial` and it has that
    // identity: a file of the same name, size and time (a backup) is not the copy.
    virtual void copyMade(const QString &target, const QString &partial, const QString &identity)
    {
        (void)target;
        (void)partial;
        (void)identity;
    }

    // On a file system without no-replace renames: an empty placeholder is about to
    // be made at `target` to claim the name, then replaced by the item. After a crash
    // from here on, an empty file or folder at `target` while the item is still whole
    // where it was is that placeholder.
    virtual void placeholderAhead(const QString &target) { (void)target; }
    // The placeholder is there; the item is about to replace it.
    virtual void placeholderMade(const QString &target) { (void)target; }

    // Across file systems, a folder going onto a file system without no-replace
    // renames is not renamed into place (such a file system may refuse to put it over
    // the placeholder, or lose what it holds): a new folder is made under the name it
    // takes, which fails when that name is taken, the empty file `marker` is put in
    // it at once, and the folder is filled there. Called before the folder is made:
    // after a crash from here on, a folder at `target` holding `marker` is that copy,
    // half filled, while the original is still whole.
    virtual void folderAhead(const QString &target, const QString &marker)
    {
        (void)target;
        (void)marker;
    }
    // The folder and its marker are there, nothing copied into it yet. From here on
    // an empty folder at `target` is that copy too.
    virtual void folderMade(const QString &target) { (void)target; }
    // One more item directly inside the folder has been copied into it.
    virtual void entryCopied() { }

    // Across file systems: the complete copy now lies at `target` and the original
    // is about to be removed. After a crash from here on the copy is the item (a
    // folder filled in place still holds its marker until the original goes).
    virtual void copied(const QString &target) { (void)target; }
};

} // namespace folby
