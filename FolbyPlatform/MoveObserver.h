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

    // Across file systems: the complete copy now lies at `target` and the original
    // is about to be removed. After a crash from here on the copy is the item.
    virtual void copied(const QString &target) { (void)target; }
};

} // namespace folby
