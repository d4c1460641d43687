/*
 * Compares a federation member sheet with the member register, then checks both the comparison's
 * results and the workbook it exports. init stores Jansen and Pietersen, plus a history member
 * that shares Jansen's federation number. bondslijst has an outside program write the sheet from
 * koppen and rijen, and vergelijk builds the sheet options from the database and settings before
 * calling federation::vergelijk. vergelijking runs once per producing program and checks the three
 * outcomes row by row. It then exports the result and reads its texts and fill colours back with
 * XlsReader, and with the xlsx tool and LibreOffice when they are installed. onbruikbareWerkmappen
 * covers unusable input, and opdrachtregel runs the check through the command-line program.
 */
#include "FederationTestSupport.h"

#include "core/Clock.h"
#include "federation/Bondscontrole.h"
#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsWriter.h"
#include "tests/spreadsheet/ExternalTools.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace federatietest;

// The federation's member list beside the register: a sheet written by another program, the
// three outcomes, and the comparison as other programs read it back with its colours.
class TestBondscontrole : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void vergelijking_data();
    void vergelijking();
    void onbruikbareWerkmappen();
    void opdrachtregel();

private:
    std::unique_ptr<MemberFixture> f;
    // Holds every file the tests write. Each init makes a new one, and replacing the old
    // unique_ptr deletes the previous directory along with its files.
    std::unique_ptr<QTemporaryDir> map;
    // Record ids of the two stored members, compared with the recordId of the rows they should
    // match.
    qint32 jansen = 0;
    qint32 pietersen = 0;
    Result<federation::Vergelijking> vergelijk(const QString& werkmap);
    // Gives the path of the written workbook, or an empty string on failure; when the program is
    // missing, *fout says so.
    QString bondslijst(const QString& programma, QString* fout);
};

namespace {

// The sheet's heading row, one heading for each column of rijen and in the same order.
const QStringList koppen = {"BONDSNUMMER",
                            "LIDNUMMER BIJ VERENIGING",
                            "ACHTERNAAM (LID)",
                            "VOORLETTERS (LID)",
                            "TUSSENVOEGSELS (LID)",
                            "ROEPNAAM (LID)",
                            "WOONADRES: STRAAT (LID)",
                            "WOONADRES: HUISNR. (LID)",
                            "WOONADRES: POSTCODE (LID)",
                            "WOONADRES: PLAATS (LID)",
                            "WOONADRES: LANDCODE (LID)",
                            "GESLACHT (LID)",
                            "GEBOORTEDATUM (LID)",
                            "SPEELSTERKTE ENKEL (LID)",
                            "SPEELSTERKTE DUBBEL (LID)",
                            "PASTYPE",
                            "JUNIOR / SENIOR (LID)"};

// The three rows: Jansen as the register has him (with spaces around his name); Pietersen
// under a federation number the register does not know and in another street (found by his
// member number); a stranger.
const QList<QVariantList> rijen = {
    {12345679, 1, " Jansen ", "J.", "van", "Jan", "Kerkstraat", 12, "3701AB", "ZEIST", "NL", "Man",
     QDate(1970, 3, 5), 5, 6, "Digitaal", "Senior"},
    {23456787, 2, "Pietersen", "J.", "van", "Jan", "Laan", 12, "3701AB", "ZEIST", "NL", "Man",
     QDate(1970, 3, 5), 5, 6, "Digitaal", "Senior"},
    {23456795, 999, "Vreemd", "X.", "", "", "Weg", 1, "1234AB", "ERGENS", "NL", "Vrouw",
     QDate(1980, 1, 1), 9, 9, "", "Senior"},
};

} // namespace

void TestBondscontrole::init()
{
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    map = std::make_unique<QTemporaryDir>();
    jansen = voegToe(f->db, bondslid("Jansen", "1"), 0);
    pietersen = voegToe(f->db, bondslid("Pietersen", "2", 10000003), 0);
    QVERIFY(jansen && pietersen);
    // A history member with Jansen's number is never the one compared with.
    MemberRecord oud = bondslid("Jansen", "", 12345679);
    oud.setValue("LIDNR", QString(10, u' '));
    oud.setValue("HISTORIE", -1);
    QVERIFY(voegToe(f->db, oud, 0));
}

void TestBondscontrole::cleanup()
{
    f.reset();
}

