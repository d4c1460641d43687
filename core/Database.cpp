/*
 * Wraps one named Qt SQL connection to a Firebird database (the QIBASE driver) with read helpers,
 * writes, nested transactions, savepoints and reusable prepared statements. Every query goes
 * through run, which binds the values and records in m_changed the tables its text writes. The
 * public wrappers publish those names through DatabaseChanges once their query is dropped and no
 * transaction is open; commitOutermost publishes them after a successful commit, and rollbacks
 * discard them. m_depth counts the joined Transaction objects, and m_rollbackOnly marks an inner
 * rollback that dooms the outermost commit. m_serial changes at each outermost begin, end and
 * close, so PreparedStatement knows when to prepare again.
 */
#include "core/Database.h"

#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <algorithm>

namespace {

// The driver binds a null QString as SQL NULL; text is text, so an empty one stays ''. NULL is
// bound with an empty QVariant.
QVariant bindable(const QVariant& v)
{
    // Only a null QString is replaced, with "", so it binds as empty text; a default QVariant
    // passes through unchanged and binds NULL.
    if (v.typeId() == QMetaType::QString && static_cast<const QString*>(v.constData())->isNull())
        return QVariant(QStringLiteral(""));
    return v;
}

} // namespace

Database::Database(QString connectionName)
    : m_name(std::move(connectionName)), m_changes(std::make_unique<DatabaseChanges>())
{
}

Database::~Database()
{
    // Closing first rolls back any open transaction. The named connection is then removed from
    // Qt's registry, but only if it was ever added.
    close();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Database::connection() const
{
    // Passing false fetches the registered connection without opening it.
    return QSqlDatabase::database(m_name, false);
}

Status Database::open(const ConnectionString& where, const Credentials& credentials)
{
    // The previous connection is closed before the new location and credentials are stored, so
    // they are kept even when opening fails.
    close();
    m_where = where;
    m_credentials = credentials;
    if (where.isEmpty())
        return UserError::text(QStringLiteral("Er is geen database opgegeven."));
    // An existing registration under this name is reused, so reopening never adds a second driver
    // connection with the same name.
    QSqlDatabase db = QSqlDatabase::contains(m_name)
                          ? QSqlDatabase::database(m_name, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_name);
    // An invalid handle means the QIBASE driver could not be loaded; this is reported with the
    // Unavailable kind.
    if (!db.isValid())
        return UserError::text(
                   QStringLiteral(
                       "Het databasestuurprogramma voor Firebird is niet geïnstalleerd."))
            .as(ErrorKind::Unavailable);
    db.setDatabaseName(where.path);
    db.setHostName(where.host);
    db.setPort(where.port);
    // An embedded database needs no account; a server one logs in with the configured one.
    db.setUserName(where.isServer() ? credentials.user : QString());
    db.setPassword(where.isServer() ? credentials.password : QString());
    if (!db.open()) {
        // The server's own message travels along as the detail of the user-facing error.
        const DbError e = DbError::fromSqlError(db.lastError());
        return UserError::text(
                   QStringLiteral("De database %1 kan niet worden geopend.").arg(where.toString()),
                   e.serverText)
            .as(ErrorKind::Unavailable);
    }
    return {};
}

void Database::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen()) {
        // An unfinished transaction is rolled back explicitly before the connection closes.
        if (m_depth > 0)
            db.rollback();
        db.close();
    }
    // This state resets whether or not the connection was open. The serial change makes every
    // PreparedStatement prepare again before its next run.
    m_depth = 0;
    m_savepoints = 0;
    m_rollbackOnly = false;
    m_changed.clear();
    ++m_serial;
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_name) && connection().isOpen();
}

