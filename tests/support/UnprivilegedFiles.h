#pragma once

#include <QString>

#include <sys/types.h>

namespace folby::test {

// Lets a test meet file permissions as an ordinary user does. Run as root (as CI is),
// the calling thread takes the file-system identity of "nobody" until the object is
// destroyed; threads it starts meanwhile inherit that identity. Run as anyone else,
// permissions already apply and nothing changes.
class UnprivilegedFiles
{
public:
    UnprivilegedFiles();
    ~UnprivilegedFiles();

    UnprivilegedFiles(const UnprivilegedFiles &) = delete;
    UnprivilegedFiles &operator=(const UnprivilegedFiles &) = delete;

    // Hands `path` and everything below it to the user whose rights now apply (when
    // run as root; otherwise the files are the test's own already). Call it before
    // the switch, while the test still may.
    static bool give(const QString &path);

private:
    bool m_switched = false;
};

} // namespace folby::test