QString TestBondscontrole::bondslijst(const QString& programma, QString* fout)
{
    if (programma == u"xlsx") {
        // A missing tool is reported through *fout, so that vergelijking can skip this row instead
        // of failing it.
        if (const QString missing = externaltools::xlsxMissing(); !missing.isEmpty()) {
            *fout = missing;
            return {};
        }
        // The first JSON row holds the headings and the later rows hold the cells of rijen.
        QJsonArray rows{QJsonArray::fromStringList(koppen)};
        for (const QVariantList& r : rijen) {
            QJsonArray row;
            for (const QVariant& v : r)
                row << (v.typeId() == QMetaType::QDate
                            ? QJsonValue(QJsonObject{{"d", v.toDate().toString(Qt::ISODate)}})
                            : QJsonValue::fromVariant(v));
            rows << row;
        }
        const QString json = map->filePath("lijst.json");
        QFile file(json);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(QJsonDocument(QJsonObject{{"sheet", "Leden"}, {"rows", rows}}).toJson());
        file.close();
        const QString uit = map->filePath("bond-xlsx.xls");
        // Success is judged by whether the output file exists, not by the tool's reply.
        externaltools::runXlsxTool({"aoa", uit, json}, fout);
        return QFile::exists(uit) ? uit : QString();
    }
    if (const QString missing = externaltools::libreOfficeMissing(); !missing.isEmpty()) {
        *fout = missing;
        return {};
    }
    // LibreOffice reads the list as text (Dutch dates, UTF-8) and writes the workbook.
    QString csv = koppen.join(u';') + u'\n';
    for (const QVariantList& r : rijen) {
        QStringList cellen;
        for (const QVariant& v : r)
            cellen << (v.typeId() == QMetaType::QDate ? v.toDate().toString("dd-MM-yyyy")
                                                      : v.toString());
        csv += cellen.join(u';') + u'\n';
    }
    const QString bron = map->filePath("bond-lo.csv");
    QFile file(bron);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(csv.toUtf8());
    file.close();
    // The workbook is written into map/lo and named after the CSV file, which is why the path
    // returned below is lo/bond-lo.xls.
    if (!externaltools::libreOfficeConvert({"--infilter=CSV:59,34,76,1,,1043", bron},
                                           "xls:MS Excel 97", map->filePath("lo"),
                                           map->filePath("profiel"), fout))
        return {};
    return map->filePath("lo/bond-lo.xls");
}

Result<federation::Vergelijking> TestBondscontrole::vergelijk(const QString& werkmap)
{
    // When the reading options cannot be built, their error is passed on and no comparison runs.
    auto opties = members::MemberSheetReader::opties(f->db, *f->settings);
    if (!opties)
        return opties.error();
    return federation::vergelijk(f->db, werkmap, *opties);
}

void TestBondscontrole::vergelijking_data()
{
    QTest::addColumn<QString>("programma");
    // Each data row has the same sheet written by a different program.
    QTest::newRow("npm xlsx") << "xlsx";
    QTest::newRow("LibreOffice") << "libreoffice";
}