Result<std::unique_ptr<QSqlQuery>> Database::run(const SqlStatement& statement, bool forwardOnly)
{
    if (!isOpen())
        return UserError::text(QStringLiteral("Er is geen verbinding met de database."));
    auto query = std::make_unique<QSqlQuery>(connection());
    query->setForwardOnly(forwardOnly);
    if (statement.params.isEmpty()) {
        // Without values the text goes to the server as it stands: procedure bodies use ":name"
        // for their own variables, which must not be taken for placeholders.
        if (!query->exec(statement.text))
            return DbError::fromSqlError(query->lastError()).toUserError();
        recordWrite(statement.text);
        return query;
    }
    // With values, the text is prepared and each value is bound in turn to the next "?"
    // placeholder.
    if (!query->prepare(statement.text))
        return DbError::fromSqlError(query->lastError()).toUserError();
    for (const QVariant& v : statement.params)
        query->addBindValue(bindable(v));
    if (!query->exec())
        return DbError::fromSqlError(query->lastError()).toUserError();
    recordWrite(statement.text);
    return query;
}

Result<QList<QSqlRecord>> Database::select(const SqlStatement& statement)
{
    QList<QSqlRecord> rows;
    const Status s = forEachRow(statement, [&rows](const QSqlRecord& r) {
        rows.append(r);
        return true;
    });
    if (!s)
        return s.error();
    return rows;
}

Result<std::optional<QSqlRecord>> Database::selectFirst(const SqlStatement& statement)
{
    std::optional<QSqlRecord> first;
    const Status s = forEachRow(statement, [&first](const QSqlRecord& r) {
        first = r;
        // Returning false stops the walk after the first row.
        return false;
    });
    if (!s)
        return s.error();
    return first;
}

Result<QVariant> Database::selectValue(const SqlStatement& statement)
{
    auto row = selectFirst(statement);
    if (!row)
        return row.error();
    // No row and a row without columns both give a null QVariant, just like a NULL first column
    // does.
    if (!row->has_value() || (*row)->isEmpty())
        return QVariant();
    return (*row)->value(0);
}

Status Database::forEachRow(const SqlStatement& statement,
                            const std::function<bool(const QSqlRecord&)>& visit)
{
    // Publishing waits until walkRows has dropped its query. Inside a transaction nothing is
    // published here; the commit does it instead.
    const Status s = walkRows(statement, visit);
    if (m_depth == 0)
        publishChanges();
    return s;
}

Status Database::walkRows(const SqlStatement& statement,
                          const std::function<bool(const QSqlRecord&)>& visit)
{
    auto query = run(statement, true);
    if (!query)
        return query.error();
    // The record's layout is read once; asking the driver per row costs a query per decimal column.
    QSqlRecord row = (*query)->record();
    const int columns = row.count();
    // The same record is refilled for each row, so a visitor that wants to keep a row must store
    // its own copy.
    while ((*query)->next()) {
        for (int i = 0; i < columns; ++i)
            row.setValue(i, (*query)->value(i));
        if (!visit(row))
            break;
    }
    // A fetch that fails midway ends the loop just like the last row does; lastError tells the two
    // cases apart.
    if ((*query)->lastError().isValid())
        return DbError::fromSqlError((*query)->lastError()).toUserError();
    // Dropping the query ends its own read transaction.
    return {};
}

Result<int> Database::execute(const SqlStatement& statement)
{
    // Metadata changes are checked when they are committed; the driver's own commit would drop
    // that error, so they get a transaction whose commit is checked.
    if (db::isDdl(statement.text) && !inTransaction()) {
        Transaction tx(*this);
        if (!tx.isActive())
            return tx.startStatus().error();
        auto done = execute(statement);
        if (!done)
            return done.error();
        if (const Status s = tx.commit(); !s)
            return s.error();
        // A metadata change always reports 0 affected rows.
        return 0;
    }
    int affected = 0;
    {
        auto query = run(statement, true);
        if (!query)
            return query.error();
        if (!db::isDdl(statement.text))
            affected = std::max((*query)->numRowsAffected(), 0);
    }
    if (m_depth == 0)
        publishChanges();
    return affected;
}

void Database::noteChanged(const QString& table)
{
    // Names are trimmed and upper-cased to match what writtenTables yields, and the set merges
    // duplicates.
    m_changed.insert(table.trimmed().toUpper());
    if (m_depth == 0)
        publishChanges();
}

