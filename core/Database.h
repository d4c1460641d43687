#pragma once

#include "core/ConnectionString.h"
#include "core/DbError.h"
#include "core/Result.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

// SQL text with its values. Values always travel as bound parameters ("?" in the text),
// never spliced into the text. A QString binds as text, even an empty one; an empty QVariant
// binds NULL.
struct SqlStatement
{
    QString text;
    QVariantList params;

    SqlStatement() = default;
    SqlStatement(QString t, QVariantList p = {}) : text(std::move(t)), params(std::move(p)) {}
    SqlStatement(const char* t, QVariantList p = {})
        : text(QString::fromUtf8(t)), params(std::move(p))
    {
    }
};

// One named connection to the database. Reads run in a fresh transaction each, so they see
// what other workstations committed; a write commits at once unless a Transaction is open.
class Database
{
public:
    explicit Database(QString connectionName);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Status open(const ConnectionString& where, const Credentials& credentials = {});
    void close();
    bool isOpen() const;
    const QString& name() const { return m_name; }
    const ConnectionString& location() const { return m_where; }
    const Credentials& credentials() const { return m_credentials; }
    QSqlDatabase connection() const;

    // Every row of a select.
    Result<QList<QSqlRecord>> select(const SqlStatement& statement);
    // The first row, or none.
    Result<std::optional<QSqlRecord>> selectFirst(const SqlStatement& statement);
    // The first column of the first row; a null value when there is no row.
    Result<QVariant> selectValue(const SqlStatement& statement);
    // Walks the rows one by one without keeping them; the callback returns false to stop.
    Status forEachRow(const SqlStatement& statement,
                      const std::function<bool(const QSqlRecord&)>& visit);
    // A statement that changes data or metadata; gives the rows affected.
    Result<int> execute(const SqlStatement& statement);
    // A forward-only query positioned before its first row, for readers that walk many rows
    // themselves. Its read transaction ends when the query is dropped: drop it promptly.
    Result<std::unique_ptr<QSqlQuery>> openQuery(const SqlStatement& statement)
    {
        return run(statement, true);
    }

    bool inTransaction() const { return m_depth > 0; }
    // Changes whenever an outermost transaction begins or ends. The driver ties a prepared
    // statement to the transaction it first ran in, so statements prepared before a change
    // must be prepared again.
    quint64 transactionSerial() const { return m_serial; }
    // A user table (not a view, not a system table) of that name, compared without case.
    bool tableExists(const QString& tableName);

private:
    friend class Transaction;
    friend class PreparedStatement;
    Result<std::unique_ptr<QSqlQuery>> run(const SqlStatement& statement, bool forwardOnly);
    Status begin();
    Status commitOutermost();
    void rollbackOutermost();

    QString m_name;
    ConnectionString m_where;
    Credentials m_credentials;
    int m_depth = 0;
    bool m_rollbackOnly = false;
    quint64 m_serial = 0;
};

// A multi-row write that must land whole or not at all. It commits only when told to and rolls
// back when it goes out of scope uncommitted. Nested transactions join the outermost one; an
// inner rollback makes the whole rollback.
class Transaction
{
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // False when the transaction could not be started (the connection is gone).
    bool isActive() const { return m_active; }
    const Status& startStatus() const { return m_start; }
    Status commit();
    void rollback();

private:
    Database& m_db;
    bool m_active = false;
    Status m_start;
};

// A statement prepared once and executed with many sets of values (bulk inserts). It may live
// across transactions: it is prepared again when the transaction it ran in has ended.
class PreparedStatement
{
public:
    static Result<std::unique_ptr<PreparedStatement>> prepare(Database& db, const QString& text);
    Result<int> execute(const QVariantList& params);

private:
    PreparedStatement(Database& db, QString text, std::unique_ptr<QSqlQuery> query)
        : m_db(db), m_text(std::move(text)), m_query(std::move(query)),
          m_serial(db.transactionSerial())
    {
    }
    Database& m_db;
    QString m_text;
    std::unique_ptr<QSqlQuery> m_query;
    quint64 m_serial;
};

namespace db {
// Booleans are small integers: -1 true, 0 false; anything but 0 reads true.
inline int fromBool(bool b)
{
    return b ? -1 : 0;
}
inline bool toBool(const QVariant& v)
{
    return !v.isNull() && v.toLongLong() != 0;
}
// Whether a statement changes metadata (committed at once by the script runner).
bool isDdl(const QString& statement);
} // namespace db