void TestBondscontrole::vergelijking()
{
    QFETCH(QString, programma);
    QString fout;
    const QString werkmap = bondslijst(programma, &fout);
    // Only a missing program skips the row; any other failure fails it and shows the reason.
    if (werkmap.isEmpty() && (fout.contains(u"niet geïnstalleerd") || fout.contains(u"ontbreekt")))
        QSKIP(qPrintable(fout));
    QVERIFY2(!werkmap.isEmpty(), qPrintable(fout));

    const auto v = vergelijk(werkmap);
    QVERIFY2(v.ok(), qPrintable(v ? QString() : v.error().messageId + v.error().detail));
    // All three sheet rows are counted and read, and one comparison row is made for each of them,
    // in sheet order.
    QCOMPARE(v->rijenInBlad, 3);
    QCOMPARE(v->ingelezen, 3);
    QCOMPARE(v->rijen.size(), 3);
    QVERIFY(QFile::exists(v->logbestand));
    QCOMPARE(QFileInfo(v->logbestand).suffix(), QStringLiteral("log"));

    const federation::Vergelijkingsrij& gelijk = v->rijen[0];
    QCOMPARE(gelijk.status, federation::Controlestatus::OK);
    QCOMPARE(gelijk.bond[0], QStringLiteral("OK"));
    // Jansen matches despite the spaces around his name in the sheet and despite the history
    // member that shares his federation number.
    QCOMPARE(gelijk.recordId, jansen);

    const federation::Vergelijkingsrij& anders = v->rijen[1];
    QCOMPARE(anders.status, federation::Controlestatus::Verschil);
    // Pietersen is still matched to his record even though his federation number differs: 10000003
    // is stored, while the sheet has 23456787.
    QCOMPARE(anders.recordId, pietersen);
    QList<int> verschillen;
    for (int c = 0; c < anders.verschil.size(); ++c)
        if (anders.verschil[c])
            verschillen << c;
    QCOMPARE(verschillen, (QList<int>{1, 7})); // BONDSNR and STRAAT
    // eigen holds the register's value for the same column, here the street Pietersen has in the
    // register.
    QCOMPARE(anders.eigen[7], QStringLiteral("Kerkstraat"));

    const federation::Vergelijkingsrij& onbekend = v->rijen[2];
    QCOMPARE(onbekend.status, federation::Controlestatus::Onbekend);
    // A sheet row that matches no member carries record id 0.
    QCOMPARE(onbekend.recordId, 0);

    // The comparison as a workbook, read back by both other programs and by ours.
    const QString uit = map->filePath("vergelijking-" + programma + ".xls");
    QVERIFY(federation::exporteerVergelijking(*v, uit).ok());
    struct Cel
    {
        int r;
        int c;
        QString tekst;
        QString vulling; // RGB, empty for none
    };
    // Row 0 is the heading row. The status cell is filled green, yellow or red by outcome. In a
    // Verschil row only the differing cells share the yellow, and an Onbekend row has no fill
    // beyond its status cell.
    const QList<Cel> verwacht = {{0, 0, "STATUS", ""},         {0, 7, "STRAAT", ""},
                                 {1, 0, "OK", "008000"},       {1, 3, "Jansen", ""},
                                 {2, 0, "Verschil", "FFFF00"}, {2, 1, "23456787", "FFFF00"},
                                 {2, 7, "Laan", "FFFF00"},     {2, 3, "Pietersen", ""},
                                 {3, 0, "Onbekend", "FF0000"}, {3, 7, "Weg", ""}};

    const auto boek = XlsReader::read(uit);
    QVERIFY(boek.ok());
    const XlsSheet& blad = boek->sheets.first();
    // The heading row plus three member rows makes the last row index 3.
    QCOMPARE(blad.lastRow(), 3);
    QCOMPARE(blad.lastColumn(), 21);
    // Maps each expected RGB value to the palette index that our reader reports, with 0 meaning no
    // fill.
    const QHash<QString, int> palet = {{"", 0},
                                       {"008000", xls::palette::green},
                                       {"FFFF00", xls::palette::yellow},
                                       {"FF0000", xls::palette::red}};
    for (const Cel& c : verwacht) {
        QCOMPARE(blad.value(c.r, c.c).toString(), c.tekst);
        QCOMPARE(blad.style(c.r, c.c).fill, palet.value(c.vulling));
    }

    if (externaltools::xlsxMissing().isEmpty()) {
        QString error;
        const QByteArray json = externaltools::runXlsxTool({"dump", uit}, &error);
        QVERIFY2(!json.isEmpty(), qPrintable(error));
        QHash<QPair<int, int>, QJsonObject> cellen;
        const QJsonArray sheets = QJsonDocument::fromJson(json).object().value("sheets").toArray();
        // Indexes the dumped cells by row and column, so each expected cell can be looked up
        // directly.
        for (const QJsonValue cel : sheets.at(0).toObject().value("cells").toArray())
            cellen.insert({cel["r"].toInt(), cel["c"].toInt()}, cel.toObject());
        for (const Cel& c : verwacht) {
            QCOMPARE(cellen.value({c.r, c.c}).value("v").toString(), c.tekst);
            QCOMPARE(cellen.value({c.r, c.c}).value("fill").toString(), c.vulling);
        }
    }
    if (externaltools::libreOfficeMissing().isEmpty()) {
        QString error;
        QVERIFY2(externaltools::libreOfficeConvert({uit}, "fods", map->filePath("fods"),
                                                   map->filePath("profiel"), &error),
                 qPrintable(error));
        const externaltools::FodsSheet fods =
            externaltools::readFods(map->filePath("fods/vergelijking-" + programma + ".fods"),
                                    QStringLiteral("Controle KNLTB leden"));
        for (const Cel& c : verwacht) {
            QCOMPARE(fods.texts.value({c.r, c.c}), c.tekst);
            QCOMPARE(fods.fills.value({c.r, c.c}), c.vulling);
        }
    }
}