void Database::noteChanged(const QStringList& tables)
{
    for (const QString& t : tables)
        m_changed.insert(t.trimmed().toUpper());
    if (m_depth == 0)
        publishChanges();
}

// Only noted here: the driver commits a write outside a transaction when its query is done, so
// the wrappers publish once they have dropped the query (a reader told earlier would not see it).
void Database::recordWrite(const QString& statementText)
{
    for (const QString& t : db::writtenTables(statementText))
        m_changed.insert(t);
}

void Database::publishChanges()
{
    if (m_changed.isEmpty())
        return;
    // The set is emptied before the signal is emitted, so writes made by a listener start a fresh
    // set instead of repeating these names.
    QStringList tables(m_changed.begin(), m_changed.end());
    m_changed.clear();
    tables.sort();
    emit m_changes->committed(tables);
}

namespace db {

namespace {

QMutex g_procedureMutex;
// The map is built on first use, and every access to it holds g_procedureMutex.
QHash<QString, QStringList>& procedureTables()
{
    static QHash<QString, QStringList> map;
    return map;
}

// The next word of a statement from `pos` on: letters, digits, "_", "$" or a quoted name.
QString nextWord(const QString& s, qsizetype& pos)
{
    // Leading blanks and opening parentheses are skipped, so a bracketed statement or name still
    // yields its first word.
    while (pos < s.size() && (s[pos].isSpace() || s[pos] == u'('))
        ++pos;
    if (pos < s.size() && s[pos] == u'"') {
        const qsizetype end = s.indexOf(u'"', pos + 1);
        // An unclosed quote gives an empty word, which callers treat as no target.
        if (end < 0)
            return {};
        const QString quoted = s.mid(pos + 1, end - pos - 1);
        pos = end + 1;
        return quoted;
    }
    const qsizetype start = pos;
    while (pos < s.size() && (s[pos].isLetterOrNumber() || s[pos] == u'_' || s[pos] == u'$'))
        ++pos;
    // Bare words are upper-cased while quoted names keep their case. A character that is neither a
    // word character nor a quote yields an empty word and does not move pos.
    return s.mid(start, pos - start).toUpper();
}

} // namespace

QStringList writtenTables(const QString& statement)
{
    qsizetype pos = 0;
    const QString first = nextWord(statement, pos);
    QString target;
    // For example, "insert into members (id) values (?)" gives ["MEMBERS"].
    if (first == u"INSERT" || first == u"MERGE") {
        if (nextWord(statement, pos) == u"INTO")
            target = nextWord(statement, pos);
    } else if (first == u"DELETE") {
        if (nextWord(statement, pos) == u"FROM")
            target = nextWord(statement, pos);
    } else if (first == u"UPDATE") {
        target = nextWord(statement, pos);
        // In UPDATE OR INSERT INTO T, the two words after OR are skipped unread and the third word
        // is the target.
        if (target == u"OR") {
            // UPDATE OR INSERT INTO table
            nextWord(statement, pos);
            nextWord(statement, pos);
            target = nextWord(statement, pos);
        }
    } else if (first == u"EXECUTE") {
        if (nextWord(statement, pos) == u"PROCEDURE")
            return procedureWrites(nextWord(statement, pos));
    } else if (first == u"SELECT") {
        // A selectable procedure that writes: "select ... from SP_X(...)".
        const qsizetype from = statement.indexOf(QStringLiteral(" from "), 0, Qt::CaseInsensitive);
        if (from >= 0) {
            qsizetype p = from + 6;
            const QString name = nextWord(statement, p);
            if (p < statement.size() && statement.indexOf(u'(', p) == p)
                return procedureWrites(name);
        }
        return {};
    }
    // Any other first word, such as CREATE or SET, leaves no target and gives an empty list.
    if (target.isEmpty())
        return {};
    return {target};
}

void declareProcedureWrites(const QString& procedure, const QStringList& tables)
{
    QStringList upper;
    for (const QString& t : tables)
        upper << t.trimmed().toUpper();
    // A second declaration for the same procedure replaces the first.
    QMutexLocker lock(&g_procedureMutex);
    procedureTables().insert(procedure.trimmed().toUpper(), upper);
}

QStringList procedureWrites(const QString& procedure)
{
    QMutexLocker lock(&g_procedureMutex);
    return procedureTables().value(procedure.trimmed().toUpper());
}

bool isDdl(const QString& statement)
{
    // simplified() collapses the blanks, so "set   generator" compares as "SET GENERATOR" whatever
    // its spacing or case.
    const QString head = statement.simplified().section(u' ', 0, 1).toUpper();
    const QString first = head.section(u' ', 0, 0);
    for (const char* word :
         {"CREATE", "ALTER", "DROP", "RECREATE", "DECLARE", "COMMENT", "GRANT", "REVOKE"})
        if (first == QLatin1String(word))
            return true;
    return head == u"SET GENERATOR" || head == u"SET STATISTICS";
}

} // namespace db

