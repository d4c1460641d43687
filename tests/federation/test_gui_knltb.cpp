#include "FederationTestSupport.h"

#include "core/Clock.h"
#include "core/MessageService.h"
#include "core/Procedures.h"
#include "core/Windows1252.h"
#include "federation/KNLTBVereniging.h"
#include "federation/ui/TdlgKNLTBControle.h"
#include "federation/ui/TfrmKNLTBExport.h"
#include "federation/ui/TfrmKNLTBImport.h"
#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsWriter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

using namespace federatietest;

// The three federation windows offscreen: what they allow, what they run and what they show.
class TestGuiKNLTB : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void exportVenster();
    void importVenster();
    void controleVenster();

private:
    std::unique_ptr<MemberFixture> f;
    std::unique_ptr<ScriptedMessageService> antwoorden;
    std::unique_ptr<QTemporaryDir> map;
};

void TestGuiKNLTB::init()
{
    f = std::make_unique<MemberFixture>();
    REQUIRE_SCRATCH(f->scratch);
    QVERIFY(f->open().ok());
    antwoorden = std::make_unique<ScriptedMessageService>();
    map = std::make_unique<QTemporaryDir>();
    Clock::setFixed(QDateTime(QDate(2024, 3, 1), QTime(9, 30, 5)));
}

void TestGuiKNLTB::cleanup()
{
    Clock::reset();
    antwoorden.reset();
    f.reset();
    procedures::clearCache();
}

void TestGuiKNLTB::exportVenster()
{
    const qint32 id = voegToe(f->db, bondslid("Jansen", "1234567"), 12);
    TfrmKNLTBExport venster(f->db, *f->settings, QStringLiteral("01234"),
                            map->filePath("bestaat-niet"));
    venster.show();
    auto* edit = venster.findChild<QLineEdit*>("edtExportMap");
    auto* exporteren = venster.findChild<QPushButton*>("btnExporteren");
    auto* waarschuwing = venster.findChild<QLabel*>("lblWaarschuwing");
    QVERIFY(edit && exporteren && waarschuwing);
    // A member number of seven characters cannot go to the federation.
    QVERIFY(waarschuwing->isVisible());
    QVERIFY(!exporteren->isEnabled());
    edit->clear();
    QTest::keyClicks(edit, map->path());
    QVERIFY(exporteren->isEnabled());

    QTest::mouseClick(exporteren, Qt::LeftButton);
    QVERIFY2(antwoorden->lastText().startsWith(QStringLiteral("1 records geexporteerd: ")),
             qPrintable(antwoorden->lastText()));
    QVERIFY(QFile::exists(map->filePath("Exp01234_20240301_093005.txt")));
    QCOMPARE(gewijzigd(f->db, id), 10);

    // The folder chooser answers through the message service; closing keeps the folder.
    antwoorden->setNextPath(map->filePath("andere"));
    QDir().mkpath(map->filePath("andere"));
    QTest::mouseClick(venster.findChild<QToolButton*>("btnBladeren"), Qt::LeftButton);
    QCOMPARE(edit->text(), map->filePath("andere"));
    QTest::mouseClick(venster.findChild<QPushButton*>("btnSluiten"), Qt::LeftButton);
    QCOMPARE(federation::exportmap(*f->settings, "/elders"), map->filePath("andere"));
}