void TestBondscontrole::onbruikbareWerkmappen()
{
    // Not a workbook at all.
    const QString tekst = map->filePath("geen.xls");
    QFile file(tekst);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Dit is geen werkmap");
    file.close();
    const auto geen = vergelijk(tekst);
    QVERIFY(!geen.ok());
    // A plain text file is refused with an error whose message id is the no-workbook text.
    QCOMPARE(geen.error().messageId, federation::geenWerkmapTekst());

    // A heading nobody knows stops the reading; the log says why.
    XlsWriter boek;
    XlsWriter::Sheet& blad = boek.addSheet("Leden");
    blad.setText(0, 0, "ACHTERNAAM (LID)");
    blad.setText(0, 1, "SCHOENMAAT");
    blad.setText(1, 0, "Jansen");
    blad.setNumber(1, 1, 44);
    const QString onbekend = map->filePath("onbekend.xls");
    QVERIFY(boek.save(onbekend).ok());
    const auto gestopt = vergelijk(onbekend);
    // An unknown heading is not an error: the result is ok but marked afgebroken.
    QVERIFY(gestopt.ok());
    QVERIFY(gestopt->afgebroken);
    // The log is written beside the workbook under the same base name, so onbekend.xls gets
    // onbekend.log.
    QFile log(map->filePath("onbekend.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Rows in the log are counted from 1, so the heading row at index 0 is reported as Rij 1.
    QVERIFY(log.readAll().contains("Rij 1 Fout: Kolom SCHOENMAAT wordt niet herkend!"));

    // An empty sheet.
    XlsWriter leeg;
    leeg.addSheet("Leden");
    const QString leegPad = map->filePath("leeg.xls");
    QVERIFY(leeg.save(leegPad).ok());
    const auto niets = vergelijk(leegPad);
    QVERIFY(niets.ok());
    // An empty sheet also ends as afgebroken rather than as an error.
    QVERIFY(niets->afgebroken);
}

void TestBondscontrole::opdrachtregel()
{
    XlsWriter boek;
    XlsWriter::Sheet& blad = boek.addSheet("Leden");
    blad.setText(0, 0, "BONDSNUMMER");
    blad.setText(0, 1, "ACHTERNAAM (LID)");
    blad.setText(0, 2, "WOONADRES: STRAAT (LID)");
    blad.setText(0, 3, "WOONADRES: HUISNR. (LID)");
    blad.setText(0, 4, "WOONADRES: POSTCODE (LID)");
    blad.setNumber(1, 0, 12345679);
    blad.setText(1, 1, "Jansen");
    blad.setText(1, 2, "Kerkstraat");
    blad.setNumber(1, 3, 12);
    // The postcode is written with a space, yet the output below still reports Jansen as OK.
    blad.setText(1, 4, "3701 AB");
    const QString werkmap = map->filePath("lijst.xls");
    QVERIFY(boek.save(werkmap).ok());
    const QString uit = map->filePath("uit.xls");

    // Runs the command-line program on the same scratch database and has it write the comparison
    // to uit.
    const CliUitkomst cli = federationCli(f->scratch, {"control", werkmap, "--xls", uit});
    QCOMPARE(cli.code, 0);
    // The list has no initials, telephone or e-mail: those are not compared.
    QVERIFY2(cli.out.contains("Aantal op te halen records: 1\nAantal opgehaalde records: 1\n"
                              "OK: 1, Verschil: 0, Onbekend: 0"),
             qPrintable(cli.out + cli.err));
    // The output names the file it wrote, and the next check confirms that file is a workbook.
    QVERIFY(cli.out.contains(uit));
    QVERIFY(XlsReader::isWorkbook(uit));
}

QTEST_GUILESS_MAIN(TestBondscontrole)
#include "test_bondscontrole.moc"