bool Database::tableExists(const QString& tableName)
{
    // The system flag and view BLR tests leave out system tables and views. Both names are trimmed
    // and upper-cased before they are compared.
    auto v = selectValue({"select count(*) from RDB$RELATIONS "
                          "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null "
                          "and upper(trim(RDB$RELATION_NAME)) = upper(?)",
                          {tableName.trimmed()}});
    // A failing query counts as no table.
    return v.ok() && v->toInt() > 0;
}

Status Database::begin()
{
    // Only the outermost begin starts a server transaction; inner calls only raise the depth and
    // join it.
    if (m_depth == 0) {
        if (!isOpen())
            return UserError::text(QStringLiteral("Er is geen verbinding met de database."));
        QSqlDatabase db = connection();
        if (!db.transaction())
            return DbError::fromSqlError(db.lastError()).toUserError();
        m_rollbackOnly = false;
        m_savepoints = 0;
        ++m_serial;
    }
    ++m_depth;
    return {};
}

Status Database::commitOutermost()
{
    Q_ASSERT(m_depth > 0);
    // An inner commit only lowers the depth; nothing reaches the server until the depth is back to
    // 0.
    if (--m_depth > 0)
        return {};
    ++m_serial;
    QSqlDatabase db = connection();
    // An inner rollback has marked the whole transaction, so everything is undone and the outer
    // commit reports failure.
    if (m_rollbackOnly) {
        db.rollback();
        m_rollbackOnly = false;
        m_changed.clear();
        return UserError::text(QStringLiteral("De wijzigingen zijn teruggedraaid."));
    }
    // After a failed commit the transaction is rolled back so that the connection leaves it. The
    // commit's error is returned, not the rollback's.
    if (!db.commit()) {
        const UserError e = DbError::fromSqlError(db.lastError()).toUserError();
        db.rollback();
        m_changed.clear();
        return e;
    }
    publishChanges();
    return {};
}

void Database::rollbackOutermost()
{
    Q_ASSERT(m_depth > 0);
    // An inner rollback cannot undo just its own part, so it marks the transaction to roll back
    // when the outermost one ends.
    if (--m_depth > 0) {
        m_rollbackOnly = true;
        return;
    }
    ++m_serial;
    connection().rollback();
    m_rollbackOnly = false;
    m_changed.clear();
}

