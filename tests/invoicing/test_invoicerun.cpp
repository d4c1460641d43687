/*
 * Calls invoicerun directly over a LedgerFixture, with no window, and checks the NOTA, NOTAREG and
 * KENMERK rows each run leaves. init opens the fixture and sets the booking year and the
 * contribution and registration accounts. addMembers inserts members from pipe-separated specs and
 * then forces their household flags, keeping each RECORD_ID by name in ids. options builds the
 * settings most runs share, and invoiceSummary reduces the written invoices to sorted strings that
 * the data-driven runs test and several others compare. The remaining tests cover a failing
 * invoice, cancelling, the control run, counting and deleting by selection, the processing list,
 * two simultaneous runs and the free-space check.
 */
#include "bookkeeping/InvoiceWriter.h"
#include "core/FolderChecks.h"
#include "invoicing/InvoiceRun.h"
#include "members/MemberWriter.h"
#include "tests/bookkeeping/LedgerTestSupport.h"
#include "tests/members/MemberTestSupport.h"

#include <QScopeGuard>
#include <QTest>
#include <QUuid>
#include <thread>

// The invoice run over a small association: which invoices, lines and payment references it
// makes, per member and per household.
class TestInvoiceRun : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void runs_data();
    void runs();
    void aFailingInvoiceLeavesTheOthersWhole();
    void cancelKeepsWhatWasMade();
    void controlRunFindsDifferentPeriods();
    void countAndDeleteBySelection();
    void processingList();
    void twoRunsAtOnceGetDistinctNumbers();
    void roomOnDisk();

private:
    std::unique_ptr<LedgerFixture> f;
    // Member name to RECORD_ID; cleared in init so every test can reuse names.
    QHash<QString, qint32> ids;
    // "naam|postcode|huisnr|periode|contributie|iban|hoofd|code|lid sinds"
    void addMembers(const QStringList& specs);
    invoicerun::Options options(bool household);
    QStringList invoiceSummary();
};

void TestInvoiceRun::init()
{
    f = std::make_unique<LedgerFixture>();
    const Status s = f->open();
    // A failed open shows its message id and detail.
    QVERIFY2(s, qPrintable(s ? QString() : s.error().messageId + u' ' + s.error().detail));
    f->set("Basis", "Boekjaar", QStringLiteral("2025"));
    f->set("Boekhouding", "ContributieRekNr", QStringLiteral("8000"));
    f->set("Boekhouding", "InschrijfReknr", QStringLiteral("8010"));
    ids.clear();
}

void TestInvoiceRun::cleanup()
{
    f.reset();
}

void TestInvoiceRun::addMembers(const QStringList& specs)
{
    // Numbering continues from the members already added, so a second call does not reuse LIDNR
    // values.
    int n = static_cast<int>(ids.size());
    for (const QString& spec : specs) {
        const QStringList p = spec.split(u'|');
        MemberRecord r = voorbeeldlid(p[0]);
        r.setValue(QStringLiteral("LIDNR"), QString::number(++n).rightJustified(10, u' '));
        r.setValue(QStringLiteral("POSTCODE"), p[1]);
        r.setValue(QStringLiteral("HUISNUMMER"), p[2].toInt());
        r.setValue(QStringLiteral("BETAALPER"), p[3]);
        // An empty contribution is left unset, as for members paid by amount code or invoiced a
        // fixed amount.
        if (!p[4].isEmpty())
            r.setValue(QStringLiteral("CONTRIBUTIE"), QVariant::fromValue(euros(p[4].toLatin1())));
        r.setValue(QStringLiteral("BGNUMMER"), p[5]);
        // p.value gives an empty string for the optional code and join date, while fields 0 to 6
        // must be present.
        r.setValue(QStringLiteral("BEDRAGCODE"), p.value(7));
        if (!p.value(8).isEmpty())
            r.setValue(QStringLiteral("LID_SINDS"), QDate::fromString(p[8], Qt::ISODate));
        MemberWriter writer(f->db);
        const auto s = writer.insert(r);
        QVERIFY2(s, qPrintable(s ? QString() : s.error().messageId + s.error().detail));
        ids.insert(p[0], r.integer(QStringLiteral("RECORD_ID")));
    }
    // The households as the fixture says, whatever the member save worked out.
    for (const QString& spec : specs) {
        const QStringList p = spec.split(u'|');
        // "H" gives -1 for both flags, anything else 0; NUMMER is set to the house number as text,
        // so "Hoofd|2000 AA|5|...|H" becomes a head at number 5.
        const bool head = p[6] == u"H";
        QVERIFY(f->db.execute({"update LEDEN set HOOFDBEW = ?, MEDEBEW = ?, NUMMER = ? where "
                               "RECORD_ID = ?",
                               {head ? -1 : 0, head ? -1 : 0, p[2], ids.value(p[0])}}));
    }
}

