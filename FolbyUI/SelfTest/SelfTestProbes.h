#pragma once

#include "FolbyCore/FileItem.h"
#include "FolbyCore/SensitiveKind.h"
#include "FolbyEngine/CleanupKind.h"
#include "FolbyUI/Model/SidebarItem.h"
#include "FolbyUI/SelfTest/SelfTestFixture.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace folby {

class AppModel;
class Engine;

// What the self-test's sections look at: the index (read through the engine's Library,
// never on the GUI thread), the file system, and the model's lists. None changes
// anything, prints or waits longer than one read.
namespace SelfTestProbes {

// Index reads; a read that fails or does not answer gives "nothing".
std::optional<FileItem> indexed(Engine &engine, const QString &path);
qint64 sensitiveCount(Engine &engine);
QList<FileItem> sensitiveFiles(Engine &engine, const QSet<SensitiveKind> &kinds);
QList<FileItem> cleanupFiles(Engine &engine, CleanupKind kind);

bool exists(const QString &path);
// The path of the first file named `name` in the fixture under `home`, empty when none.
QString inFixture(const QString &home, const QString &name);

// Whether a destination is expected to list files with the fixture `files` indexed (a
// category when the fixture wrote a file of one of its types).
bool expectsFiles(const SidebarItem &item, const QList<SelfTestFixture::File> &files);

std::optional<FileItem> firstNamed(const QList<FileItem> &files, const QString &name);

} // namespace SelfTestProbes

} // namespace folby
