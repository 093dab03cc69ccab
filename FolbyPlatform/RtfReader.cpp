#include "FolbyPlatform/RtfReader.h"

#include <QSet>
#include <QStringDecoder>

#include <vector>

namespace folby {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80–0x9F.
constexpr char16_t cp1252High[32] = {
    0x20AC,
    0xFFFD,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0xFFFD,
    0x017D,
    0xFFFD,
    0xFFFD,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0xFFFD,
    0x017E,
    0x0178,
};

const QSet<QByteArray> &skippedDestinations()
{
    static const QSet<QByteArray> names = {
        "fonttbl",
        "colortbl",
        "stylesheet",
        "info",
        "pict",
        "object",
        "header",
        "headerl",
        "headerr",
        "headerf",
        "footer",
        "footerl",
        "footerr",
        "footerf",
        "fldinst",
        "themedata",
        "colorschememapping",
        "latentstyles",
        "datastore",
        "xmlnstbl",
        "listtable",
        "listoverridetable",
        "rsidtbl",
        "generator",
        "filetbl",
        "revtbl",
        "bkmkstart",
        "bkmkend",
        "xe",
        "tc",
        "nonshppict",
        "private",
        "pgdsctbl",
        "expandedcolortbl",
        "mmathPr",
        "userprops",
        "docvar",
        "template",
        "passwordhash",
    };
    return names;
}

// A '{' saves a copy and a '}' restores it, so a nested group inherits both settings and its own
// changes end with it.
struct GroupState
{
    bool skip = false;
    int unicodeSkip = 1; // characters to drop after each \uN
};

class Parser
{
public:
    explicit Parser(const QByteArray &rtf)
        : m_in(rtf)
    { }

    std::optional<QString> run()
    {
        qsizetype i = 0;
        while (i < m_in.size()
            && (m_in[i] == ' ' || m_in[i] == '\t' || m_in[i] == '\r' || m_in[i] == '\n'))
            ++i;
        if (!m_in.mid(i, 5).startsWith("{\\rtf"))
            return std::nullopt;
        m_pos = i;
        std::vector<GroupState> stack;
        GroupState state;
        bool started = false;
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos];
            if (c == '{') {
                ++m_pos;
                // The outermost brace isn't pushed, so the '}' that finds the stack empty closes
                // the document and whatever follows is ignored.
                if (started)
                    stack.push_back(state);
                started = true;
                continue;
            }
            if (c == '}') {
                ++m_pos;
                flushBytes();
                if (stack.empty())
                    break; // the document's own group has closed
                state = stack.back();
                stack.pop_back();
                m_pendingSkip = 0;
                continue;
            }
            if (c == '\\') {
                controlSequence(state);
                continue;
            }
            ++m_pos;
            // Raw line ends only wrap the source; they are neither text nor counted as fallback
            // characters.
            if (c == '\r' || c == '\n')
                continue;
            character(state, [&] { m_bytes.append(c); });
        }
        flushBytes();
        // flushBytes() returns early when no bytes wait, so a high surrogate at the very end is
        // settled here.
        settleSurrogate();
        return m_out;
    }

