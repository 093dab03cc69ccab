#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace folby {

// An example search of the search home with the number of indexed files it finds.
// Its identity in lists is the query.
struct SearchSuggestion
{
    QString title;
    QString query;
    QString symbol;
    QString colorKey; // a file category's raw value, or "sensitive"
    qint64 count = 0;

    const QString &id() const { return query; }

    // The sixteen built-in examples, in order, each with count 0.
    static const QList<SearchSuggestion> &builtIn();

    friend bool operator==(const SearchSuggestion &, const SearchSuggestion &) = default;
};

inline size_t qHash(const SearchSuggestion &s, size_t seed = 0)
{
    return qHashMulti(seed, s.title, s.query, s.symbol, s.colorKey, s.count);
}

} // namespace folby

Q_DECLARE_METATYPE(folby::SearchSuggestion)
