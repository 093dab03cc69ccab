#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace folby::test {

// A scratch folder for one test, removed afterwards (names that are not UTF-8
// included), with helpers to lay out files.
class TempTree
{
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree &) = delete;
    TempTree &operator=(const TempTree &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString root() const; // canonical absolute path, no trailing "/"
    QString path(const QString &relative) const; // root + "/" + relative

    // Creates the file (and its parent folders) with the given content; returns its path.
    QString write(const QString &relative, const QByteArray &content = {});
    // Creates a folder (and its parents); returns its path.
    QString mkdir(const QString &relative);
    // Sets the modification and access times of a path (like `touch -d`).
    static bool setTimes(
        const QString &path, const QDateTime &modified, const QDateTime &accessed = {});

private:
    QTemporaryDir m_dir;
    QString m_root;
};

// The whole content of a file, or nothing when it cannot be read.
QByteArray readAll(const QString &path);

// Every entry below `folder`, relative, sorted (hidden ones included).
QStringList listing(const QString &folder);

} // namespace folby::test