private:
    // Counts one unit of fallback per call, whether a byte, a hex escape or a symbol such as
    // \emdash, and does so in skipped groups too. Output is a callable so that a dropped unit has
    // no side effects.
    template <typename Output> void character(const GroupState &state, Output output)
    {
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        if (!state.skip)
            output();
    }

    void text(const GroupState &state, const QString &s)
    {
        character(state, [&] {
            flushBytes();
            settleSurrogate();
            m_out += s;
        });
    }

    // A \uN escape is one UTF-16 unit: a high surrogate waits for the low one that
    // completes it (control words and groups may come between), and a surrogate left
    // without its partner becomes U+FFFD, so the text is always valid.
    void unicodeUnit(const GroupState &state, char16_t unit)
    {
        character(state, [&] {
            flushBytes();
            if (QChar::isHighSurrogate(unit)) {
                settleSurrogate();
                m_highSurrogate = unit;
            } else if (QChar::isLowSurrogate(unit)) {
                if (m_highSurrogate) {
                    m_out += QChar(m_highSurrogate);
                    m_out += QChar(unit);
                    m_highSurrogate = 0;
                } else {
                    m_out += QChar(QChar::ReplacementCharacter);
                }
            } else {
                settleSurrogate();
                m_out += QChar(unit);
            }
        });
    }

    void settleSurrogate()
    {
        if (m_highSurrogate) {
            m_out += QChar(QChar::ReplacementCharacter);
            m_highSurrogate = 0;
        }
    }

    void controlSequence(GroupState &state)
    {
        ++m_pos; // the backslash
        if (m_pos >= m_in.size())
            return;
        const char c = m_in[m_pos];
        if (!isLetter(c)) {
            ++m_pos;
            switch (c) {
            case '\\':
            case '{':
            case '}':
                character(state, [&] { m_bytes.append(c); });
                break;
            case '~':
                text(state, QString(QChar(0x00A0)));
                break;
            case '_':
                text(state, QString(QChar(0x2011)));
                break;
            case '\r':
            case '\n':
                text(state, QStringLiteral("\n"));
                break;
            case '*':
                state.skip = true; // an ignorable destination we do not know
                break;
            case '\'': {
                const int hi = hexValue(m_pos);
                const int lo = hexValue(m_pos + 1);
                // \'e9 gives 14 * 16 + 9 = 233. Without two hex digits only the \' goes, and what
                // follows is read as text.
                if (hi >= 0 && lo >= 0) {
                    m_pos += 2;
                    const char byte = char(hi * 16 + lo);
                    // Escapes are queued rather than decoded singly, so a character of two bytes
                    // reaches the decoder in one piece.
                    character(state, [&] { m_bytes.append(byte); });
                }
                break;
            }
            default:
                break; // \- optional hyphen, \| and others show nothing
            }
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_in.size() && isLetter(m_in[m_pos]))
            ++m_pos;
        const QByteArray word = m_in.mid(start, m_pos - start);
        bool hasParam = false;
        long long param = 0;
        const qsizetype paramStart = m_pos;
        if (m_pos < m_in.size() && (m_in[m_pos] == '-' || isDigit(m_in[m_pos]))) {
            ++m_pos;
            // Sign and digits stop at 12 characters, which always fits a long long; a lone '-' is
            // consumed but leaves hasParam false.
            while (m_pos < m_in.size() && isDigit(m_in[m_pos]) && m_pos - paramStart < 12)
                ++m_pos;
            bool ok = false;
            param = m_in.mid(paramStart, m_pos - paramStart).toLongLong(&ok);
            hasParam = ok;
        }
        if (m_pos < m_in.size() && m_in[m_pos] == ' ')
            ++m_pos; // the delimiting space belongs to the control word

        // Whole words are compared, so \pard isn't taken for \par, and a word not listed here has
        // no effect. After \bin the stated count of raw bytes is jumped over, as they may hold
        // braces or backslashes, and the jump stops at the end of the input.
        if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row")
            text(state, QStringLiteral("\n"));
        else if (word == "tab" || word == "cell")
            text(state, QStringLiteral("\t"));
        else if (word == "emdash")
            text(state, QString(QChar(0x2014)));
        else if (word == "endash")
            text(state, QString(QChar(0x2013)));
        else if (word == "bullet")
            text(state, QString(QChar(0x2022)));
        else if (word == "lquote")
            text(state, QString(QChar(0x2018)));
        else if (word == "rquote")
            text(state, QString(QChar(0x2019)));
        else if (word == "ldblquote")
            text(state, QString(QChar(0x201C)));
        else if (word == "rdblquote")
            text(state, QString(QChar(0x201D)));
        else if (word == "emspace")
            text(state, QString(QChar(0x2003)));
        else if (word == "enspace")
            text(state, QString(QChar(0x2002)));
        else if (word == "qmspace")
            text(state, QString(QChar(0x2005)));
        else if (word == "u" && hasParam) {
            // N is written as a signed 16-bit number: -10179 becomes 65536 - 10179 = 55357, the
            // high surrogate 0xD83D.
            const char16_t unit = char16_t(param < 0 ? param + 65536 : param);
            unicodeUnit(state, unit);
            // Set after the unit is out, since character() would otherwise drop the escape itself.
            m_pendingSkip = state.unicodeSkip;
        } else if (word == "uc" && hasParam)
            state.unicodeSkip = int(qBound(0LL, param, 16LL));
        else if (word == "ansicpg" && hasParam)
            setCodePage(int(param));
        else if (word == "bin" && hasParam && param > 0)
            m_pos = qMin(m_in.size(), m_pos + qsizetype(param));
        else if (skippedDestinations().contains(word))
            state.skip = true;
    }

    void setCodePage(int page)
    {
        // Bytes already queued belong to the old page and must be decoded before it changes.
        flushBytes();
        m_codePage = page;
        m_decoder.reset();
        if (page != 1252) {
            const QByteArray name = "windows-" + QByteArray::number(page);
            m_decoder = std::make_unique<QStringDecoder>(name.constData());
            // The "cp" name is the second try; with neither known the decoder stays null and
            // flushBytes() maps the bytes as Latin-1.
            if (!m_decoder->isValid()) {
                const QByteArray cpName = "cp" + QByteArray::number(page);
                m_decoder = std::make_unique<QStringDecoder>(cpName.constData());
                if (!m_decoder->isValid())
                    m_decoder.reset();
            }
        }
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        // Reached only with bytes to write, so real text between two surrogate halves breaks the
        // pair while a dropped fallback doesn't.
        settleSurrogate();
        if (m_decoder) {
            m_out += m_decoder->decode(m_bytes);
        } else {
            for (const char ch : std::as_const(m_bytes)) {
                // Unsigned, because a byte from 0x80 up is negative where char is signed and would
                // miss the range below; 0x93 picks entry 0x13.
                const auto b = uchar(ch);
                if (b >= 0x80 && b < 0xA0 && m_codePage == 1252)
                    m_out += QChar(cp1252High[b - 0x80]);
                else
                    m_out += QChar(char16_t(b)); // Latin-1
            }
        }
        m_bytes.clear();
    }

    // Gives -1 for a non-digit or a position past the end, so a \' near the end of the input needs
    // no check of its own.
    int hexValue(qsizetype at) const
    {
        if (at >= m_in.size())
            return -1;
        const char c = m_in[at];
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // A reference, so the bytes must outlive the parser; plainText() uses it within one call.
    const QByteArray &m_in;
    qsizetype m_pos = 0;
    QString m_out;
    QByteArray m_bytes; // text bytes awaiting decoding in the code page
    int m_pendingSkip = 0;
    char16_t m_highSurrogate = 0; // a \uN high surrogate awaiting its low one
    int m_codePage = 1252;
    // Null for 1252 and for pages without a decoder.
    std::unique_ptr<QStringDecoder> m_decoder;
};

} // namespace

std::optional<QString> RtfReader::plainText(const QByteArray &rtf) { return Parser(rtf).run(); }

} // namespace folby
