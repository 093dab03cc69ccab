#pragma once

// Token tests the stages of QueryParser share. Internal to FolbyCore.

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <optional>

namespace folby::detail {

inline bool is(const std::optional<QString> &token, QStringView word)
{
    return token && *token == word;
}

inline bool isOneOf(const std::optional<QString> &token, std::initializer_list<QStringView> words)
{
    if (!token)
        return false;
    for (QStringView word : words) {
        if (*token == word)
            return true;
    }
    return false;
}

} // namespace folby::detail
