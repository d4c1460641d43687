#include "federation/Bondsexport.h"

#include "core/Clock.h"
#include "core/Windows1252.h"
#include "federation/KNLTBVereniging.h"
#include "federation/TKNLTBExport.h"
#include "members/MemberRecord.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlField>

namespace {

// Pending for the federation: a units digit of 1, 2 or 3. Members who left the federation are
// still reported (an ending) when the federation knows them by number. Nobody is reported before
// his cancellation date or before the date his federation membership starts.
const char* const kVoorwaarde =
    "where L.GEWIJZIGD in (1, 2, 3, 11, 12, 13)\n"
    "  and (coalesce(L.BONDSLID, 0) <> 0 or (mod(L.GEWIJZIGD, 10) = 3 and E.EXTRA7 is not null))\n"
    "  and (L.OPZEGDATUM is null or L.OPZEGDATUM <= ?)\n"
    "  and (E.EXTRA9 is null or E.EXTRA9 <= ?)\n";

QString selectTekst()
{
    return QStringLiteral(
               "select L.RECORD_ID, L.LIDNR, L.NAAM, L.EXTRANAAM, L.TUSSENVOEGSEL, L.VOORLETTERS,\n"
               "  L.STRAAT, L.HUISNUMMER, L.TOEVOEGING, L.POSTCODE, L.PLAATS, L.TELEFOON,\n"
               "  L.TELMOBIEL, L.GESLACHT, L.GEBOREN, L.EMAIL, L.GEWIJZIGD, E.EXTRA1, E.EXTRA3,\n"
               "  E.EXTRA4, E.EXTRA5, E.EXTRA7\n"
               "from LEDEN L left join EXTLEDEN E on E.RECORD_ID = L.RECORD_ID\n") +
           QString::fromLatin1(kVoorwaarde) + QStringLiteral("order by L.RECORD_ID");
}

QString tijdstempel(const QDateTime& t)
{
    return t.toString(QStringLiteral("_yyyyMMdd_HHmmss"));
}

// The whole file under a temporary name in the same folder, renamed into place when complete.
Status schrijf(const QString& pad, const QByteArray& inhoud)
{
    QSaveFile file(pad);
    if (!file.open(QIODevice::WriteOnly) || file.write(inhoud) != inhoud.size() || !file.commit())
        return UserError::text(
            QStringLiteral("Het bestand %1 kan niet worden geschreven.").arg(pad),
            file.errorString());
    return {};
}

// Nothing cleared and nothing behind: a run that failed is a run that did not happen.
void ruimOp(const federation::ExportVerslag& v)
{
    QFile::remove(v.exportbestand);
    QFile::remove(v.logbestand);
}

} // namespace