invoicerun::Options TestInvoiceRun::options(bool household)
{
    invoicerun::Options o;
    // Every current member, with all four periods J, H, K and M.
    o.selection = members::MaakLedenSelectSQL(f->db, true);
    o.selectionName = QStringLiteral("Alle leden");
    o.periods = QStringLiteral("JHKM");
    o.parameters.ageDate = QDate(2025, 1, 1);
    o.parameters.feeDate = QDate(2024, 12, 31);
    o.shortText = QStringLiteral("Contributie");
    o.longText = QStringLiteral("Contributie 2025");
    o.date = QDate(2025, 2, 1);
    o.household = household;
    o.account = QStringLiteral("8000");
    // Invoices are committed three at a time, which the failing-invoice test relies on.
    o.invoicesPerCommit = 3;
    return o;
}

// Per invoice, ordered: "payer name:lines:amount:sub1:sub2:sub3", and the counts of references.
QStringList TestInvoiceRun::invoiceSummary()
{
    QStringList out;
    // LID_RECID is text, so RECORD_ID is cast to varchar for the join; each row also counts its
    // NOTAREG lines and KENMERK rows.
    auto rows = f->db.select(
        {"select l.NAAM, (select count(*) from NOTAREG r where r.NOTA_RECID = n.NOTA_RECID), "
         "n.NOTABEDR, n.SUB1, n.SUB2, n.SUB3, (select count(*) from KENMERK k where k.NOTA_RECID "
         "= n.NOTA_RECID) from NOTA n join LEDEN l on cast(l.RECORD_ID as varchar(15)) = "
         "n.LID_RECID"});
    if (!rows)
        return {QStringLiteral("fout")};
    for (const QSqlRecord& r : *rows) {
        QStringList parts{r.value(0).toString(), r.value(1).toString()};
        for (int i = 2; i <= 5; ++i)
            parts << Money::fromVariant(r.value(i)).value_or(Money()).toPlainString();
        // The reference count is added only when it differs from 1, so
        // "Hoofd:2:150.00:150.00:0.00:0.00" means two lines, amount and SUB1 150.00, nothing in
        // SUB2 and SUB3, and one reference.
        if (r.value(6).toInt() != 1)
            parts << QStringLiteral("kenmerken=%1").arg(r.value(6).toInt());
        out << parts.join(u':');
    }
    out.sort();
    return out;
}

