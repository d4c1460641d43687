#include "federation/FederationExport.h"

#include "core/Clock.h"
#include "core/Windows1252.h"
#include "federation/FederationSettings.h"
#include "federation/TKNLTBExport.h"
#include "members/MemberRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Pending for the federation: a units digit of 1, 2 or 3. Members who left the federation are
// still reported (an ending) when the federation knows them by number. Nobody is reported before
// his cancellation date or before the date his federation membership starts.
const char* const kCondition =
    "where L.GEWIJZIGD in (1, 2, 3, 11, 12, 13)\n"
    "  and (coalesce(L.BONDSLID, 0) <> 0 or (mod(L.GEWIJZIGD, 10) = 3 and E.EXTRA7 is not null))\n"
    "  and (L.OPZEGDATUM is null or L.OPZEGDATUM <= ?)\n"
    "  and (E.EXTRA9 is null or E.EXTRA9 <= ?)\n";

QString selectText()
{
    return QStringLiteral(
               "select L.RECORD_ID, L.LIDNR, L.NAAM, L.EXTRANAAM, L.TUSSENVOEGSEL, L.VOORLETTERS,\n"
               "  L.STRAAT, L.HUISNUMMER, L.TOEVOEGING, L.POSTCODE, L.PLAATS, L.TELEFOON,\n"
               "  L.TELMOBIEL, L.GESLACHT, L.GEBOREN, L.EMAIL, L.GEWIJZIGD, E.EXTRA1, E.EXTRA3,\n"
               "  E.EXTRA4, E.EXTRA5, E.EXTRA7\n"
               "from LEDEN L left join EXTLEDEN E on E.RECORD_ID = L.RECORD_ID\n") +
           QString::fromLatin1(kCondition) + QStringLiteral("order by L.RECORD_ID");
}

QString timestamp(const QDateTime& t)
{
    return t.toString(QStringLiteral("_yyyyMMdd_HHmmss"));
}

// The whole file under a temporary name in the same folder, renamed into place when complete.
Status writeFile(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return UserError::text(
                   QStringLiteral("Het bestand %1 kan niet worden geschreven.").arg(path),
                   file.errorString())
            .as(ErrorKind::File);
    return {};
}

// Nothing cleared and nothing behind: a run that failed is a run that did not happen.
void removeFiles(const federation::ExportReport& report)
{
    QFile::remove(report.exportFile);
    QFile::remove(report.logFile);
}

} // namespace

