#pragma once

#include "core/ConnectionString.h"
#include "core/DbError.h"
#include "core/Result.h"

#include <QList>
#include <QObject>
#include <QSet>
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

// Tells which tables a connection changed, once the change is committed: a write outside a
// transaction at once, a transaction's writes when it commits (nothing when it rolls back).
// Caches listen here instead of callers rereading everything by hand.
class DatabaseChanges : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    // Upper-case table names, sorted.
    void committed(const QStringList& tables);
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
    // What this connection committed, table by table.
    DatabaseChanges& changes() { return *m_changes; }
    // Records that a table was written in a way the statement text does not show (a procedure
    // that was not declared with db::declareProcedureWrites); reported with the next commit.
    void noteChanged(const QString& table);
    void noteChanged(const QStringList& tables);
    // Changes whenever an outermost transaction begins or ends. The driver ties a prepared
    // statement to the transaction it first ran in, so statements prepared before a change
    // must be prepared again.
    quint64 transactionSerial() const { return m_serial; }
    // A user table (not a view, not a system table) of that name, compared without case.
    bool tableExists(const QString& tableName);

private:
    friend class Transaction;
    friend class Savepoint;
    friend class PreparedStatement;
    Result<std::unique_ptr<QSqlQuery>> run(const SqlStatement& statement, bool forwardOnly);
    Status begin();
    Status commitOutermost();
    void rollbackOutermost();

    Status walkRows(const SqlStatement& statement,
                    const std::function<bool(const QSqlRecord&)>& visit);
    void recordWrite(const QString& statementText);
    void publishChanges();

    QString m_name;
    ConnectionString m_where;
    Credentials m_credentials;
    std::unique_ptr<DatabaseChanges> m_changes;
    QSet<QString> m_changed;
    int m_depth = 0;
    bool m_rollbackOnly = false;
    quint64 m_serial = 0;
    int m_savepoints = 0;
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
    // After a successful commit of the outermost transaction: the tables it changed (upper
    // case, sorted). Empty for a joined inner transaction.
    const QStringList& changedTables() const { return m_changedTables; }

private:
    Database& m_db;
    bool m_active = false;
    Status m_start;
    QStringList m_changedTables;
};

// A part of an open transaction that can be undone on its own: a failing step inside a larger
// transaction rolls back to its savepoint and the transaction goes on. Released (kept) only when
// told to; rolled back when it goes out of scope otherwise.
class Savepoint
{
public:
    explicit Savepoint(Database& db);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    // False outside a transaction, or when the server refused the savepoint.
    bool isActive() const { return m_active; }
    const Status& startStatus() const { return m_start; }
    Status release();
    void rollback();

private:
    Database& m_db;
    QString m_name;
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
    QStringList m_writes;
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
// The tables a statement writes, as far as its text shows: the target of INSERT, UPDATE,
// DELETE, UPDATE OR INSERT and MERGE, and the declared tables of an executed procedure.
QStringList writtenTables(const QString& statement);
// Declares which tables a stored procedure writes, so that its calls are reported as changes of
// those tables. Declared once per procedure by the module that owns it; safe from any thread.
void declareProcedureWrites(const QString& procedure, const QStringList& tables);
QStringList procedureWrites(const QString& procedure);
} // namespace db
