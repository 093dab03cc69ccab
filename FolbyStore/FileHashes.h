#pragma once

#include <QString>

#include <optional>

namespace folby {

// Content digests of one file; an absent digest keeps the stored one.
struct FileHashes
{
    qint64 id = 0;
    std::optional<QString> partial;
    std::optional<QString> full;

    friend bool operator==(const FileHashes &, const FileHashes &) = default;
};

} // namespace folby
