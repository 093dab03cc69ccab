#pragma once

#include "FolbyCore/RowReader.h"
#include "FolbyStore/Sql/SqlValue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

struct sqlite3_stmt;
struct sqlite3;

namespace folby {

// One prepared statement. Parameters are numbered from 1; columns from 0.
// While `step()` returns true, the statement is positioned on a row that can be read
// through the RowReader interface, by column name. A statement is used by one thread
// at a time (its connection's).
class SqlStatement : public RowReader
{
public:
    // Prepares one statement; throws DatabaseError when the text does not compile.
    SqlStatement(sqlite3 *db, const QString &sql);
    ~SqlStatement() override;

    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;

    const QString &sql() const { return m_sql; }

    void bind(int index, const SqlValue &value);
    void bindNull(int index);
    void bindInt64(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindText(int index, const QString &value);
    // Binds text already in UTF-8 (see appendText()); SQLite copies it.
    void bindUtf8(int index, QByteArrayView utf8);
    // Binds text already in UTF-8 without a copy: the bytes must stay where they are,
    // unchanged, until the parameter is bound again or reset() clears it.
    void bindUtf8InPlace(int index, QByteArrayView utf8);
    // Appends `text` as bindText() stores it: UTF-8, each lone surrogate as U+FFFD.
    static void appendText(QByteArray &out, const QString &text);
    // Binds the values to parameters 1, 2, … in order.
    void bindAll(const QList<SqlValue> &values);

    // Advances to the next row: true on a row, false when the statement is done.
    // Throws DatabaseError on failure (the statement is then reset).
    bool step();
    // Runs a statement that returns no rows to completion.
    void run();
    // Makes the statement ready for another run and clears its bindings.
    void reset();
    bool isActive() const { return m_active; }

    int columnCount() const;

    // RowReader
    int column(QLatin1StringView name) const override;
    bool isNull(int column) const override;
    qint64 int64(int column) const override;
    double real(int column) const override;
    QString text(int column) const override;
    // Stored date text; an INTEGER or REAL column is seconds since 1970.
    QDateTime date(int column) const override;

    // Convenience for single values: the first column of the first row, if any.
    std::optional<qint64> firstInt64();

private:
    [[noreturn]] void fail(int rc);
    // SQLite copies the text, or refers to it where it is.
    void bindUtf8(int index, QByteArrayView utf8, bool copied);
    void loadColumnNames() const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
    bool m_active = false;
    mutable std::vector<QByteArray> m_columnNames;
    mutable bool m_namesLoaded = false;
    mutable int m_lastColumn = -1;
};

} // namespace folby
