/*
 * Turns a typed sentence into a verb, a query and, for a move, a destination, and gives each verb
 * its stored text, title and symbol. Parsing cleans and trims the text, takes the first listed
 * phrase it starts with, and for a move cuts the remainder at its last " into " or " to ". What is
 * left loses its leading filler words and becomes the query. The typed case is kept throughout,
 * and a missing phrase, destination or query ends the parse with no result.
 */
#include "FolbyCore/DoCommand.h"

#include "FolbyCore/UnicodeText.h"

#include <QRegularExpression>

namespace folby {

using namespace Qt::StringLiterals;

namespace {

struct VerbRow
{
    DoCommand::Verb::Value verb;
    const char16_t *raw;
    const char16_t *title;
    const char16_t *symbol;
};

// Rows must follow the order of the enum, because the accessors index this table with the enum
// value: zip is 2, so verbRows[2] has to be the zip row.
constexpr VerbRow verbRows[] = {
    { DoCommand::Verb::move, u"move", u"Move", u"folder" },
    { DoCommand::Verb::trash, u"trash", u"Move to Trash", u"trash" },
    { DoCommand::Verb::zip, u"zip", u"Zip", u"doc.zipper" },
    { DoCommand::Verb::rename, u"rename", u"Auto-name", u"character.cursor.ibeam" },
    { DoCommand::Verb::show, u"show", u"Show", u"magnifyingglass" },
};

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Strips only spaces and tabs, so a non-breaking space at either end stays; a text of blanks alone
// gives an empty string.
QString trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

QString removeFirst(const QString &text, const QRegularExpression &pattern)
{
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return text;
    return text.left(match.capturedStart()) + text.mid(match.capturedEnd());
}

// Whether the text begins with the (lower-case ASCII) phrase, compared without regard to
// case but by canonical equivalence: "ſ" is not "s" and "K" (the Kelvin sign) is "k".
// The phrase must end at a whole character. Positions stay those of the typed text.
bool startsWithPhrase(const QString &text, const QString &phrase)
{
    if (text.size() < phrase.size())
        return false;
    for (qsizetype i = 0; i < phrase.size(); ++i) {
        QChar c = text.at(i);
        if (c.unicode() >= 0x80) {
            // An accented letter decomposes into its base and a mark, two units, and is refused
            // here; only a character equivalent to a single ASCII one goes on.
            const QString decomposed = QString(c).normalized(QString::NormalizationForm_D);
            if (decomposed.size() != 1 || decomposed.front().unicode() >= 0x80)
                return false;
            c = decomposed.front();
        }
        if (c.toLower() != phrase.at(i))
            return false;
    }
    return true;
}

// Unicode properties let \s in the patterns match wider blanks too, such as the non-breaking
// space.
constexpr auto patternOptions
    = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

} // namespace

QString DoCommand::Verb::rawValue() const { return QString::fromUtf16(verbRows[m_value].raw); }

std::optional<DoCommand::Verb> DoCommand::Verb::fromRawValue(QStringView text)
{
    for (const VerbRow &row : verbRows) {
        if (text == QStringView(row.raw))
            return Verb(row.verb);
    }
    return std::nullopt;
}

const QList<DoCommand::Verb> &DoCommand::Verb::allCases()
{
    static const QList<Verb> all = { move, trash, zip, rename, show };
    return all;
}

QString DoCommand::Verb::title() const { return QString::fromUtf16(verbRows[m_value].title); }

QString DoCommand::Verb::symbol() const { return QString::fromUtf16(verbRows[m_value].symbol); }

// A phrase that begins with another must come before it: with "search" first, "search for
// invoices" would leave the query "for invoices".
const QList<std::pair<QString, DoCommand::Verb>> &DoCommand::verbPhrases()
{
    static const QList<std::pair<QString, Verb>> rows = {
        { u"move to trash"_s, Verb::trash },
        { u"get rid of"_s, Verb::trash },
        { u"clean up"_s, Verb::trash },
        { u"throw away"_s, Verb::trash },
        { u"trash"_s, Verb::trash },
        { u"delete"_s, Verb::trash },
        { u"remove"_s, Verb::trash },
        { u"move"_s, Verb::move },
        { u"put"_s, Verb::move },
        { u"file"_s, Verb::move },
        { u"organize"_s, Verb::move },
        { u"zip"_s, Verb::zip },
        { u"compress"_s, Verb::zip },
        { u"archive"_s, Verb::zip },
        { u"rename"_s, Verb::rename },
        { u"auto-name"_s, Verb::rename },
        { u"name"_s, Verb::rename },
        { u"show"_s, Verb::show },
        { u"find"_s, Verb::show },
        { u"search for"_s, Verb::show },
        { u"search"_s, Verb::show },
        { u"open"_s, Verb::show },
    };
    return rows;
}

std::optional<DoCommand> DoCommand::parse(const QString &text)
{
    // Lone surrogates (pasted from a broken text) would switch off every pattern of the
    // query and leave the destination's name unreadable.
    const QString trimmed = UnicodeText::withoutLoneSurrogates(text).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;

    // Compared without regard to case on the text as typed, so that positions
    // stay those of the typed text (lower-casing may change a text's length).
    const std::pair<QString, Verb> *fit = nullptr;
    for (const auto &row : verbPhrases()) {
        const QString &phrase = row.first;
        // The phrase must end the text or be followed by a space, so "files" does not fit "file".
        if (startsWithPhrase(trimmed, phrase)
            && (trimmed.size() == phrase.size() || trimmed.at(phrase.size()) == u' ')) {
            fit = &row;
            break;
        }
    }
    if (!fit)
        return std::nullopt;

    QString rest = trimBlanks(QStringView(trimmed).mid(fit->first.size()));
    std::optional<QString> target;
    if (fit->second == Verb::move) {
        // " into " wins wherever it stands: "notes to self into Archive" gives the query "notes to
        // self" and the destination "Archive". Since rest is trimmed, "move to Tax" leaves "to
        // Tax", which holds neither separator and fails.
        qsizetype at = rest.lastIndexOf(u" into "_s, -1, Qt::CaseInsensitive);
        qsizetype length = 6;
        if (at < 0) {
            at = rest.lastIndexOf(u" to "_s, -1, Qt::CaseInsensitive);
            length = 4;
        }
        if (at < 0)
            return std::nullopt;
        static const QRegularExpression leadingArticle(u"^(the|my)\\s+"_s, patternOptions);
        static const QRegularExpression trailingFolder(u"\\s+folder$"_s, patternOptions);
        QString destination = trimBlanks(QStringView(rest).mid(at + length));
        destination = removeFirst(destination, leadingArticle);
        // "the Tax folder" becomes "Tax", while a destination of just "folder" stays, as the
        // pattern needs a blank before the word.
        destination = removeFirst(destination, trailingFolder);
        if (destination.isEmpty())
            return std::nullopt;
        target = destination;
        rest = rest.left(at);
    }

    static const QRegularExpression leadingWord(u"^(all|every|the|my|of)\\s+"_s, patternOptions);
    static const QRegularExpression leadingArticle(u"^(the|my)\\s+"_s, patternOptions);
    // Up to two words go, so "all my pdfs" becomes "pdfs". Each needs a blank after it, so a lone
    // "all" stays as the query.
    QString query = removeFirst(rest, leadingWord);
    query = trimBlanks(removeFirst(query, leadingArticle));
    if (query.isEmpty())
        return std::nullopt;
    return DoCommand(fit->second, query, target);
}

} // namespace folby