namespace federation {

QString exportFileName(const QString& associationNumber, const QDateTime& moment)
{
    return QStringLiteral("Exp") + associationNumber + timestamp(moment) + QStringLiteral(".txt");
}

QString exportLogFileName(const QString& associationNumber, const QDateTime& moment)
{
    return QStringLiteral("ExpLog") + associationNumber + timestamp(moment) +
           QStringLiteral(".txt");
}

Result<ExportReport> exportMembers(Database& db, const ExportOptions& options, Progress& progress)
{
    const QString folder = withoutQuotes(options.folder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return UserError::text(QStringLiteral("De exportmap '%1' bestaat niet.").arg(folder))
            .as(ErrorKind::NotFound);
    const QDateTime moment = options.moment.isValid() ? options.moment : Clock::now();
    const QDate today = options.today.isValid() ? options.today : Clock::today();

    ExportReport report;
    report.exportFile = QDir(folder).filePath(exportFileName(options.associationNumber, moment));
    report.logFile = QDir(folder).filePath(exportLogFileName(options.associationNumber, moment));
    // A file of an earlier run is never replaced: its members are no longer pending.
    for (const QString& path : {report.exportFile, report.logFile})
        if (QFileInfo::exists(path))
            return UserError::text(
                       QStringLiteral(
                           "Het bestand %1 bestaat al. Probeer het over een seconde opnieuw.")
                           .arg(path))
                .as(ErrorKind::File);

    // One snapshot from the first read to the last clear: a member that another workstation
    // changes meanwhile cannot be cleared (the database reports the conflict), so his change
    // is never lost.
    Transaction tx(db);
    if (!tx.isActive())
        return tx.startStatus().error();
    auto count = db.selectValue(
        {QStringLiteral(
             "select count(*) from LEDEN L left join EXTLEDEN E on E.RECORD_ID = L.RECORD_ID\n") +
             QString::fromLatin1(kCondition),
         {today, today}});
    if (!count)
        return count.error();
    progress.start(QStringLiteral("KNLTB export"), count->toInt(), true);

    struct Written
    {
        qint32 recordId;
        int changeStatus;
    };
    QList<Written> written;
    QByteArray exportData;
    QByteArray logData;
    int read = 0;
    bool cancelled = false;
    const Status s = db.forEachRow({selectText(), {today, today}}, [&](const QSqlRecord& row) {
        MemberRecord member;
        for (int i = 0; i < row.count(); ++i)
            member.setValue(row.fieldName(i), row.value(i));
        const TKNLTBExport record = TKNLTBExport::fromMember(member, options.associationNumber);
        if (const auto reason = record.check()) {
            logData += record.bytes();
            logData += cp1252::encode(QString(QStringLiteral("Message: ") + *reason));
            logData += "\r\n";
            ++report.refused;
        } else {
            exportData += record.bytes();
            written.append({member.integer(QStringLiteral("RECORD_ID")),
                            member.integer(QStringLiteral("GEWIJZIGD"))});
        }
        if (++read % 250 == 0) {
            progress.step(read);
            if (progress.cancelled()) {
                cancelled = true;
                return false;
            }
        }
        return true;
    });
    if (!s) {
        progress.finish();
        return s.error();
    }
    if (cancelled) {
        progress.finish();
        return UserError::text(QStringLiteral("De export is afgebroken. Er is niets geschreven en "
                                              "alle wijzigingen blijven klaarstaan."));
    }
    report.written = int(written.size());

    if (const Status w = writeFile(report.logFile, logData); !w) {
        progress.finish();
        return w.error();
    }
    if (const Status w = writeFile(report.exportFile, exportData); !w) {
        removeFiles(report);
        progress.finish();
        return w.error();
    }

    // The file is complete: its members are reported. The units digit goes, the tens digit
    // (pending for the exchange between installations) stays.
    progress.start(QStringLiteral("KNLTB export afronden"), report.written, false);
    auto clear = PreparedStatement::prepare(
        db, QStringLiteral("update LEDEN set GEWIJZIGD = ? where RECORD_ID = ? and GEWIJZIGD = ?"));
    if (!clear) {
        removeFiles(report);
        progress.finish();
        return clear.error();
    }
    int done = 0;
    for (const Written& w : written) {
        auto cleared =
            (*clear)->execute({w.changeStatus - w.changeStatus % 10, w.recordId, w.changeStatus});
        // Saved on another workstation since the file was begun: the member stays pending and
        // is reported again next time. Any other failure undoes the whole run.
        if (!cleared && !cleared.error().is(ErrorKind::Conflict)) {
            removeFiles(report);
            progress.finish();
            return cleared.error();
        }
        if (!cleared || *cleared == 0)
            ++report.keptPending;
        if (++done % 1000 == 0)
            progress.step(done);
    }
    if (const Status c = tx.commit(); !c) {
        removeFiles(report);
        progress.finish();
        return c.error();
    }
    progress.finish();
    return report;
}

QString noRecordsText()
{
    return QStringLiteral("Er zijn geen gewijzigde records te exporteren.");
}

QString summary(const ExportReport& report)
{
    QString text = QStringLiteral("%1 records geexporteerd: \n%2\n\n%3 records afgekeurd:\n%4")
                       .arg(report.written)
                       .arg(QDir::toNativeSeparators(report.exportFile))
                       .arg(report.refused)
                       .arg(QDir::toNativeSeparators(report.logFile));
    if (report.keptPending > 0)
        text += QStringLiteral("\n\n%1 records zijn tijdens de export op een andere werkplek "
                               "gewijzigd; zij gaan bij de volgende export opnieuw mee.")
                    .arg(report.keptPending);
    return text;
}

bool hasLongMemberNumbers(Database& db)
{
    auto n = db.selectValue({"select count(*) from LEDEN where coalesce(BONDSLID, 0) <> 0 "
                             "and char_length(trim(LIDNR)) > 6"});
    return n.ok() && n->toInt() > 0;
}

} // namespace federation
