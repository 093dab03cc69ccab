/*
 * Maps each sort order to its stored text and its title through one table, which is indexed by
 * enum value in one direction and searched by text in the other.
 */
#include "FolbyCore/ResultSort.h"

namespace folby {

namespace {

struct SortRow
{
    ResultSort::Value sort;
    const char16_t *raw;
    const char16_t *title;
};

// Rows must follow the order of the enum values, since rawValue() and title() index by m_value
// without a check.
constexpr SortRow sortRows[] = {
    { ResultSort::newest, u"newest", u"Newest" },
    { ResultSort::oldest, u"oldest", u"Oldest" },
    { ResultSort::largest, u"largest", u"Largest" },
    { ResultSort::smallest, u"smallest", u"Smallest" },
    { ResultSort::name, u"name", u"Name" },
    { ResultSort::recentlyOpened, u"recentlyOpened", u"Recently opened" },
};

} // namespace

QString ResultSort::rawValue() const { return QString::fromUtf16(sortRows[m_value].raw); }

std::optional<ResultSort> ResultSort::fromRawValue(QStringView text)
{
    for (const SortRow &row : sortRows) {
        // The match is exact and case-sensitive: "newest" is found, "Newest" gives nullopt.
        if (text == QStringView(row.raw))
            return row.sort;
    }
    return std::nullopt;
}

const QList<ResultSort> &ResultSort::allCases()
{
    static const QList<ResultSort> all = [] {
        QList<ResultSort> list;
        for (const SortRow &row : sortRows)
            list << row.sort;
        return list;
    }();
    return all;
}

QString ResultSort::title() const { return QString::fromUtf16(sortRows[m_value].title); }

} // namespace folby