void TestInvoiceRun::runs_data()
{
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<bool>("household");
    QTest::addColumn<QString>("fixed"); // empty: contribution run
    QTest::addColumn<QString>("periods");
    QTest::addColumn<QString>("vat"); // "", "I", "E"
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("total");

    const QStringList three{"Aa|1000 AA|1|J|120.00||H", "Bb|1000 AB|2|J|120.00||H",
                            "Cc|1000 AC|3|K|120.00||H"};
    // Cc pays per quarter, so 120.00 gives 30.00; the total is 120 + 120 + 30 = 270.
    QTest::newRow("per lid") << three << false << QString() << QStringLiteral("JK") << QString()
                             << QStringList{"Aa:1:120.00:120.00:0.00:0.00",
                                            "Bb:1:120.00:120.00:0.00:0.00",
                                            "Cc:1:30.00:30.00:0.00:0.00"}
                             << QStringLiteral("270.00");
    // With only period J, Cc's quarterly member is not invoiced at all.
    QTest::newRow("perioden deels")
        << three << false << QString() << QStringLiteral("J") << QString()
        << QStringList{"Aa:1:120.00:120.00:0.00:0.00", "Bb:1:120.00:120.00:0.00:0.00"}
        << QStringLiteral("240.00");
    const QStringList household{
        "Hoofd|2000 AA|5|J|100.00|NL91ABNA0417164300|H", "Partner|2000 AA|5|J|50.00||M",
        "Eigen|2000 AA|5|J|40.00|NL20INGB0001234567|M", "Buur|2000 AA|7|J|30.00||H"};
    // Partner's 50.00 joins Hoofd's invoice as a second line (150.00); Eigen, a co-resident with a
    // BGNUMMER of its own, keeps its own invoice; Buur lives at another number. Total 150 + 40 +
    // 30 = 220.
    QTest::newRow("per huishouden")
        << household << true << QString() << QStringLiteral("J") << QString()
        << QStringList{"Buur:1:30.00:30.00:0.00:0.00", "Eigen:1:40.00:40.00:0.00:0.00",
                       "Hoofd:2:150.00:150.00:0.00:0.00"}
        << QStringLiteral("220.00");
    // Without household invoicing the same members give four invoices with the same total.
    QTest::newRow("huishouden uit")
        << household << false << QString() << QStringLiteral("J") << QString()
        << QStringList{"Buur:1:30.00:30.00:0.00:0.00", "Eigen:1:40.00:40.00:0.00:0.00",
                       "Hoofd:1:100.00:100.00:0.00:0.00", "Partner:1:50.00:50.00:0.00:0.00"}
        << QStringLiteral("220.00");
    QStringList eleven{"Hoofd|3000 AA|1|J|10.00||H"};
    for (int i = 1; i <= 10; ++i)
        eleven << QStringLiteral("Lid%1|3000 AA|1|J|10.00||M").arg(i, 2, 10, QChar(u'0'));
    // A head and ten co-residents make eleven lines, split into invoices of ten and of one line:
    // 100.00 plus 10.00.
    QTest::newRow("elf op een adres")
        << eleven << true << QString() << QStringLiteral("J") << QString()
        << QStringList{"Hoofd:10:100.00:100.00:0.00:0.00", "Hoofd:1:10.00:10.00:0.00:0.00"}
        << QStringLiteral("110.00");
    // Every member pays the fixed 25.00 whatever its period or contribution, including Zz, which
    // has neither.
    QTest::newRow("vast bedrag") << QStringList{"Aa|1000 AA|1|J|120.00||H", "Mm|1000 AB|2|M|||H",
                                                "Zz|1000 AC|3|||H"}
                                 << false << QStringLiteral("25.00") << QString() << QString()
                                 << QStringList{"Aa:1:25.00:25.00:0.00:0.00",
                                                "Mm:1:25.00:25.00:0.00:0.00",
                                                "Zz:1:25.00:25.00:0.00:0.00"}
                                 << QStringLiteral("75.00");
    // Both pay by code A (contribution 100, registration 10). Nieuw joined after the fee date of
    // 2024-12-31 and pays 10.00 registration in SUB2, 110.00 in all; Oud joined before and pays
    // 100.00.
    QTest::newRow("inschrijfgeld voor en na de datum")
        << QStringList{"Oud|1000 AA|1|J|||H|A|2024-06-01", "Nieuw|1000 AB|2|J|||H|A|2025-01-10"}
        << false << QString() << QStringLiteral("J") << QString()
        << QStringList{"Nieuw:1:110.00:100.00:10.00:0.00", "Oud:1:100.00:100.00:0.00:0.00"}
        << QStringLiteral("210.00");
    // VAT included: 121.00 is split into 100.00 in SUB1 and 21.00 in SUB3.
    QTest::newRow("btw inclusief")
        << QStringList{"Aa|1000 AA|1|J|121.00||H"} << false << QString() << QStringLiteral("J")
        << QStringLiteral("I") << QStringList{"Aa:1:121.00:100.00:0.00:21.00"}
        << QStringLiteral("121.00");
    // VAT excluded: 100.00 gets 21.00 added, 121.00 in all.
    QTest::newRow("btw exclusief")
        << QStringList{"Aa|1000 AA|1|J|100.00||H"} << false << QString() << QStringLiteral("J")
        << QStringLiteral("E") << QStringList{"Aa:1:121.00:100.00:0.00:21.00"}
        << QStringLiteral("121.00");
}

