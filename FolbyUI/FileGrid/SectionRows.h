#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace folby {

// A grid section as the grid keeps it: its title and the positions of its files in the
// list the grid shows, so a hundred thousand files are never copied into sections.
struct SectionRows
{
    std::optional<QString> title;
    QList<int> rows;

    friend bool operator==(const SectionRows &, const SectionRows &) = default;
};

} // namespace folby
