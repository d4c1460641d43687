// Bank files of many transactions: generates an MT940 and a CAMT.053 statement file, reads them
// with our readers, and writes a direct-debit file; reports time and peak memory of each step.
//   bench_bankfiles generate-mt940 FILE [N]
//   bench_bankfiles generate-camt FILE [N]
//   bench_bankfiles read FILE
//   bench_bankfiles sdd FILE [N]
// The npm packages mt940js and sepa do the same work in bench/mt940js-bench.js and
// bench/sepa-bench.js; bench/bankfiles-bench.sh runs them all.
#include "invoicing/BankFile.h"
#include "invoicing/DirectDebitWriter.h"
#include "invoicing/PaymentReference.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Writes synthetic bank files and times the bank-file reader and the direct-debit writer on them,
// one command per process. Both generators walk the same sequence of transactions: amount from
// cents, sign from credit and name from payer. The MT940 and CAMT.053 files of one N therefore
// describe the same transactions. Transactions are cut into statements of kPerStatement each. A
// running balance carries from each statement's closing into the next one's opening, so n = 1200
// gives statements of 500, 500 and 200.
constexpr int kPerStatement = 500;

// Peak resident set size of this process so far, not its current use. Dividing by 1024 turns the
// kilobytes that Linux reports in ru_maxrss into megabytes.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

// The amount of transaction i: mostly credits of a few tens of euros, every seventh a debit.
qint64 cents(int i)
{
    // The product is reduced modulo 20000 before 500 is added, so amounts run from 500 to 20499
    // cents: i = 0 gives 500 and i = 1 gives 8419. The qint64 cast keeps i * 7919 from overflowing
    // int.
    return 500 + qint64(i) * 7919 % 20000;
}

bool credit(int i)
{
    // i = 0, 7, 14 and so on are debits, so the very first transaction is one too.
    return i % 7 != 0;
}

QString payer(int i)
{
    return QStringLiteral("Lid %1 de Vries-Bakker").arg(i);
}