void TestInvoiceRun::runs()
{
    QFETCH(QStringList, members);
    QFETCH(bool, household);
    QFETCH(QString, fixed);
    QFETCH(QString, periods);
    QFETCH(QString, vat);
    QFETCH(QStringList, expected);
    QFETCH(QString, total);
    // Amount code A is inserted for every row; only the registration-fee row uses it.
    QVERIFY(f->db.execute({"insert into BEDRAGCODES (BEDRAGCODE, CONTRIB, INSCHRIJFG) values "
                           "('A', 100, 10)"}));
    if (!vat.isEmpty()) {
        // The chosen inclusive or exclusive setting goes on VAT code 1, which the contribution
        // account 8000 is then given.
        QVERIFY(f->db.execute({"update BTWCODES set INCL_EXCL = ? where CODE = 1", {vat}}));
        QVERIFY(f->db.execute({"update DEBIBOEK set BTW_CODE = 1 where REKNR = '8000'"}));
        f->set("Basis", "BTW", QStringLiteral("1"));
    }
    addMembers(members);
    invoicerun::Options o = options(household);
    o.periods = periods;
    // An empty fixed column means a contribution run; otherwise the amount and detail text replace
    // the contributions.
    if (!fixed.isEmpty()) {
        o.fixedAmount = true;
        o.amount = euros(fixed.toLatin1());
        o.detailText = QStringLiteral("Bijdrage");
    }
    auto outcome = invoicerun::run(*f->ledger, *f->settings, o);
    QVERIFY2(outcome, qPrintable(outcome ? QString() : outcome.error().messageId));
    QCOMPARE(invoiceSummary(), expected);
    QCOMPARE(outcome->invoices, expected.size());
    QCOMPARE(outcome->total.toPlainString(), total);
    QVERIFY(outcome->failed.isEmpty());
    // Lines written, lines listed and NOTAREG rows agree, and each invoice has a distinct
    // reference.
    QCOMPARE(countRows(f->db, "select count(*) from NOTAREG"), outcome->lines);
    QCOMPARE(outcome->list.size(), outcome->lines);
    QCOMPARE(countRows(f->db, "select count(distinct BETKENMERK) from KENMERK"), outcome->invoices);
    // Not booked.
    QCOMPARE(countRows(f->db, "select count(*) from DEBITMUT"), 0);
}

void TestInvoiceRun::aFailingInvoiceLeavesTheOthersWhole()
{
    addMembers({"Aa|1000 AA|1|J|10.00||H", "Bb|1000 AB|2|J|20.00||H", "Cc|1000 AC|3|J|30.00||H",
                "Dd|1000 AD|4|J|40.00||H"});
    // The line of Bb cannot be written.
    QVERIFY(f->db.execute({QStringLiteral("create exception E_TEST 'kapot'")}));
    // The trigger raises the exception on any NOTAREG insert for Bb, so only Bb's invoice fails.
    QVERIFY(f->db.execute(
        {QStringLiteral("create trigger TR_TEST for NOTAREG before insert as begin if "
                        "(new.LID_RECID = '%1') then exception E_TEST; end")
             .arg(ids.value(QStringLiteral("Bb")))}));
    auto outcome = invoicerun::run(*f->ledger, *f->settings, options(false));
    QVERIFY(outcome);
    // Aa, Bb and Cc fall in the same commit batch of three, yet Aa and Cc survive; the total is 10
    // + 30 + 40 = 80 and Bb leaves neither an invoice nor a reference behind.
    QCOMPARE(outcome->invoices, 3);
    QCOMPARE(outcome->failed.size(), 1);
    QCOMPARE(outcome->failed[0].memberId, QString::number(ids.value(QStringLiteral("Bb"))));
    QCOMPARE(outcome->total.toPlainString(), QStringLiteral("80.00"));
    QCOMPARE(invoiceSummary(),
             (QStringList{"Aa:1:10.00:10.00:0.00:0.00", "Cc:1:30.00:30.00:0.00:0.00",
                          "Dd:1:40.00:40.00:0.00:0.00"}));
    QCOMPARE(countRows(f->db, "select count(*) from KENMERK"), 3);
}

namespace {

// Progress that counts step calls and reports cancelled once steps reaches after; with after at 0
// it would report cancelled before any step.
struct CancelAfter : Progress
{
    int steps = 0;
    int after = 0;
    void step(int, const QString&) override { ++steps; }
    bool cancelled() const override { return steps >= after; }
};

} // namespace

void TestInvoiceRun::cancelKeepsWhatWasMade()
{
    addMembers({"Aa|1000 AA|1|J|10.00||H", "Bb|1000 AB|2|J|20.00||H", "Cc|1000 AC|3|J|30.00||H"});
    CancelAfter progress;
    // With after at 1, the run stops after the first step and keeps the one invoice already made.
    progress.after = 1;
    auto outcome = invoicerun::run(*f->ledger, *f->settings, options(false), progress);
    QVERIFY(outcome);
    QVERIFY(outcome->cancelled);
    QCOMPARE(outcome->invoices, 1);
    QCOMPARE(countRows(f->db, "select count(*) from NOTA"), 1);
}

