// The exchange with the federation at volume: an association of N generated members, half of
// them federation members with a change to report. The export and the control of the
// federation's member list, each beside the bare Firebird reads and writes of the same rows and
// the bare reading of the same workbook, in the same run.
//
//   bench_federatie [--members N]... [--seed S] [--folder DIR] [--server HOST:DIR] [--out FILE]

#include "app/DatabaseCreation.h"
#include "bench/BenchRun.h"
#include "core/FirebirdApi.h"
#include "core/tpclsysteemvar.h"
#include "federation/Bondscontrole.h"
#include "federation/Bondsexport.h"
#include "federation/TKNLTBExport.h"
#include "members/MemberGenerator.h"
#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsWriter.h"

#include <QUuid>

namespace {

// An eight-digit federation number that passes the eleven-test, one per member.
qint32 bondsnummer(int i)
{
    for (qint32 n = 10000000 + (i % 8000000) * 11;; ++n)
        if (federation::elfproef(QString::number(n)))
            return n;
}

// Every other member becomes a federation member with a change to report: the extra fields the
// export needs, and GEWIJZIGD 12.
Result<int> maakBondsleden(Database& db)
{
    auto ids = db.select({"select RECORD_ID from LEDEN order by RECORD_ID"});
    if (!ids)
        return ids.error();
    auto ext = PreparedStatement::prepare(
        db, QStringLiteral("update or insert into EXTLEDEN (RECORD_ID, EXTRA1, EXTRA3, EXTRA4, "
                           "EXTRA7) values (?, 'NL', '5', '6', ?) matching (RECORD_ID)"));
    if (!ext)
        return ext.error();
    int n = 0;
    Transaction tx(db);
    for (int i = 0; i < ids->size(); i += 2) {
        if (auto r = (*ext)->execute({ids->at(i).value(0), bondsnummer(i)}); !r)
            return r.error();
        ++n;
    }
    auto leden = db.execute({"update LEDEN set BONDSLID = -1, GEWIJZIGD = 12, GESLACHT = 'M' "
                             "where RECORD_ID in (select RECORD_ID from EXTLEDEN where EXTRA7 is "
                             "not null)"});
    if (!leden)
        return leden.error();
    if (const Status s = tx.commit(); !s)
        return s.error();
    return n;
}

// The federation's list as it would send it: its own headings, every federation member, one in
// ten in another street, and one unknown member for every fifty.
Result<int> schrijfBondslijst(Database& db, const QString& pad)
{
    XlsWriter boek;
    XlsWriter::Sheet& blad = boek.addSheet(QStringLiteral("Leden"));
    const QStringList koppen = {"BONDSNUMMER",
                                "LIDNUMMER BIJ VERENIGING",
                                "ACHTERNAAM (LID)",
                                "VOORLETTERS (LID)",
                                "TUSSENVOEGSELS (LID)",
                                "WOONADRES: STRAAT (LID)",
                                "WOONADRES: HUISNR. (LID)",
                                "WOONADRES: TOEVOEGING (LID)",
                                "WOONADRES: POSTCODE (LID)",
                                "WOONADRES: PLAATS (LID)",
                                "GEBOORTEDATUM (LID)",
                                "WOONADRES: LANDCODE (LID)",
                                "SPEELSTERKTE ENKEL (LID)",
                                "SPEELSTERKTE DUBBEL (LID)",
                                "PASTYPE"};
    for (int c = 0; c < koppen.size(); ++c)
        blad.setText(0, c, koppen[c]);
    int r = 0;
    const Status s = db.forEachRow(
        {"select E.EXTRA7, L.LIDNR, L.NAAM, L.VOORLETTERS, L.TUSSENVOEGSEL, L.STRAAT, "
         "L.HUISNUMMER, L.TOEVOEGING, L.POSTCODE, L.PLAATS, L.GEBOREN from LEDEN L join EXTLEDEN "
         "E on E.RECORD_ID = L.RECORD_ID where E.EXTRA7 is not null and coalesce(L.HISTORIE, 0) = "
         "0 order by L.RECORD_ID"},
        [&](const QSqlRecord& rij) {
            ++r;
            const bool onbekend = r % 50 == 0;
            blad.setNumber(r, 0, onbekend ? 99999990 + r % 9 : rij.value(0).toDouble());
            blad.setText(r, 1, onbekend ? QString() : rij.value(1).toString().trimmed());
            for (int c = 2; c <= 9; ++c)
                blad.setText(r, c, rij.value(c).toString());
            if (r % 10 == 0)
                blad.setText(r, 5, QStringLiteral("Andere straat"));
            if (onbekend)
                blad.setText(r, 2, QStringLiteral("Onbekend"));
            blad.setDate(r, 10, rij.value(10).toDate());
            blad.setText(r, 11, QStringLiteral("NL"));
            blad.setNumber(r, 12, 5);
            blad.setNumber(r, 13, 6);
            blad.setText(r, 14, QStringLiteral("Digitaal"));
            return r < 65535;
        });
    if (!s)
        return s.error();
    if (const Status w = boek.save(pad); !w)
        return w.error();
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto options = bench::start(QStringLiteral("federatie"),
                                      "Gebruik: bench_federatie [--members N]... [--seed S] "
                                      "[--folder MAP] [--server HOST:MAP] [--out BESTAND]",
                                      true);
    if (!options)
        return 2;

    QString report;
    QTextStream rep(&report);
    rep << "# Federation exchange benchmark\n\n"
        << "Run " << QDateTime::currentDateTime().toString(Qt::ISODate) << ", seed "
        << options->seed << ", "
        << (options->server.isEmpty() ? QStringLiteral("embedded")
                                      : QStringLiteral("server ") + options->server)
        << ".\n\n";

    for (int n : options->sizes) {
        const ConnectionString where =
            options->server.isEmpty()
                ? ConnectionString::parse(options->tmp->filePath(QStringLiteral("bond.fdb")))
                : ConnectionString::parse(options->server + QStringLiteral("/bond-") +
                                          QUuid::createUuid().toString(QUuid::Id128) +
                                          QStringLiteral(".fdb"));
        if (const Status s =
                databasecreation::create(where, options->credentials, options->scripts);
            !s) {
            err << s.error().messageId << ' ' << s.error().detail << Qt::endl;
            return 1;
        }
        Database db(QStringLiteral("bench-bond"));
        if (!db.open(where, options->credentials)) {
            err << "De database kan niet worden geopend." << Qt::endl;
            return 1;
        }
        QList<bench::Measure> ms;
        QString failure;
        auto run = [&](const QString& phase, const std::function<Result<int>()>& work) {
            ms << bench::measure(phase, [&]() -> QString {
                auto r = work();
                if (!r) {
                    failure = r.error().messageId + u' ' + r.error().detail;
                    return QStringLiteral("FOUT");
                }
                return QStringLiteral("%1 rijen").arg(*r);
            });
        };
        const QString exportmap = options->tmp->filePath(QStringLiteral("export-%1").arg(n));
        QDir().mkpath(exportmap);
        const QString lijst = options->tmp->filePath(QStringLiteral("bondslijst-%1.xls").arg(n));
        const QString vergelijking =
            options->tmp->filePath(QStringLiteral("vergelijking-%1.xls").arg(n));

        run(QStringLiteral("fill: bare members"), [&]() -> Result<int> {
            if (const Status s = members::vulLedenKaal(db, n, options->seed); !s)
                return s.error();
            return n;
        });
        run(QStringLiteral("fill: half of them federation members, pending"),
            [&] { return maakBondsleden(db); });

        const QString selectie = QStringLiteral(
            "select L.RECORD_ID, L.LIDNR, L.NAAM, L.EXTRANAAM, L.TUSSENVOEGSEL, L.VOORLETTERS, "
            "L.STRAAT, L.HUISNUMMER, L.TOEVOEGING, L.POSTCODE, L.PLAATS, L.TELEFOON, L.TELMOBIEL, "
            "L.GESLACHT, L.GEBOREN, L.EMAIL, L.GEWIJZIGD, E.EXTRA1, E.EXTRA3, E.EXTRA4, E.EXTRA5, "
            "E.EXTRA7 from LEDEN L left join EXTLEDEN E on E.RECORD_ID = L.RECORD_ID where "
            "L.GEWIJZIGD in (1, 2, 3, 11, 12, 13) and coalesce(L.BONDSLID, 0) <> 0");
        run(QStringLiteral("bare: the export's select, every value read"),
            [&] { return bench::selectBare(db, SqlStatement(selectie)); });
        run(QStringLiteral("export: checked records, files, pending cleared"),
            [&]() -> Result<int> {
                federation::ExportOpties opties;
                opties.map = exportmap;
                opties.verenigingsnummer = QStringLiteral("01234");
                auto v = federation::exporteer(db, opties);
                if (!v)
                    return v.error();
                return v->geschreven + v->afgekeurd;
            });
        run(QStringLiteral("bare: one update of the same members' status"), [&]() -> Result<int> {
            auto r = db.execute({"update LEDEN set GEWIJZIGD = 12 where BONDSLID <> 0"});
            if (!r)
                return r.error();
            return *r;
        });

        run(QStringLiteral("write the federation's list (XlsWriter, not the control)"),
            [&] { return schrijfBondslijst(db, lijst); });
        run(QStringLiteral("bare: XlsReader reads the list"), [&]() -> Result<int> {
            auto boek = XlsReader::read(lijst);
            if (!boek)
                return boek.error();
            return boek->sheets.first().lastRow();
        });
        run(QStringLiteral("bare: select of the active members with extra fields"), [&] {
            return bench::selectBare(
                db, SqlStatement("select * from LEDEN L left join EXTLEDEN E on E.RECORD_ID = "
                                 "L.RECORD_ID where coalesce(L.HISTORIE, 0) = 0"));
        });
        federation::Vergelijking uitkomst;
        members::MemberSheetReader::Controle gelezen;
        run(QStringLiteral("control: read and check the list (member spreadsheet reader)"),
            [&]() -> Result<int> {
                tpclsysteemvar settings(db);
                auto opties = members::MemberSheetReader::opties(db, settings);
                if (!opties)
                    return opties.error();
                auto boek = XlsReader::read(lijst);
                if (!boek)
                    return boek.error();
                auto c =
                    members::MemberSheetReader::controleer(boek->sheets.first(), lijst, *opties);
                if (!c)
                    return c.error();
                gelezen = std::move(*c);
                return int(gelezen.tabel.size());
            });
        run(QStringLiteral("control: match and compare with the register"), [&]() -> Result<int> {
            auto rijen = federation::vergelijkRijen(db, gelezen.tabel, gelezen.aanwezig);
            if (!rijen)
                return rijen.error();
            uitkomst.rijen = std::move(*rijen);
            uitkomst.rijenInBlad = gelezen.rijenInBlad;
            uitkomst.ingelezen = int(gelezen.tabel.size());
            gelezen = {};
            return int(uitkomst.rijen.size());
        });
        run(QStringLiteral("control: comparison saved with colours"), [&]() -> Result<int> {
            if (const Status s = federation::exporteerVergelijking(uitkomst, vergelijking); !s)
                return s.error();
            return int(uitkomst.rijen.size());
        });
        db.close();
        // A scratch database; one that cannot be dropped stays in the scratch folder.
        (void)firebird::dropDatabase(where, options->credentials);
        if (!failure.isEmpty()) {
            err << failure << Qt::endl;
            return 1;
        }
        rep << "## " << n << " members\n\n"
            << bench::table(ms) << "\n"
            << "Control outcome: " << uitkomst.aantal(federation::Controlestatus::OK) << " OK, "
            << uitkomst.aantal(federation::Controlestatus::Verschil) << " Verschil, "
            << uitkomst.aantal(federation::Controlestatus::Onbekend) << " Onbekend.\n\n";
        out << report.section(QStringLiteral("## "), -1).prepend(QStringLiteral("## "))
            << Qt::flush;
    }
    options->writeReport(report);
    return 0;
}
