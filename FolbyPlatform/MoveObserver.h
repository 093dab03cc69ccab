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

    // Across file systems: the complete copy now lies at `target` and the original
    // is about to be removed. After a crash from here on the copy is the item.
    virtual void copied(const QString &target) { (void)target; }
};

} // namespace folby