namespace federation {

QString exportbestandsnaam(const QString& verenigingsnummer, const QDateTime& tijdstip)
{
    return QStringLiteral("Exp") + verenigingsnummer + tijdstempel(tijdstip) +
           QStringLiteral(".txt");
}

QString logbestandsnaam(const QString& verenigingsnummer, const QDateTime& tijdstip)
{
    return QStringLiteral("ExpLog") + verenigingsnummer + tijdstempel(tijdstip) +
           QStringLiteral(".txt");
}

Result<ExportVerslag> exporteer(Database& db, const ExportOpties& opties, Progress& progress)
{
    const QString map = zonderAanhalingstekens(opties.map);
    if (map.isEmpty() || !QFileInfo(map).isDir())
        return UserError::text(QStringLiteral("De exportmap '%1' bestaat niet.").arg(map));
    const QDateTime tijdstip = opties.tijdstip.isValid() ? opties.tijdstip : Clock::now();
    const QDate vandaag = opties.vandaag.isValid() ? opties.vandaag : Clock::today();

    ExportVerslag verslag;
    verslag.exportbestand =
        QDir(map).filePath(exportbestandsnaam(opties.verenigingsnummer, tijdstip));
    verslag.logbestand = QDir(map).filePath(logbestandsnaam(opties.verenigingsnummer, tijdstip));
    // A file of an earlier run is never replaced: its members are no longer pending.
    for (const QString& pad : {verslag.exportbestand, verslag.logbestand})
        if (QFileInfo::exists(pad))
            return UserError::text(
                QStringLiteral("Het bestand %1 bestaat al. Probeer het over een seconde opnieuw.")
                    .arg(pad));

    // One snapshot from the first read to the last clear: a member that another workstation
    // changes meanwhile cannot be cleared (the database reports the conflict), so his change
    // is never lost.
    Transaction tx(db);
    if (!tx.isActive())
        return tx.startStatus().error();
    auto aantal = db.selectValue(
        {QStringLiteral("select count(*) from LEDEN L left join EXTLEDEN E on E.RECORD_ID = "
                        "L.RECORD_ID\n") +
             QString::fromLatin1(kVoorwaarde),
         {vandaag, vandaag}});
    if (!aantal)
        return aantal.error();
    progress.start(QStringLiteral("KNLTB export"), aantal->toInt(), true);

    struct Geschreven
    {
        qint32 recordId;
        int gewijzigd;
    };
    QList<Geschreven> geschreven;
    QByteArray exportdata;
    QByteArray logdata;
    int gelezen = 0;
    bool gestopt = false;
    const Status s = db.forEachRow({selectTekst(), {vandaag, vandaag}}, [&](const QSqlRecord& r) {
        MemberRecord lid;
        for (int i = 0; i < r.count(); ++i)
            lid.setValue(r.fieldName(i), r.value(i));
        const TKNLTBExport record = TKNLTBExport::van(lid, opties.verenigingsnummer);
        if (const auto reden = record.controle()) {
            logdata += record.bytes();
            logdata += cp1252::encode(QString(QStringLiteral("Message: ") + *reden));
            logdata += "\r\n";
            ++verslag.afgekeurd;
        } else {
            exportdata += record.bytes();
            geschreven.append({lid.integer(QStringLiteral("RECORD_ID")),
                               lid.integer(QStringLiteral("GEWIJZIGD"))});
        }
        if (++gelezen % 250 == 0) {
            progress.step(gelezen);
            if (progress.cancelled()) {
                gestopt = true;
                return false;
            }
        }
        return true;
    });
    if (!s) {
        progress.finish();
        return s.error();
    }
    if (gestopt) {
        progress.finish();
        return UserError::text(QStringLiteral("De export is afgebroken. Er is niets geschreven en "
                                              "alle wijzigingen blijven klaarstaan."));
    }
    verslag.geschreven = int(geschreven.size());

    if (const Status w = schrijf(verslag.logbestand, logdata); !w) {
        progress.finish();
        return w.error();
    }
    if (const Status w = schrijf(verslag.exportbestand, exportdata); !w) {
        ruimOp(verslag);
        progress.finish();
        return w.error();
    }

    // The file is complete: its members are reported. The units digit goes, the tens digit
    // (pending for the exchange between installations) stays.
    progress.start(QStringLiteral("KNLTB export afronden"), verslag.geschreven, false);
    auto wis = PreparedStatement::prepare(
        db, QStringLiteral("update LEDEN set GEWIJZIGD = ? where RECORD_ID = ? and GEWIJZIGD = ?"));
    if (!wis) {
        ruimOp(verslag);
        progress.finish();
        return wis.error();
    }
    int n = 0;
    for (const Geschreven& g : geschreven) {
        auto gewist = (*wis)->execute({g.gewijzigd - g.gewijzigd % 10, g.recordId, g.gewijzigd});
        // A conflict with another workstation's save, or a status changed meanwhile: the member
        // stays pending and is reported again next time.
        if (!gewist || *gewist == 0)
            ++verslag.blijvenOpenstaand;
        if (++n % 1000 == 0)
            progress.step(n);
    }
    if (const Status c = tx.commit(); !c) {
        ruimOp(verslag);
        progress.finish();
        return c.error();
    }
    progress.finish();
    return verslag;
}

QString geenRecordsTekst()
{
    return QStringLiteral("Er zijn geen gewijzigde records te exporteren.");
}

QString samenvatting(const ExportVerslag& v)
{
    QString tekst = QStringLiteral("%1 records geexporteerd: \n%2\n\n%3 records afgekeurd:\n%4")
                        .arg(v.geschreven)
                        .arg(QDir::toNativeSeparators(v.exportbestand))
                        .arg(v.afgekeurd)
                        .arg(QDir::toNativeSeparators(v.logbestand));
    if (v.blijvenOpenstaand > 0)
        tekst += QStringLiteral("\n\n%1 records zijn tijdens de export op een andere werkplek "
                                "gewijzigd; zij gaan bij de volgende export opnieuw mee.")
                     .arg(v.blijvenOpenstaand);
    return tekst;
}

bool langeLidnummers(Database& db)
{
    auto n = db.selectValue({"select count(*) from LEDEN where coalesce(BONDSLID, 0) <> 0 "
                             "and char_length(trim(LIDNR)) > 6"});
    return n.ok() && n->toInt() > 0;
}

} // namespace federation
