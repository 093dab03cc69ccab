#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace folby {

// Alternative words the search offers beside a word it looks for in recognised
// text ("invoice" also finds "bill" and "receipt").
class Synonyms
{
public:
    Synonyms() = delete;

    // Each word with its alternatives, the word itself first.
    static const QHash<QString, QStringList> &table();
    // The alternatives of the lower-cased word, or the word as given when it has none.
    static QStringList alternatives(const QString &word);
};

} // namespace folby