void TestGuiKNLTB::importVenster()
{
    const qint32 id = voegToe(f->db, bondslid("Jansen", "1"), 0);
    TfrmKNLTBImport venster(f->db, QStringLiteral("01234"), map->path());
    bool herlezen = false;
    venster.naImport = [&herlezen] { herlezen = true; };
    venster.show();
    auto* edit = venster.findChild<QLineEdit*>("edtImportBestand");
    auto* importeren = venster.findChild<QPushButton*>("btnImporteren");
    QVERIFY(edit && importeren);
    QCOMPARE(edit->text(), map->filePath("Ret01234.txt"));
    QVERIFY(!importeren->isEnabled());

    QFile file(map->filePath("Ret01234.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QStringList velden = {
        "01234", "12345679", "2",        "Jansen", "Jan", "", "J.", "Dorpsstraat",
        "7",     "",         "3702AB",   "ZEIST",  "NL",  "", "",   "",
        "",      "1",        "05031970", "5",      "6",   "", "1"};
    file.write(cp1252::encode(velden.join(u'\t')) + "\r\n");
    file.close();
    // The box is read again as it is typed in.
    edit->setText(edit->text() + u' ');
    edit->setText(edit->text().trimmed());
    QVERIFY(importeren->isEnabled());
    QTest::mouseClick(importeren, Qt::LeftButton);
    QCOMPARE(antwoorden->lastText(),
             QStringLiteral("KNLTB import afgerond. \n1 records verwerkt.\n0 records afgekeurd."));
    QVERIFY(herlezen);
    QCOMPARE(kolom(f->db, id, "STRAAT").toString(), QStringLiteral("Dorpsstraat"));
}

void TestGuiKNLTB::controleVenster()
{
    const qint32 id = voegToe(f->db, bondslid("Jansen", "1"), 0);
    XlsWriter boek;
    XlsWriter::Sheet& blad = boek.addSheet("Leden");
    const QStringList koppen = {"BONDSNUMMER", "ACHTERNAAM (LID)", "WOONADRES: STRAAT (LID)",
                                "WOONADRES: HUISNR. (LID)", "WOONADRES: POSTCODE (LID)"};
    for (int c = 0; c < koppen.size(); ++c)
        blad.setText(0, c, koppen[c]);
    blad.setNumber(1, 0, 12345679);
    blad.setText(1, 1, "Jansen");
    blad.setText(1, 2, "Dorpsweg");
    blad.setNumber(1, 3, 12);
    blad.setText(1, 4, "3701 AB");
    blad.setNumber(2, 0, 23456787);
    blad.setText(2, 1, "Vreemd");
    blad.setText(2, 2, "Weg");
    blad.setNumber(2, 3, 1);
    blad.setText(2, 4, "1234 AB");
    const QString werkmap = map->filePath("KNLTB leden.xls");
    QVERIFY(boek.save(werkmap).ok());

    TdlgKNLTBControle venster(f->db, *f->settings, map->path());
    venster.show();
    QCOMPARE(TdlgKNLTBControle::instance(), &venster);
    auto* controleren = venster.findChild<QPushButton*>("btnControleren");
    auto* exporteren = venster.findChild<QPushButton*>("btnExporteren");
    QVERIFY(controleren && exporteren);
    QVERIFY(!controleren->isEnabled());
    QVERIFY(!exporteren->isEnabled());

    // Choosing the file starts the control at once.
    antwoorden->setNextPath(werkmap);
    QTest::mouseClick(venster.findChild<QToolButton*>("btnBladeren"), Qt::LeftButton);
    auto* grid = venster.findChild<QTableView*>("grdBond");
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(venster.findChild<QLineEdit*>("edtOpTeHalen")->text(), QStringLiteral("2"));
    QCOMPARE(venster.findChild<QLineEdit*>("edtOpgehaald")->text(), QStringLiteral("2"));
    QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("Verschil"));
    QCOMPARE(grid->model()->index(1, 0).data().toString(), QStringLiteral("Onbekend"));
    // The status cell and the differing cells are coloured; equal cells are not.
    QVERIFY(grid->model()->index(0, 0).data(Qt::BackgroundRole).isValid());
    QVERIFY(grid->model()->index(0, 7).data(Qt::BackgroundRole).isValid());  // street
    QVERIFY(!grid->model()->index(0, 3).data(Qt::BackgroundRole).isValid()); // name
    // The list has no initials: they are not compared.
    QVERIFY(!grid->model()->index(0, 4).data(Qt::BackgroundRole).isValid());
    QVERIFY(grid->model()->index(0, 7).data(Qt::ToolTipRole).toString().contains(u"Kerkstraat"));

    // Selecting a known member tells the member card; an unknown one does not.
    QSignalSpy gekozen(&venster, &TdlgKNLTBControle::lidGekozen);
    grid->setCurrentIndex(grid->model()->index(1, 2));
    grid->setCurrentIndex(grid->model()->index(0, 2));
    QCOMPARE(gekozen.size(), 1);
    QCOMPARE(gekozen.first().first().value<qint32>(), id);

    // Saved as a workbook, with ".xls" added.
    QVERIFY(exporteren->isEnabled());
    antwoorden->setNextPath(map->filePath("vergelijking"));
    QTest::mouseClick(exporteren, Qt::LeftButton);
    QVERIFY(XlsReader::isWorkbook(map->filePath("vergelijking.xls")));

    // A file that is no workbook is told, and the last comparison stays.
    QFile geen(map->filePath("geen.xls"));
    QVERIFY(geen.open(QIODevice::WriteOnly));
    geen.write("tekst");
    geen.close();
    antwoorden->setNextPath(geen.fileName());
    QTest::mouseClick(venster.findChild<QToolButton*>("btnBladeren"), Qt::LeftButton);
    QCOMPARE(antwoorden->lastText(),
             QStringLiteral("Het opgegeven bestand is geen geldig Excel bestand!"));
    QCOMPARE(grid->model()->rowCount(), 2);
}

QTEST_MAIN(TestGuiKNLTB)
#include "test_gui_knltb.moc"
