#pragma once

#include <QString>
#include <QStringView>

namespace folby {

// Path text rules shared by the records and the file rules. They work on the text
// alone: nothing is read from the file system and symbolic links are not resolved.
namespace PathText {

// The last component of a path ("a.png" for "/x/a.png"); trailing "/" ignored.
QString lastComponent(QStringView path);
// The path without its last component ("/x" for "/x/a.png", "/" for "/a").
QString deletingLastComponent(QStringView path);
// The extension of the last component: the text after its last dot, as written.
// Empty when there is no dot, when the only dot starts the name (".bashrc") or
// when the name ends with the dot.
QString extension(QStringView path);
// The last component without its extension and the dot before it.
QString deletingExtension(QStringView name);
// "." and ".." removed (".." above "/" stays at "/"), repeated and trailing "/"
// dropped; symbolic links are not resolved.
QString standardized(const QString &path);

} // namespace PathText

} // namespace folby
