#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace folby {

// A "do" sentence split into its verb, the query that selects what to act on
// and, for a move, the destination as typed ("move pdfs in downloads to Tax").
struct DoCommand
{
    class Verb
    {
    public:
        enum Value : quint8 { move, trash, zip, rename, show };

        constexpr Verb() = default;
        constexpr Verb(Value value)
            : m_value(value)
        { }
        constexpr operator Value() const { return m_value; }
        constexpr Value value() const { return m_value; }

        QString rawValue() const;
        static std::optional<Verb> fromRawValue(QStringView text);
        static const QList<Verb> &allCases();

        // "Move", "Move to Trash", "Zip", "Auto-name", "Show".
        QString title() const;
        // The symbol drawn for the action.
        QString symbol() const;

    private:
        Value m_value = show;
    };

    Verb verb;
    QString query; // never empty
    std::optional<QString> target;

    DoCommand() = default;
    DoCommand(Verb verb, QString query, std::optional<QString> target = std::nullopt)
        : verb(verb)
        , query(std::move(query))
        , target(std::move(target))
    { }

    // The lower-case verb phrases in the order they are tried (the first that fits wins).
    static const QList<std::pair<QString, Verb>> &verbPhrases();

    // Nothing when the text starts with no verb phrase, leaves no query, or names a
    // move without a destination. Looks at nothing but the text.
    static std::optional<DoCommand> parse(const QString &text);

    friend bool operator==(const DoCommand &a, const DoCommand &b)
    {
        return a.verb == b.verb && a.query == b.query && a.target == b.target;
    }
    friend bool operator!=(const DoCommand &a, const DoCommand &b) { return !(a == b); }
};

inline size_t qHash(DoCommand::Verb verb, size_t seed = 0) noexcept
{
    return ::qHash(verb.rawValue(), seed);
}

} // namespace folby
