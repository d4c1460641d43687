#include "cli/Cli.h"

#include "app/Config.h"
#include "app/Session.h"
#include "core/Messages.h"

CliContext::CliContext(QTextStream& out, QTextStream& err) : m_out(out), m_err(err) {}

CliContext::~CliContext() = default;

QString CliContext::resolvedIniPath() const
{
    return config::locate(iniPath);
}

Result<Session*> CliContext::session()
{
    if (m_session)
        return m_session.get();
    auto session = std::make_unique<Session>();
    Status s;
    if (!database.isEmpty())
        s = session->startWithDatabase(database, iniPath.isEmpty() ? QString() : resolvedIniPath());
    else
        s = session->start(resolvedIniPath());
    if (!s)
        return s.error();
    m_session = std::move(session);
    return m_session.get();
}

int CliContext::fail(const UserError& error)
{
    m_err << messages::resolve(error).replace(u'\r', u'\n') << Qt::endl;
    if (!error.detail.isEmpty())
        m_err << error.detail << Qt::endl;
    return 1;
}

int CliContext::fail(const QString& text)
{
    return fail(UserError::text(text));
}

int CliContext::usage(const QString& text)
{
    m_err << text << Qt::endl;
    return 2;
}

bool wantsHelp(const QStringList& args)
{
    return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
}

QList<CliCommand> cliCommands()
{
    QList<CliCommand> all;
    all += databaseCommands();
    all += settingsCommands();
    all += spreadsheetCommands();
    all += backupCommands();
    all += userCommands();
    all += memberCommands();
    all += selectionCommands();
    all += ledgerCommands();
    all += organisationCommands();
    all += codeCommands();
    all += contributionCommands();
    all += reportCommands();
    return all;
}