void TestInvoiceRun::controlRunFindsDifferentPeriods()
{
    // Partner pays per quarter while its head pays per year; Eigen pays per month but has a
    // BGNUMMER of its own.
    addMembers({"Hoofd|2000 AA|5|J|100.00||H", "Partner|2000 AA|5|K|50.00||M",
                "Eigen|2000 AA|5|M|40.00|NL20INGB0001234567|M"});
    auto mismatches = invoicerun::controlRun(f->db, members::MaakLedenSelectSQL(f->db, true));
    QVERIFY(mismatches);
    // Only Partner is reported; Eigen is not.
    QCOMPARE(mismatches->size(), 1);
    const invoicerun::Mismatch& m = mismatches->first();
    QCOMPARE(m.memberId, ids.value(QStringLiteral("Partner")));
    // Lines in the question are separated by carriage returns.
    QVERIFY(m.question().startsWith(QStringLiteral("De hoofdbewoner van J. van Partner\ris J. van "
                                                   "Hoofd\r")));
    // Adopting the head's period turns the partner into a yearly payer, so a J-only household run
    // gives one invoice of 100 + 50 = 150 with two lines; Eigen, paying per month, is not
    // invoiced.
    QVERIFY(invoicerun::adoptHeadPayment(f->db, m));
    // "Yes" makes the partner a yearly payer; one household invoice follows.
    invoicerun::Options o = options(true);
    o.periods = QStringLiteral("J");
    auto outcome = invoicerun::run(*f->ledger, *f->settings, o);
    QVERIFY(outcome);
    QCOMPARE(invoiceSummary(), (QStringList{"Hoofd:2:150.00:150.00:0.00:0.00"}));
}

void TestInvoiceRun::countAndDeleteBySelection()
{
    addMembers({"Aa|1000 AA|1|J|10.00||H", "Bb|1000 AB|2|J|20.00||H"});
    QVERIFY(invoicerun::run(*f->ledger, *f->settings, options(false)));
    MemberSelect all = members::MaakLedenSelectSQL(f->db, true);
    MemberSelect onlyB = all;
    // Narrows a copy of the full selection to Bb, leaving all unchanged.
    onlyB.addCondition(QStringLiteral("L.\"NAAM\" = ?"), {QStringLiteral("Bb")});
    auto t = invoicerun::countInvoices(f->db, all, {});
    QVERIFY(t);
    // Both invoices are counted: 10,00 plus 20,00 is 30,00, all of it still open; the lines are
    // separated by carriage returns.
    QCOMPARE(
        invoicerun::countText(*t),
        QStringLiteral("Aantal nota's: 2\rTotaal notabedrag: 30,00\rTotaal openstaand: 30,00"));
    auto d = invoicerun::deleteInvoices(*f->ledger, onlyB, {});
    QVERIFY(d);
    // Only Bb's invoice goes, with its reference and its line; Aa's remain.
    QCOMPARE(d->deleted, 1);
    QCOMPARE(countRows(f->db, "select count(*) from NOTA"), 1);
    QCOMPARE(countRows(f->db, "select count(*) from KENMERK"), 1);
    QCOMPARE(countRows(f->db, "select count(*) from NOTAREG"), 1);
}

void TestInvoiceRun::processingList()
{
    addMembers({"Hoofd|2000 AA|5|J|100.00||H", "Partner|2000 AA|5|J|50.00||M"});
    auto outcome = invoicerun::run(*f->ledger, *f->settings, options(true));
    QVERIFY(outcome);
    // The header fields are separated by "|": one household invoice, two lines, 150,00.
    QCOMPARE(invoicerun::listHeader(*outcome),
             QStringLiteral("Aantal nota's:1|Aantal detailregels:2|Totaalbedrag: 150,00"));
    auto doc = invoicerun::processingList(f->db, *outcome);
    QVERIFY2(doc, qPrintable(doc ? QString() : doc.error().messageId));
    // texts(0) holds the texts on the first page; the co-resident and the head appear under
    // different name formats.
    const QStringList texts = doc->texts(0);
    QVERIFY(texts.contains(QStringLiteral("VERWERKINGSLIJST NOTA-AANMAAK")));
    QVERIFY(texts.contains(QStringLiteral("J. van Partner")));
    QVERIFY(texts.contains(QStringLiteral("Hoofd, J. van")));
}