bool save(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Succeeds only when the file opens and every byte is written; an existing file is truncated
    // first.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QString mt940Amount(qint64 c)
{
    // Whole euros, a comma and the cents padded to two digits: 8419 gives "84,19" and 5 gives
    // "0,05". Callers pass absolute values, because the sign travels as a separate C or D.
    return QStringLiteral("%1,%2").arg(c / 100).arg(c % 100, 2, 10, QChar(u'0'));
}

int generateMt940(const QString& path, int n)
{
    QString out;
    out.reserve(qsizetype(n) * 260);
    qint64 balance = 100000;
    const QDate day(2027, 1, 4);
    // st numbers the statements from 1 and also sets each statement's date, st days after day.
    // With n = 0 no statement is written and the file is empty.
    for (int first = 0, st = 1; first < n; first += kPerStatement, ++st) {
        const QDate d = day.addDays(st);
        const QString date = d.toString(QStringLiteral("yyMMdd"));
        out += QStringLiteral(":20:BENCH%1\r\n:25:NL91ABNA0417164300\r\n:28C:%2/1\r\n")
                   .arg(st)
                   .arg(st);
        // Written before the loop, so it shows the running balance before this statement's
        // transactions, which equals the previous statement's closing balance.
        out += QStringLiteral(":60F:%1%2EUR%3\r\n")
                   .arg(QChar(balance < 0 ? u'D' : u'C'))
                   .arg(date, mt940Amount(qAbs(balance)));
        // qMin stops the last statement at n, which may leave it shorter than kPerStatement.
        for (int i = first; i < qMin(n, first + kPerStatement); ++i) {
            const bool c = credit(i);
            balance += c ? cents(i) : -cents(i);
            // The date appears twice: in full, and through mid(2) without the year. 1000000 + i
            // gives each transaction a distinct reference.
            out += QStringLiteral(":61:%1%2%3%4NTRFNONREF//%5\r\n")
                       .arg(date, date.mid(2), c ? QStringLiteral("C") : QStringLiteral("D"),
                            mt940Amount(cents(i)))
                       .arg(1000000 + i);
            // 1 + i % kMaxNumber keeps the number passed to paymentref::make between 1 and
            // kMaxNumber, however large n grows.
            out += QStringLiteral(":86:/TRTP/SEPA OVERBOEKING/IBAN/NL44RABO0123456789/BIC/RABONL2U"
                                  "\r\n/NAME/%1/REMI/Contributie %2/EREF/NOTPROVIDED\r\n")
                       .arg(payer(i), paymentref::make(1 + i % paymentref::kMaxNumber));
        }
        out += QStringLiteral(":62F:%1%2EUR%3\r\n-\r\n")
                   .arg(QChar(balance < 0 ? u'D' : u'C'))
                   .arg(date, mt940Amount(qAbs(balance)));
    }
    // Latin-1 is enough because every generated character is ASCII. The 0 or 1 returned becomes
    // the process exit code.
    return save(path, out.toLatin1()) ? 0 : 1;
}

QString camtAmount(qint64 c)
{
    return Money::fromCents(c).toPlainString();
}

int generateCamt(const QString& path, int n)
{
    QString out;
    out.reserve(qsizetype(n) * 900);
    out +=
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document xmlns=\"urn:iso:std:"
                       "iso:20022:tech:xsd:camt.053.001.08\"><BkToCstmrStmt><GrpHdr><MsgId>BENCH"
                       "</MsgId><CreDtTm>2027-01-04T18:00:00</CreDtTm></GrpHdr>\n");
    qint64 balance = 100000;
    const QDate day(2027, 1, 4);
    for (int first = 0, st = 1; first < n; first += kPerStatement, ++st) {
        const QString date = day.addDays(st).toString(Qt::ISODate);
        // Captures balance by reference, so each call reports the balance at that moment: the
        // opening balance before the loop and the closing balance after it.
        auto bal = [&](const char* type) {
            return QStringLiteral(
                       "<Bal><Tp><CdOrPrtry><Cd>%1</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">"
                       "%2</Amt><CdtDbtInd>%3</CdtDbtInd><Dt><Dt>%4</Dt></Dt></Bal>\n")
                .arg(QLatin1String(type), camtAmount(qAbs(balance)),
                     balance < 0 ? QStringLiteral("DBIT") : QStringLiteral("CRDT"), date);
        };
        out +=
            QStringLiteral("<Stmt><Id>BENCH-%1</Id><CreDtTm>%2T18:00:00</CreDtTm><Acct><Id><IBAN>"
                           "NL91ABNA0417164300</IBAN></Id><Ccy>EUR</Ccy></Acct>\n")
                .arg(st)
                .arg(date);
        out += bal("OPBD");
        // Entries are gathered apart because the closing balance is only known after the loop but
        // is written before them in the statement.
        QString entries;
        for (int i = first; i < qMin(n, first + kPerStatement); ++i) {
            const bool c = credit(i);
            balance += c ? cents(i) : -cents(i);
            entries +=
                QStringLiteral(
                    "<Ntry><Amt Ccy=\"EUR\">%1</Amt><CdtDbtInd>%2</CdtDbtInd><Sts><Cd>BOOK"
                    "</Cd></Sts><BookgDt><Dt>%3</Dt></BookgDt><ValDt><Dt>%3</Dt></ValDt>"
                    "<AcctSvcrRef>%4</AcctSvcrRef><BkTxCd><Domn><Cd>PMNT</Cd><Fmly><Cd>RCDT"
                    "</Cd><SubFmlyCd>ESCT</SubFmlyCd></Fmly></Domn></BkTxCd><NtryDtls>"
                    "<TxDtls><Refs><EndToEndId>NOTPROVIDED</EndToEndId></Refs><RltdPties>"
                    "<Dbtr><Pty><Nm>%5</Nm></Pty></Dbtr><DbtrAcct><Id><IBAN>"
                    "NL44RABO0123456789</IBAN></Id></DbtrAcct></RltdPties><RmtInf><Strd>"
                    "<CdtrRefInf><Tp><CdOrPrtry><Cd>SCOR</Cd></CdOrPrtry><Issr>CUR</Issr>"
                    "</Tp><Ref>%6</Ref></CdtrRefInf></Strd></RmtInf></TxDtls></NtryDtls>"
                    "</Ntry>\n")
                    .arg(camtAmount(cents(i)), c ? QStringLiteral("CRDT") : QStringLiteral("DBIT"),
                         date, QString::number(1000000 + i), payer(i),
                         paymentref::digits(1 + i % paymentref::kMaxNumber));
        }
        out += bal("CLBD");
        out += entries;
        out += QStringLiteral("</Stmt>\n");
    }
    out += QStringLiteral("</BkToCstmrStmt></Document>\n");
    // Unlike the MT940 file, this is written as UTF-8, the encoding its XML declaration names.
    return save(path, out.toUtf8()) ? 0 : 1;
}

