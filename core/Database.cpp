#include "core/Database.h"

#include <QSqlDriver>
#include <QSqlError>

namespace {

// The driver binds a null QString as SQL NULL; text is text, so an empty one stays ''. NULL is
// bound with an empty QVariant.
QVariant bindable(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString && static_cast<const QString*>(v.constData())->isNull())
        return QVariant(QStringLiteral(""));
    return v;
}

} // namespace

Database::Database(QString connectionName) : m_name(std::move(connectionName)) {}

Database::~Database()
{
    close();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_name, false);
}

Status Database::open(const ConnectionString& where, const Credentials& credentials)
{
    close();
    m_where = where;
    m_credentials = credentials;
    if (where.isEmpty())
        return UserError::text(QStringLiteral("Er is geen database opgegeven."));
    QSqlDatabase db = QSqlDatabase::contains(m_name)
                          ? QSqlDatabase::database(m_name, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_name);
    if (!db.isValid())
        return UserError::text(
            QStringLiteral("Het databasestuurprogramma voor Firebird is niet geïnstalleerd."));
    db.setDatabaseName(where.path);
    db.setHostName(where.host);
    db.setPort(where.port);
    // An embedded database needs no account; a server one logs in with the configured one.
    db.setUserName(where.isServer() ? credentials.user : QString());
    db.setPassword(where.isServer() ? credentials.password : QString());
    if (!db.open()) {
        const DbError e = DbError::fromSqlError(db.lastError());
        return UserError::text(
            QStringLiteral("De database %1 kan niet worden geopend.").arg(where.toString()),
            e.serverText);
    }
    return {};
}

void Database::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen()) {
        if (m_depth > 0)
            db.rollback();
        db.close();
    }
    m_depth = 0;
    m_rollbackOnly = false;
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
        return query;
    }
    if (!query->prepare(statement.text))
        return DbError::fromSqlError(query->lastError()).toUserError();
    for (const QVariant& v : statement.params)
        query->addBindValue(bindable(v));
    if (!query->exec())
        return DbError::fromSqlError(query->lastError()).toUserError();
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
    if (!row->has_value() || (*row)->isEmpty())
        return QVariant();
    return (*row)->value(0);
}

Status Database::forEachRow(const SqlStatement& statement,
                            const std::function<bool(const QSqlRecord&)>& visit)
{
    auto query = run(statement, true);
    if (!query)
        return query.error();
    // The record's layout is read once; asking the driver per row costs a query per decimal column.
    QSqlRecord row = (*query)->record();
    const int columns = row.count();
    while ((*query)->next()) {
        for (int i = 0; i < columns; ++i)
            row.setValue(i, (*query)->value(i));
        if (!visit(row))
            break;
    }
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
        return 0;
    }
    auto query = run(statement, true);
    if (!query)
        return query.error();
    if (db::isDdl(statement.text))
        return 0;
    const int affected = (*query)->numRowsAffected();
    return affected < 0 ? 0 : affected;
}

namespace db {

bool isDdl(const QString& statement)
{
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
    auto v = selectValue({"select count(*) from RDB$RELATIONS "
                          "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null "
                          "and upper(trim(RDB$RELATION_NAME)) = upper(?)",
                          {tableName.trimmed()}});
    return v.ok() && v->toInt() > 0;
}

Status Database::begin()
{
    if (m_depth == 0) {
        if (!isOpen())
            return UserError::text(QStringLiteral("Er is geen verbinding met de database."));
        QSqlDatabase db = connection();
        if (!db.transaction())
            return DbError::fromSqlError(db.lastError()).toUserError();
        m_rollbackOnly = false;
        ++m_serial;
    }
    ++m_depth;
    return {};
}

Status Database::commitOutermost()
{
    Q_ASSERT(m_depth > 0);
    if (--m_depth > 0)
        return {};
    ++m_serial;
    QSqlDatabase db = connection();
    if (m_rollbackOnly) {
        db.rollback();
        m_rollbackOnly = false;
        return UserError::text(QStringLiteral("De wijzigingen zijn teruggedraaid."));
    }
    if (!db.commit()) {
        const UserError e = DbError::fromSqlError(db.lastError()).toUserError();
        db.rollback();
        return e;
    }
    return {};
}

void Database::rollbackOutermost()
{
    Q_ASSERT(m_depth > 0);
    if (--m_depth > 0) {
        m_rollbackOnly = true;
        return;
    }
    ++m_serial;
    connection().rollback();
    m_rollbackOnly = false;
}

Transaction::Transaction(Database& db) : m_db(db)
{
    m_start = m_db.begin();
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
    return m_db.commitOutermost();
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_db.rollbackOutermost();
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
    return std::unique_ptr<PreparedStatement>(new PreparedStatement(db, text, std::move(query)));
}

Result<int> PreparedStatement::execute(const QVariantList& params)
{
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
    for (int i = 0; i < params.size(); ++i)
        m_query->bindValue(i, bindable(params[i]));
    if (!m_query->exec())
        return DbError::fromSqlError(m_query->lastError()).toUserError();
    const int affected = m_query->numRowsAffected();
    return affected < 0 ? 0 : affected;
}