void TestInvoiceRun::twoRunsAtOnceGetDistinctNumbers()
{
    // Skipped unless the tests run against a database server.
    if (!testsupport::serverMode())
        QSKIP("Twee werkplekken tegelijk kan alleen tegen de server");
    f->set("Basis", "KenmerkVeld", QStringLiteral("UNIEK NUMMER"));
    QStringList specs;
    for (int i = 0; i < 40; ++i)
        specs << QStringLiteral("Lid%1|%2 AA|1|J|10.00||H").arg(i).arg(1000 + i);
    addMembers(specs);
    QStringList failures;
    std::mutex lock;
    auto workstation = [&] {
        // Each thread opens its own connection under a unique name, since a Qt database connection
        // belongs to the thread that made it.
        Database db(QStringLiteral("werkplek-") + QUuid::createUuid().toString(QUuid::Id128));
        if (const Status s = db.open(f->scratch.where(), f->scratch.credentials()); !s) {
            // The mutex guards failures, which both threads append to.
            const std::lock_guard<std::mutex> g(lock);
            failures << s.error().messageId;
            return;
        }
        tpclsysteemvar settings(db);
        Ledger ledger(db, settings);
        invoicerun::Options o;
        o.selection = members::MaakLedenSelectSQL(db, true);
        o.periods = QStringLiteral("J");
        o.parameters.ageDate = QDate(2025, 1, 1);
        o.parameters.feeDate = QDate(2024, 12, 31);
        o.date = QDate(2025, 2, 1);
        o.account = QStringLiteral("8000");
        // Commits of seven invoices let the two runs interleave while numbers are handed out.
        o.invoicesPerCommit = 7;
        auto outcome = invoicerun::run(ledger, settings, o);
        const std::lock_guard<std::mutex> g(lock);
        if (!outcome)
            failures << outcome.error().messageId + outcome.error().detail;
        else if (outcome->invoices != 40)
            failures << QStringLiteral("%1 nota's").arg(outcome->invoices);
        db.close();
    };
    std::thread a(workstation);
    std::thread b(workstation);
    a.join();
    b.join();
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    // Eighty invoices with eighty distinct numbers that run from 2025000001 to 2025000080 without
    // a gap, and eighty distinct references.
    QCOMPARE(countRows(f->db, "select count(*) from NOTA"), 80);
    QCOMPARE(countRows(f->db, "select count(distinct UNIEKNUMMER) from NOTA"), 80);
    QCOMPARE(countRows(f->db, "select min(UNIEKNUMMER) from NOTA"), 2025000001);
    QCOMPARE(countRows(f->db, "select max(UNIEKNUMMER) from NOTA"), 2025000080);
    QCOMPARE(countRows(f->db, "select count(distinct BETKENMERK) from KENMERK"), 80);
    QCOMPARE(countRows(f->db, "select count(*) from KENMERK"), 80);
}

// The run needs (members x 300) + 100000 bytes free where the database lives; exactly that much
// is too little.
void TestInvoiceRun::roomOnDisk()
{
    addMembers(
        {"Aa|1000 AA|1|J|120.00||H", "Bb|1000 AB|2|J|120.00||H", "Cc|1000 AC|3|K|120.00||H"});
    // The formula uses the count of LEDEN rows where HISTORIE is 0, which must include the three
    // added here.
    const qint64 members =
        f->db.selectValue({"select count(*) from LEDEN where HISTORIE = 0"}).value().toLongLong();
    QVERIFY(members >= 3);
    const QString folder = folderchecks::databaseFolder(f->db.location());
    QVERIFY(!folder.isEmpty());
    // With three such members that is 900 + 100000 = 100900 bytes, which is refused; one byte more
    // passes.
    qint64 free = members * 300 + 100000;
    QStringList asked;
    // The probe records every path it is asked about and reports the current value of free.
    folderchecks::setFreeSpaceProbe([&](const QString& path) -> std::optional<qint64> {
        asked << path;
        return free;
    });
    const auto realDisk = qScopeGuard([] { folderchecks::setFreeSpaceProbe({}); });
    const MemberSelect selection = options(false).selection;
    const Status refused = invoicerun::checkFreeSpace(f->db, selection);
    QVERIFY(!refused);
    // The refusal names "de harddisk" as the place lacking room.
    QCOMPARE(refused.error().messageId, QStringLiteral("NoSpace"));
    QCOMPARE(refused.error().param, QStringLiteral("de harddisk"));
    ++free;
    QVERIFY(invoicerun::checkFreeSpace(f->db, selection));
    // Both checks asked about the database's folder and nothing else.
    QCOMPARE(asked, (QStringList{folder, folder}));
}

QTEST_MAIN(TestInvoiceRun)
#include "test_invoicerun.moc"