Transaction::Transaction(Database& db) : m_db(db)
{
    m_start = m_db.begin();
    // A failed begin leaves the depth unchanged and the object inactive, so its destructor rolls
    // nothing back.
    m_active = m_start.ok();
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

Status Transaction::commit()
{
    if (!m_active)
        return m_start.ok() ? Status(UserError::text(QStringLiteral("Geen actieve transactie.")))
                            : m_start;
    m_active = false;
    // The names are read before commitOutermost, because publishing clears the set; only the
    // outermost commit collects them.
    const bool outermost = m_db.m_depth == 1;
    QStringList changed;
    if (outermost) {
        changed = QStringList(m_db.m_changed.begin(), m_db.m_changed.end());
        changed.sort();
    }
    Status s = m_db.commitOutermost();
    if (s)
        m_changedTables = std::move(changed);
    return s;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_db.rollbackOutermost();
}

Savepoint::Savepoint(Database& db) : m_db(db)
{
    // A savepoint can only exist inside an open transaction.
    if (!m_db.inTransaction()) {
        m_start =
            UserError::text(QStringLiteral("Geen actieve transactie.")).as(ErrorKind::Internal);
        return;
    }
    // A transaction that will roll back whole has nothing left to keep apart.
    if (m_db.m_rollbackOnly) {
        m_start = UserError::text(QStringLiteral("De wijzigingen worden teruggedraaid."));
        return;
    }
    // Names are numbered by the count of open savepoints, e.g. TOLVANE_SP1 and then TOLVANE_SP2
    // when nested. A refused SAVEPOINT gives its number back.
    m_name = QStringLiteral("TOLVANE_SP%1").arg(++m_db.m_savepoints);
    auto r = m_db.run({QStringLiteral("SAVEPOINT ") + m_name}, true);
    if (!r) {
        --m_db.m_savepoints;
        m_start = r.error();
        return;
    }
    m_active = true;
}

Savepoint::~Savepoint()
{
    if (m_active)
        rollback();
}

Status Savepoint::release()
{
    if (!m_active)
        return m_start.ok() ? Status(UserError::text(QStringLiteral("Geen actieve savepoint.")))
                            : m_start;
    m_active = false;
    // The counter drops before RELEASE runs, so the savepoint counts as ended even if the server
    // refuses the release.
    --m_db.m_savepoints;
    auto r = m_db.run({QStringLiteral("RELEASE SAVEPOINT ") + m_name}, true);
    if (!r)
        return r.error();
    return {};
}

void Savepoint::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    // As in release, the savepoint counts as ended before the server is asked.
    --m_db.m_savepoints;
    // A savepoint that cannot be rolled back to leaves the transaction unusable for its owner.
    if (!m_db.run({QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_name}, true))
        m_db.m_rollbackOnly = true;
    else
        m_db.m_rollbackOnly = false; // what a nested rollback spoiled is undone now
}

Result<std::unique_ptr<PreparedStatement>> PreparedStatement::prepare(Database& db,
                                                                      const QString& text)
{
    if (!db.isOpen())
        return UserError::text(QStringLiteral("Er is geen verbinding met de database."));
    auto query = std::make_unique<QSqlQuery>(db.connection());
    query->setForwardOnly(true);
    if (!query->prepare(text))
        return DbError::fromSqlError(query->lastError()).toUserError();
    std::unique_ptr<PreparedStatement> p(new PreparedStatement(db, text, std::move(query)));
    // The written tables are worked out once from the text and reported after each successful
    // execute.
    p->m_writes = db::writtenTables(text);
    return p;
}

Result<int> PreparedStatement::execute(const QVariantList& params)
{
    // If an outermost transaction began or ended since the last run, the old query is replaced by
    // one prepared afresh on the current connection.
    if (m_serial != m_db.transactionSerial()) {
        if (!m_db.isOpen())
            return UserError::text(QStringLiteral("Er is geen verbinding met de database."));
        auto query = std::make_unique<QSqlQuery>(m_db.connection());
        query->setForwardOnly(true);
        if (!query->prepare(m_text))
            return DbError::fromSqlError(query->lastError()).toUserError();
        m_query = std::move(query);
        m_serial = m_db.transactionSerial();
    }
    // Values bind by position: index 0 goes to the first "?".
    for (int i = 0; i < params.size(); ++i)
        m_query->bindValue(i, bindable(params[i]));
    if (!m_query->exec())
        return DbError::fromSqlError(m_query->lastError()).toUserError();
    // noteChanged publishes at once when no transaction is open; otherwise the names wait for the
    // commit.
    if (!m_writes.isEmpty())
        m_db.noteChanged(m_writes);
    const int affected = m_query->numRowsAffected();
    // The driver gives a negative count when it cannot tell, and that becomes 0.
    return affected < 0 ? 0 : affected;
}
