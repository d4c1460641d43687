/*
 * Runs the command line's shared plumbing. CliContext holds the global options and the two output
 * streams. It opens one Session on the first call to session() and hands the same one to every
 * later call. fail and usage turn errors into text on standard error and give exit statuses 1 and
 * 2. writeListPdf borrows that session to render a list to PDF. cliCommands joins each area's
 * command list in a fixed order.
 */
#include "cli/Cli.h"

#include "app/Config.h"
#include "app/Session.h"
#include "core/Messages.h"
#include "core/TdmSysteem.h"
#include "reports/ListRun.h"
#include "reports/ReportRecords.h"

CliContext::CliContext(QTextStream& out, QTextStream& err) : m_out(out), m_err(err) {}

CliContext::~CliContext() = default;

QString CliContext::resolvedIniPath() const
{
    return config::locate(iniPath);
}

// The first successful start is kept in m_session. A failed start leaves m_session empty, so the
// next call tries again.
Result<Session*> CliContext::session()
{
    if (m_session)
        return m_session.get();
    auto session = std::make_unique<Session>();
    Status s;
    // With --database, the ini file is passed only when --ini was given; otherwise an empty path
    // goes to startWithDatabase.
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
    // Carriage returns in resolved messages become newlines so each part prints on its own line.
    QString message = messages::resolve(error).replace(u'\r', u'\n');
    QString detail = error.detail;
    // A database error whose message is the server's own text: a Dutch sentence first, then the
    // server's text once.
    const bool serverText = error.literal && !detail.isEmpty() && detail.contains(message) &&
                            (error.is(ErrorKind::Internal) || error.is(ErrorKind::Unavailable));
    if (serverText)
        message = error.is(ErrorKind::Unavailable)
                      ? QStringLiteral("De database is niet bereikbaar.")
                      : QStringLiteral("De database heeft de opdracht geweigerd.");
    m_err << message << Qt::endl;
    // The detail line is skipped when it is empty or equals the message, so the same text never
    // prints twice.
    if (!detail.isEmpty() && detail != message)
        m_err << detail << Qt::endl;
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

int writeListPdf(CliContext& ctx, const PrintJob& job, ReportRecords& records, const QString& path)
{
    auto session = ctx.session();
    if (!session)
        return ctx.fail(session.error());
    // The caller's job is copied so that forcing PDF output and the path leaves the original
    // unchanged.
    PrintJob pdf = job;
    pdf.nprintmode = PrintJob::Output::Pdf;
    pdf.pdfPath = path;
    auto doc = reports::renderList((*session)->systeem().dbleden(), pdf, records);
    if (!doc)
        return ctx.fail(doc.error());
    if (const Status st = doc->writePdf(path); !st)
        return ctx.fail(st.error());
    ctx.out() << QStringLiteral("%1 pagina's geschreven naar %2").arg(doc->pageCount()).arg(path)
              << Qt::endl;
    return 0;
}

bool wantsHelp(const QStringList& args)
{
    return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
}

// The order of these appends is the order of the command overview.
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
    all += federationCommands();
    all += ledgerCommands();
    all += organisationCommands();
    all += codeCommands();
    all += contributionCommands();
    all += reportCommands();
    return all;
}
