#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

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

// A path as the system gives it (arguments, the environment, a resolved link): its
// text, or nothing when the bytes don't survive decoding and encoding again. Bytes
// that are not valid text would decode to another name (an invalid byte becomes
// U+FFFD), and that name can belong to another file.
std::optional<QString> fromLocalBytes(QByteArrayView bytes);
// What the user is told when such a path is refused.
QString unreadableText();

} // namespace PathText

} // namespace folby