int read(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    // The detected format comes back in file->format. On failure only the message id is printed
    // and the exit code is 1.
    const Result<StatementFile> file = bankfile::readFile(path);
    if (!file) {
        std::fprintf(stderr, "%s\n", qPrintable(file.error().messageId));
        return 1;
    }
    int references = 0;
    Money sum;
    for (const BankStatement& s : file->statements)
        for (const StatementLine& line : s.lines) {
            sum += line.signedAmount();
            // has_value() adds one for each line where a reference is recognised and zero
            // otherwise.
            references += bankfile::referenceOf(line).has_value();
        }
    std::printf("tolvane read %s: %lld transactions in %lld statements, sum %s, %d references: "
                "%.2f s, peak %.0f MB\n",
                qPrintable(bankfile::formatName(file->format)), qlonglong(file->lineCount()),
                qlonglong(file->statements.size()), qPrintable(sum.toPlainString()), references,
                double(timer.elapsed()) / 1000, peakMegabytes());
    return 0;
}

int sdd(const QString& path, int n)
{
    QElapsedTimer timer;
    timer.start();
    DirectDebitOptions o;
    o.creditor = {QStringLiteral("Tennisvereniging De Lob"),
                  QStringLiteral("NL91ABNA0417164300"),
                  QStringLiteral("ABNANL2A"),
                  QStringLiteral("NL69ZZZ123456780000"),
                  QStringLiteral("Dorpsstraat"),
                  QStringLiteral("12"),
                  QString(),
                  QStringLiteral("1234 AB"),
                  QStringLiteral("Ergens")};
    o.description = QStringLiteral("Contributie");
    o.collectionDate = QDate(2027, 1, 22);
    o.now = QDateTime(QDate(2027, 1, 15), QTime(10, 30));
    o.counter = {2027, 1000};
    QList<DirectDebitRow> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        DirectDebitRow r;
        r.memberNumber = QString::number(i + 1);
        // The surname holds ü and an ampersand; XML has to escape the ampersand.
        r.surname = QStringLiteral("Müller & Zoon %1").arg(i);
        r.initials = QStringLiteral("J.");
        r.street = QStringLiteral("Laan");
        r.houseNumber = QString::number(1 + i % 300);
        r.postcode = QStringLiteral("1234 AB");
        r.town = QStringLiteral("Ergens");
        r.country = QStringLiteral("NL");
        r.iban = QStringLiteral("NL44RABO0123456789");
        r.amount = Money::fromCents(cents(i));
        r.mandateId = QStringLiteral("LID%1").arg(i + 1);
        r.signatureDate = QDate(2020, 3, 1);
        r.sequenceType = QStringLiteral("R");
        r.remittance = DirectDebitWriter::remittanceText(QStringLiteral("Lidnr: "), r.memberNumber,
                                                         QStringLiteral("Contributie 2027"), {});
        rows.append(r);
    }
    // The time taken to build the rows is recorded apart, but the total printed afterwards still
    // includes it.
    const qint64 prepared = timer.elapsed();
    const Result<DirectDebitFile> f = DirectDebitWriter::write(o, rows);
    if (!f || !save(path, f->xml)) {
        // A failed write reports its message id; when f is valid but saving fails, the text is
        // "cannot write".
        std::fprintf(stderr, "%s\n", f ? "cannot write" : qPrintable(f.error().messageId));
        return 1;
    }
    std::printf("tolvane pain.008 %d transactions, sum %s: %.2f s (rows made in %.2f s), peak %.0f "
                "MB, %.1f MB file\n",
                f->count, qPrintable(f->controlSum.toPlainString()), double(timer.elapsed()) / 1000,
                double(prepared) / 1000, peakMegabytes(), double(f->xml.size()) / (1024 * 1024));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // N is the fourth argument, or 100000 when it is absent. A non-numeric value gives 0, for
    // which the generators write no statements.
    const int n = a.size() > 3 ? a[3].toInt() : 100000;
    if (a.size() >= 3 && a[1] == u"generate-mt940")
        return generateMt940(a[2], n);
    if (a.size() >= 3 && a[1] == u"generate-camt")
        return generateCamt(a[2], n);
    // read takes no N, so it requires exactly three arguments, while the other commands accept a
    // trailing N.
    if (a.size() == 3 && a[1] == u"read")
        return read(a[2]);
    if (a.size() >= 3 && a[1] == u"sdd")
        return sdd(a[2], n);
    // Any other command, or too few arguments, prints the usage and exits with 2, which is
    // distinct from the 0 or 1 the commands return.
    std::fprintf(stderr, "bench_bankfiles generate-mt940|generate-camt FILE [N] | read FILE | sdd "
                         "FILE [N]\n");
    return 2;
}
