#pragma once

#include <QHashFunctions>
#include <QString>

namespace folby {

// One removable token of a parsed search: `id` names the constraint it stands
// for (QuerySpec::remove reads it back), `symbol` the icon drawn with it.
struct QueryChip
{
    enum class Kind { kind, date, size, source, place, content, term, modifier, sort };

    QString id;
    Kind kind = Kind::term;
    QString label;
    QString symbol;

    QueryChip() = default;
    QueryChip(QString id, Kind kind, QString label, QString symbol)
        : id(std::move(id))
        , kind(kind)
        , label(std::move(label))
        , symbol(std::move(symbol))
    { }

    // The case name of a chip kind ("kind", "date", …).
    static QString rawValue(Kind kind);

    friend bool operator==(const QueryChip &a, const QueryChip &b)
    {
        return a.id == b.id && a.kind == b.kind && a.label == b.label && a.symbol == b.symbol;
    }
    friend bool operator!=(const QueryChip &a, const QueryChip &b) { return !(a == b); }
};

inline size_t qHash(const QueryChip &chip, size_t seed = 0)
{
    return qHashMulti(seed, chip.id, int(chip.kind), chip.label, chip.symbol);
}

} // namespace folby
