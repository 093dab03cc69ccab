#pragma once

#include <QString>

#include <memory>

namespace folby {

class Engine;

// The developer tools' own library: an engine on "Folby.sqlite" in the scratch data
// folder whose Trash is the folder "FakeTrash" there (never the desktop's Trash), with
// the fixture's folders as its roots.
namespace ScratchLibrary {

// The engine, or null with the error's description in `error`.
std::unique_ptr<Engine> open(QString *error);
// Records the fixture's folders under `home` as roots of kind "folder" when the index
// has none yet (a data folder reused from an earlier run keeps its roots). Suspends
// until they are stored.
void addRoots(Engine &engine, const QString &home);

} // namespace ScratchLibrary

} // namespace folby
