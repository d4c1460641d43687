#pragma once

#include "core/Result.h"
#include "core/Selections.h"
#include "reports/PrintJob.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <memory>

class ReportRecords;

class Session;

// What every subcommand gets: the global options, the terminal, and the session they open.
class CliContext
{
public:
    CliContext(QTextStream& out, QTextStream& err);
    ~CliContext();

    QString iniPath;  // --ini FILE
    QString database; // --database CONNECTION
    bool assumeYes = false;

    QTextStream& out() { return m_out; }
    QTextStream& err() { return m_err; }

    // Opens the database the options name (running the start-up upgrade), once.
    Result<Session*> session();
    // The Tolvane.ini the options name, or the one the program would find.
    QString resolvedIniPath() const;

    // Writes a failure to standard error in plain words; gives the exit status 1.
    int fail(const UserError& error);
    int fail(const QString& text);
    // A wrong use of the command; gives the exit status 2.
    int usage(const QString& text);

private:
    QTextStream& m_out;
    QTextStream& m_err;
    std::unique_ptr<Session> m_session;
};

struct CliCommand
{
    QString name;    // first word on the command line
    QString summary; // one line for the overview
    QString help;    // the whole usage text
    std::function<int(CliContext&, const QStringList& args)> run;
};

// Every subcommand, in the order of the overview. Each area contributes its own list.
QList<CliCommand> cliCommands();

QList<CliCommand> databaseCommands();    // init, upgrade, install-demo
QList<CliCommand> settingsCommands();    // settings
QList<CliCommand> spreadsheetCommands(); // xls
QList<CliCommand> backupCommands();      // backup, restore, backups
QList<CliCommand> userCommands();        // user, access
QList<CliCommand> memberCommands();      // demo
QList<CliCommand> selectionCommands();   // select
QList<CliCommand> federationCommands();  // federation
QList<CliCommand> ledgerCommands();      // ledger, invoices

// Settings, code tables and contributions.
QList<CliCommand> organisationCommands(); // organisation
QList<CliCommand> codeCommands();         // codes
QList<CliCommand> contributionCommands(); // contribution
QList<CliCommand> reportCommands();       // print, layouts

// A stored member selection by number or name, its open values taken from `values` (by the
// column each part asks for).
Result<selections::Chosen> cliSelection(CliContext& ctx, Session& session, int id,
                                        const QString& name, const QHash<QString, QString>& values);

// Renders a system list over the records to a PDF file and says how many pages went where;
// gives the exit status.
int writeListPdf(CliContext& ctx, const PrintJob& job, ReportRecords& records, const QString& path);

// True when args asks for help ("--help" or "-h" anywhere).
bool wantsHelp(const QStringList& args);
