#include "FolbyStore/Sql/SqlStatement.h"

#include "FolbyCore/UnicodeText.h"
#include "FolbyStore/Sql/DatabaseError.h"

#include <QStringEncoder>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <cmath>
#include <cstring>

namespace folby {

SqlStatement::SqlStatement(sqlite3 *db, const QString &sql)
    : m_db(db)
    , m_sql(sql)
{
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(
        m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DatabaseError(rc, message, m_sql);
    }
    if (!m_stmt) // only white space or a comment
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("not an SQL statement"), m_sql);
}

SqlStatement::~SqlStatement() { sqlite3_finalize(m_stmt); }

void SqlStatement::fail(int rc)
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_reset(m_stmt);
    m_active = false;
    throw DatabaseError(rc, message, m_sql);
}

void SqlStatement::bind(int index, const SqlValue &value)
{
    const auto &storage = value.storage();
    switch (storage.index()) {
    case 0:
        bindNull(index);
        break;
    case 1:
        bindInt64(index, std::get<qint64>(storage));
        break;
    case 2:
        bindDouble(index, std::get<double>(storage));
        break;
    case 3:
        bindText(index, std::get<QString>(storage));
        break;
    }
}

void SqlStatement::bindNull(int index)
{
    const int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK)
        fail(rc);
}

void SqlStatement::bindInt64(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        fail(rc);
}

void SqlStatement::bindDouble(int index, double value)
{
    const int rc = sqlite3_bind_double(m_stmt, index, value);
    if (rc != SQLITE_OK)
        fail(rc);
}

namespace {

// Encodes `text` as UTF-8 into `out` from `at` on (growing it as needed) and gives the
// encoded end. Nearly every text is valid: the encoder, which marks a lone surrogate as
// an error, tells which are not (a pass of its own over every text was a twentieth of a
// crawl's writer), and those are encoded again once their lone surrogates are U+FFFD,
// whatever the encoder put there.
template <class Buffer> qsizetype encodeText(Buffer &out, qsizetype at, const QString &text)
{
    const auto encode = [&out, at](const QString &t) {
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        out.resize(at + encoder.requiredSpace(t.size()) + 1);
        const char *end = encoder.appendToBuffer(out.data() + at, t);
        return std::pair(end - out.constData(), !encoder.hasError());
    };
    auto [end, valid] = encode(text);
    if (!valid)
        end = encode(UnicodeText::withoutLoneSurrogates(text)).first;
    return end;
}

} // namespace

void SqlStatement::bindText(int index, const QString &value)
{
    // A null QString is still text: bind the empty string, never NULL. A lone surrogate
    // (text from a broken document) is stored as U+FFFD, so what the index holds is
    // valid and reads back as it will be matched.
    // The text is encoded on the stack (SQLite copies it): a crawl binds ten texts a row,
    // and a heap block for each was a tenth of the writer's time.
    QVarLengthArray<char, 1024> utf8;
    utf8.resize(encodeText(utf8, 0, value));
    bindUtf8(index, QByteArrayView(utf8.constData(), utf8.size()));
}

void SqlStatement::bindUtf8(int index, QByteArrayView utf8, bool copied)
{
    // Never a null pointer: that would bind NULL rather than the empty string.
    const int rc = sqlite3_bind_text64(m_stmt, index, utf8.isNull() ? "" : utf8.data(),
        sqlite3_uint64(utf8.size()), copied ? SQLITE_TRANSIENT : SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        fail(rc);
}

void SqlStatement::bindUtf8(int index, QByteArrayView utf8) { bindUtf8(index, utf8, true); }

void SqlStatement::bindUtf8InPlace(int index, QByteArrayView utf8) { bindUtf8(index, utf8, false); }

void SqlStatement::appendText(QByteArray &out, const QString &text)
{
    out.resize(encodeText(out, out.size(), text));
}

void SqlStatement::bindAll(const QList<SqlValue> &values)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        bind(int(i + 1), values.at(i));
}

bool SqlStatement::step()
{
    m_active = true;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_stmt);
        m_active = false;
        return false;
    }
    fail(rc);
}

void SqlStatement::run()
{
    while (step()) { }
}

void SqlStatement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_active = false;
}

int SqlStatement::columnCount() const { return sqlite3_column_count(m_stmt); }

void SqlStatement::loadColumnNames() const
{
    const int count = sqlite3_column_count(m_stmt);
    m_columnNames.clear();
    m_columnNames.reserve(count);
    for (int i = 0; i < count; ++i)
        m_columnNames.emplace_back(sqlite3_column_name(m_stmt, i));
    m_namesLoaded = true;
}

int SqlStatement::column(QLatin1StringView name) const
{
    if (!m_namesLoaded || int(m_columnNames.size()) != sqlite3_column_count(m_stmt))
        loadColumnNames();
    // Records read their columns mostly in table order: start after the last match.
    const int count = int(m_columnNames.size());
    for (int n = 0; n < count; ++n) {
        const int i = (m_lastColumn + 1 + n) % count;
        const QByteArray &candidate = m_columnNames[size_t(i)];
        if (candidate.size() == name.size()
            && std::memcmp(candidate.constData(), name.data(), size_t(name.size())) == 0) {
            m_lastColumn = i;
            return i;
        }
    }
    return -1;
}

bool SqlStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 SqlStatement::int64(int column) const { return sqlite3_column_int64(m_stmt, column); }

double SqlStatement::real(int column) const { return sqlite3_column_double(m_stmt, column); }

QString SqlStatement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return QString::fromUtf8(data, size);
}

QDateTime SqlStatement::date(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(m_stmt, column), Qt::UTC);
    case SQLITE_FLOAT:
        return QDateTime::fromMSecsSinceEpoch(
            qint64(std::llround(sqlite3_column_double(m_stmt, column) * 1000.0)), Qt::UTC);
    default:
        return RowReader::date(column);
    }
}

std::optional<qint64> SqlStatement::firstInt64()
{
    if (!step())
        return std::nullopt;
    std::optional<qint64> value;
    if (!isNull(0))
        value = int64(0);
    reset();
    return value;
}

} // namespace folby
