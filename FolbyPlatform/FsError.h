#pragma once

#include "FolbyCore/Error.h"

namespace folby {

// A failed file-system call: the errno it ended with and a plain English sentence
// describing it. Callers that show the text to the user may word some codes
// differently (for example the permission codes).
class FsError : public Error
{
public:
    FsError(int code, QString message)
        : Error(std::move(message))
        , m_code(code)
    { }

    // The error for errno value `code`, worded by textFor().
    static FsError fromErrno(int code) { return FsError(code, textFor(code)); }

    // A sentence for an errno value ("There isn't enough space on the disk.").
    static QString textFor(int code);

    // True for the codes that mean "not allowed" (EACCES, EPERM, EROFS).
    static bool isPermission(int code);

    int code() const noexcept { return m_code; }

private:
    int m_code;
};

} // namespace folby
