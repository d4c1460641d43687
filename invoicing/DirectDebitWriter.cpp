/*
 * Turns direct-debit rows into a SEPA pain.008 recurring collection file, plus a summary text and
 * sheet rows. prepare is the one place where every creditor and member value is checked, folded
 * and cut through a SepaValidator, which collects refusals instead of stopping. check runs prepare
 * only for its refusals. write runs it, returns if any refusal was collected, then emits one
 * payment block with one transaction per row that has a positive amount. End-to-end ids are
 * numbered from a yearly counter, and write returns the counter advanced. amendment compares each
 * row's values from the previous file with today's to fill the mandate amendment details.
 */
#include "invoicing/DirectDebitWriter.h"

#include "core/Formats.h"
#include "core/Iban.h"
#include "invoicing/SepaXmlWriter.h"
#include "spreadsheet/XlsWriter.h"

namespace {

// Appended to the refusals for creditor settings that are missing, telling the user where to enter
// them.
const QString kSettingsPlace = QStringLiteral(
    "Vul dit in bij Hoofdfuncties, systeembeheer, diverse instellingen, tab SEPA-informatie.");

// One transaction as it will be written: every value checked, folded and cut.
struct Transaction
{
    // Index into the input rows, so write can put the end-to-end id and the sheet row back against
    // the right row.
    int row = 0;
    QString name;
    sepa::Address address;
    QString iban;
    QString agentBic; // empty: NOTPROVIDED
    Money amount;
    QString mandateId;
    QDate signatureDate;
    MandateAmendment amendment;
    QString remittance;
};

struct Prepared
{
    QString name;
    QString creditorId;
    QString iban;
    QString bic;
    sepa::Address address;
    QString messageId;
    QString paymentInfoId;
    SddCounter counter;
    QList<Transaction> transactions;
};

// A changed IBAN counts as the same bank only when the previous IBAN is valid and both share a
// country code. Then the bank codes decide when both are known. A false result makes amendment
// mark a new bank instead of passing the old IBAN.
bool sameBank(const QString& lastIban, const QString& iban, const QString& lastBic,
              const QString& bic)
{
    if (!iban::isValid(lastIban) || lastIban.left(2) != iban.left(2))
        return false;
    const QString a = sepa::bankCode(lastIban);
    const QString b = sepa::bankCode(iban);
    if (!a.isEmpty() && !b.isEmpty())
        return a == b;
    // A country whose IBAN layout is not known here: the institution part of the BICs.
    return !lastBic.isEmpty() && !bic.isEmpty() && lastBic.left(6) == bic.left(6);
}

// The label that every refusal about the creditor is filed under.
QString creditorWho()
{
    return QStringLiteral("Vereniging");
}

// For example "Lid 123 (J. van Dijk)", or just "Lid 123" when the row has no name.
QString memberWho(const DirectDebitRow& row)
{
    const QString name = DirectDebitWriter::debtorName(row).trimmed();
    QString who = QStringLiteral("Lid ") + row.memberNumber.trimmed();
    if (!name.isEmpty())
        who += QStringLiteral(" (") + name + u')';
    return who;
}

Prepared prepare(const DirectDebitOptions& o, const QList<DirectDebitRow>& rows, SepaValidator& v)
{
    Prepared p;
    const DirectDebitCreditor& c = o.creditor;
    const QString who = creditorWho();
    p.name = v.text(who, QStringLiteral("de naam van de vereniging"), c.name, 70, true);

    // An empty id gets the settings hint; a present one is checked for validity, and the message
    // shows it as entered.
    p.creditorId = sepa::compactCode(c.creditorId);
    if (p.creditorId.isEmpty())
        v.refuse(who, QStringLiteral("de incassant-ID ontbreekt. ") + kSettingsPlace);
    else if (!sepa::isValidCreditorId(p.creditorId))
        v.refuse(who,
                 QStringLiteral("de incassant-ID %1 is ongeldig.").arg(c.creditorId.trimmed()));

    // A missing IBAN or BIC gets the settings hint and stays empty in p; a present one goes
    // through the validator.
    if (sepa::compactCode(c.iban).isEmpty())
        v.refuse(who, QStringLiteral("het IBAN voor incasso's ontbreekt. ") + kSettingsPlace);
    else
        p.iban = v.iban(who, QStringLiteral("Het IBAN voor incasso's"), c.iban);
    if (sepa::compactCode(c.bic).isEmpty())
        v.refuse(who, QStringLiteral("de BIC voor incasso's ontbreekt. ") + kSettingsPlace);
    else
        p.bic = v.bic(who, QStringLiteral("De BIC voor incasso's"), c.bic, true);

    // The house number and its addition are joined with a hyphen, so "12" and "a" give "12-a".
    QString building = c.houseNumber.trimmed();
    if (!c.houseNumberAddition.trimmed().isEmpty())
        building += u'-' + c.houseNumberAddition.trimmed();
    p.address = v.address(who, sepa::address(c.street, building, c.postcode, c.town, c.country));
    // The country is checked only when there is an address.
    if (!p.address.isEmpty())
        p.address.country = v.country(who, p.address.country);

    // The payment block's id holds the description between "RCUR-" and the time stamp.
    const QString description = sepa::fold(o.description, 1000);
    // At most 17 characters, "RCUR-" (5), a hyphen and the 12-digit stamp add up to 35, the length
    // of a SEPA identifier.
    if (description.size() > 17)
        v.refuse(who, QStringLiteral("de omschrijving van de incasso is langer dan 17 tekens."));
    // Refusals do not stop prepare, so all faults are collected in one pass.
    if (!o.collectionDate.isValid())
        v.refuse(who, QStringLiteral("de gewenste verwerkingsdatum ontbreekt."));
    // The time stamp below needs a valid now; the assertion checks this only in debug builds.
    Q_ASSERT(o.now.isValid());

    const QString stamp = o.now.toString(QStringLiteral("ddMMyyHHmmss"));
    // The message id and the payment block id share one stamp, so they pair up.
    p.messageId = QStringLiteral("SDD-") + stamp;
    p.paymentInfoId = v.identifier(who, QStringLiteral("De betalingsopdracht"),
                                   QStringLiteral("RCUR-") + description.left(17) + u'-' + stamp);
    // At a new year the counter starts again (see counterFor).
    p.counter = DirectDebitWriter::counterFor(o.counter, o.now);

    for (int i = 0; i < rows.size(); ++i) {
        const DirectDebitRow& r = rows[i];
        const QString member = memberWho(r);
        const QString seq = r.sequenceType.trimmed().toUpper();
        // The type is checked before the amount, so a wrong type is refused even on a row that is
        // then skipped.
        if (seq != u"F" && seq != u"R")
            v.refuse(member, QStringLiteral("Onbekend incasso type aangetroffen, controleer de "
                                            "incasso types van de leden.\n\rKies hiervoor in het "
                                            "Ledenscherm voor afdrukken machtigingslijst..."));
        // Zero and negative amounts are not collected: they get no transaction, no end-to-end id
        // and no count.
        if (r.amount <= Money())
            continue;
        Transaction t;
        t.row = i;
        t.amount = r.amount;
        // An oversized amount is refused, but the transaction is still built so the row's other
        // faults are reported too.
        if (r.amount.cents() > sepa::kMaxAmountCents)
            v.refuse(member, QStringLiteral("het bedrag %1 is groter dan een incasso mag zijn.")
                                 .arg(r.amount.toString()));
        t.name =
            v.text(member, QStringLiteral("de naam"), DirectDebitWriter::debtorName(r), 70, true);
        t.mandateId = v.identifier(member, QStringLiteral("het machtigingskenmerk"), r.mandateId);
        // The date is only validated; it is stored as given.
        v.date(member, QStringLiteral("de ondertekeningsdatum van de machtiging"), r.signatureDate);
        t.signatureDate = r.signatureDate;
        const QString country = v.country(member, r.country);
        t.iban = v.iban(member, QStringLiteral("het rekeningnummer"), r.iban,
                        QStringLiteral("Aanmaken incasso niet mogelijk: rekeningnummer %1 is "
                                       "geen geldige IBAN."));
        // Outside the EEA the rulebook wants the debtor's bank and address.
        const bool outsideEea = sepa::isNonEeaSepaCountry(t.iban.left(2));
        const QString bic = v.bic(member, QStringLiteral("de BIC"), r.bic, outsideEea);
        t.agentBic = outsideEea ? bic : QString();
        t.address =
            v.address(member, sepa::address(r.street, r.houseNumber, r.postcode, r.town, country),
                      outsideEea);
        // The text is cut to 140 characters, the length of SEPA unstructured remittance, before
        // and after folding.
        t.remittance = sepa::fold(r.remittance.left(140), 140);

        // Compared with the creditor's settings as entered, not with the prepared, folded values.
        const MandateAmendment a = DirectDebitWriter::amendment(r, c.name, c.creditorId);
        t.amendment.originalMandateId =
            v.identifier(member, QStringLiteral("het vorige machtigingskenmerk"),
                         a.originalMandateId, 35, false);
        t.amendment.originalCreditorName = sepa::fold(a.originalCreditorName, 70);
        t.amendment.originalCreditorId = a.originalCreditorId;
        t.amendment.originalIban = a.originalIban;
        t.amendment.newBank = a.newBank;
        if (!a.originalCreditorId.isEmpty() && !sepa::isValidCreditorId(a.originalCreditorId))
            v.refuse(
                member,
                QStringLiteral("de vorige incassant-ID %1 is ongeldig.").arg(a.originalCreditorId));
        p.transactions.append(t);
    }
    return p;
}

// Writes nothing when the mandate is unchanged. Otherwise it writes the indicator and then the
// details, in the element order the pain.008 schema requires.
void writeAmendment(SepaXmlWriter& w, const MandateAmendment& a)
{
    if (!a.any())
        return;
    w.text(u"AmdmntInd", QStringLiteral("true"));
    w.start(u"AmdmntInfDtls");
    w.text(u"OrgnlMndtId", a.originalMandateId);
    if (!a.originalCreditorName.isEmpty() || !a.originalCreditorId.isEmpty())
        w.creditorSchemeId(u"OrgnlCdtrSchmeId", a.originalCreditorId, a.originalCreditorName);
    // A move to another bank writes the code SMNDA in place of the old account. A change within
    // one bank writes the original IBAN when it is known.
    if (a.newBank) {
        // Same mandate, account at another bank: the code in place of the old account.
        w.start(u"OrgnlDbtrAcct");
        w.start(u"Id");
        w.start(u"Othr");
        w.text(u"Id", QStringLiteral("SMNDA"));
        w.end();
        w.end();
        w.end();
    } else if (!a.originalIban.isEmpty()) {
        w.account(u"OrgnlDbtrAcct", a.originalIban);
    }
    w.end();
}

// The plain-text summary of the file, with CRLF line ends including after the last line. The file
// name shown is the message id plus ".xml".
QString summaryText(const DirectDebitOptions& o, const DirectDebitFile& f)
{
    const DirectDebitCreditor& c = o.creditor;
    QString address = c.street.trimmed() + u' ' + c.houseNumber.trimmed();
    if (!c.houseNumberAddition.trimmed().isEmpty())
        address += u'-' + c.houseNumberAddition.trimmed();
    const QStringList lines = {
        QStringLiteral("Registratie SEPA Direct Debit incasso opdracht"),
        QString(),
        QStringLiteral("Soort opdracht              : RCUR"),
        QString(),
        QStringLiteral("Gewenste verwerkingsdatum   : ") + formats::date(o.collectionDate),
        QString(),
        QString(),
        QStringLiteral("Gegevens opdrachtgever:"),
        QString(),
        QStringLiteral("Naam                        : ") + c.name.trimmed(),
        QString(),
        QStringLiteral("Adres                       : ") + address,
        QString(),
        QStringLiteral("Postcode en plaats          : ") + c.postcode.trimmed() + u' ' +
            c.town.trimmed(),
        QString(),
        QString(),
        QStringLiteral("Gegevens bestand:"),
        QString(),
        QStringLiteral("Plaats (pad) van het bestand: ") + o.folder,
        QString(),
        QStringLiteral("Naam bestand                : ") + f.messageId + QStringLiteral(".xml"),
        QString(),
        QStringLiteral("Transactie                  : ") + f.paymentInfoId,
        QString(),
        QStringLiteral("Aantal posten               : ") + QString::number(f.count),
        QString(),
        QStringLiteral("Totaalbedrag                : ") + sepa::amount(f.controlSum),
        QString(),
        QStringLiteral("IBAN                        : ") + sepa::compactCode(c.iban),
        QString(),
        QStringLiteral("Aanmaakdatum                : ") + formats::date(o.now.date()),
    };
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace

// The order must match the columns fillSheet writes.
QStringList DirectDebitFile::sheetHeaders()
{
    return {QStringLiteral("EndToEndID"), QStringLiteral("LidNr"),       QStringLiteral("Naam"),
            QStringLiteral("Adres"),      QStringLiteral("Plaats"),      QStringLiteral("IBAN"),
            QStringLiteral("Bedrag"),     QStringLiteral("Omschrijving")};
}

void DirectDebitFile::fillSheet(XlsWriter& book) const
{
    // Row 0 holds the headers and repeats on each printed page. The data rows follow from row 1,
    // in transaction order.
    XlsWriter::Sheet& sheet = book.addSheet(sheetName());
    const QStringList headers = sheetHeaders();
    for (int c = 0; c < headers.size(); ++c)
        sheet.setText(0, c, headers[c]);
    sheet.setRepeatedRows(1);
    int r = 1;
    for (const SddSheetRow& row : sheetRows) {
        sheet.setText(r, 0, row.endToEndId);
        sheet.setText(r, 1, row.memberNumber);
        sheet.setText(r, 2, row.name);
        sheet.setText(r, 3, row.address);
        sheet.setText(r, 4, row.town);
        sheet.setText(r, 5, row.iban);
        sheet.setMoney(r, 6, row.amount);
        sheet.setText(r, 7, row.description);
        ++r;
    }
}

QString DirectDebitWriter::remittanceText(const QString& label, const QString& value,
                                          const QString& longDescription,
                                          const QString& shortDescription)
{
    // The long description is used unless it is blank. The whole text is cut to 140 characters, so
    // a long label and value can cut the description short.
    const QString description =
        longDescription.trimmed().isEmpty() ? shortDescription : longDescription;
    return (label + value + QStringLiteral(" Omschrijving: ") + description).left(140);
}

QString DirectDebitWriter::debtorName(const DirectDebitRow& row)
{
    // With no initials and no prefix, the surname is returned untrimmed. Otherwise the non-empty
    // trimmed parts are joined, so "J.", "van", "Dijk" give "J. van Dijk".
    if (row.initials.trimmed().isEmpty() && row.prefix.trimmed().isEmpty())
        return row.surname;
    QStringList parts = {row.initials.trimmed(), row.prefix.trimmed(), row.surname.trimmed()};
    parts.removeAll(QString());
    return parts.join(u' ');
}

// Each original value is set only when the previous file's value is known and differs. IDs and
// IBANs are compacted before comparing; names are trimmed.
MandateAmendment DirectDebitWriter::amendment(const DirectDebitRow& row,
                                              const QString& creditorName,
                                              const QString& creditorId)
{
    // Changed: the previous file's value is known and differs from today's.
    auto changed = [](const QString& last, const QString& now) {
        return !last.isEmpty() && last != now;
    };
    MandateAmendment a;
    if (changed(row.lastMandateId.trimmed(), row.mandateId.trimmed()))
        a.originalMandateId = row.lastMandateId.trimmed();
    if (changed(row.lastCreditorName.trimmed(), creditorName.trimmed()))
        a.originalCreditorName = row.lastCreditorName.trimmed();
    if (changed(sepa::compactCode(row.lastCreditorId), sepa::compactCode(creditorId)))
        a.originalCreditorId = sepa::compactCode(row.lastCreditorId);
    const QString lastIban = sepa::compactCode(row.lastIban);
    const QString iban = sepa::compactCode(row.iban);
    // A new IBAN at the same bank passes the old IBAN; any other IBAN change sets newBank.
    if (changed(lastIban, iban)) {
        if (sameBank(lastIban, iban, sepa::compactCode(row.lastBic), sepa::compactCode(row.bic)))
            a.originalIban = lastIban;
        else
            a.newBank = true;
    }
    return a;
}

// A counter from an earlier year restarts at 1000 for this year. Since write increments before
// use, the year's first end-to-end number is 1001.
SddCounter DirectDebitWriter::counterFor(const SddCounter& stored, const QDateTime& now)
{
    if (stored.year < now.date().year())
        return {now.date().year(), 1000};
    return stored;
}

// The prepared data are discarded; only the refusals are returned, so faults can be shown before a
// file is written.
QList<SepaValidator::Refusal> DirectDebitWriter::check(const DirectDebitOptions& options,
                                                       const QList<DirectDebitRow>& rows)
{
    SepaValidator v;
    (void)prepare(options, rows, v);
    return v.refusals();
}

Result<DirectDebitFile> DirectDebitWriter::write(const DirectDebitOptions& options,
                                                 const QList<DirectDebitRow>& rows)
{
    SepaValidator v;
    const Prepared p = prepare(options, rows, v);
    // Any refusal stops the write before any XML is built.
    if (!v.ok())
        return v.error();

    DirectDebitFile f;
    f.messageId = p.messageId;
    f.paymentInfoId = p.paymentInfoId;
    f.counter = p.counter;
    // One entry per input row; rows without a transaction keep an empty id.
    f.endToEndIds = QStringList(rows.size(), QString());
    for (const Transaction& t : p.transactions)
        f.controlSum += t.amount;
    f.count = int(p.transactions.size());
    // With nothing to collect there is no XML, and the counter is the one passed in, not a
    // year-reset one.
    if (f.count == 0) {
        f.counter = options.counter;
        return f;
    }

    const QString day = options.now.toString(QStringLiteral("yyyyMMdd"));
    SepaXmlWriter w(QStringLiteral("pain.008.001.08"), QStringLiteral("CstmrDrctDbtInitn"));
    w.groupHeader(f.messageId, options.now, f.count, f.controlSum, p.name);
    w.start(u"PmtInf");
    w.text(u"PmtInfId", f.paymentInfoId);
    w.text(u"PmtMtd", QStringLiteral("DD"));
    w.text(u"BtchBookg", QStringLiteral("true"));
    w.text(u"NbOfTxs", QString::number(f.count));
    w.text(u"CtrlSum", sepa::amount(f.controlSum));
    w.start(u"PmtTpInf");
    w.start(u"SvcLvl");
    w.text(u"Cd", QStringLiteral("SEPA"));
    w.end();
    w.start(u"LclInstrm");
    w.text(u"Cd", QStringLiteral("CORE"));
    w.end();
    w.text(u"SeqTp", QStringLiteral("RCUR"));
    w.end();
    w.text(u"ReqdColltnDt", options.collectionDate.toString(Qt::ISODate));
    w.party(u"Cdtr", p.name, p.address);
    w.account(u"CdtrAcct", p.iban);
    w.agent(u"CdtrAgt", p.bic);
    w.text(u"ChrgBr", QStringLiteral("SLEV"));
    w.creditorSchemeId(u"CdtrSchmeId", p.creditorId);

    // Numbering continues from the counter: from 1000 the ids end in 1001, 1002 and so on. The
    // last number used is stored below, so the next file goes on from it.
    int number = f.counter.number;
    for (const Transaction& t : p.transactions) {
        const QString e2e = day + u'-' + QString::number(++number);
        f.endToEndIds[t.row] = e2e;
        w.start(u"DrctDbtTxInf");
        w.start(u"PmtId");
        w.text(u"EndToEndId", e2e);
        w.end();
        w.amount(u"InstdAmt", t.amount);
        w.start(u"DrctDbtTx");
        w.start(u"MndtRltdInf");
        w.text(u"MndtId", t.mandateId);
        w.text(u"DtOfSgntr", t.signatureDate.toString(Qt::ISODate));
        writeAmendment(w, t.amendment);
        w.end();
        w.end();
        w.agent(u"DbtrAgt", t.agentBic);
        w.party(u"Dbtr", t.name, t.address);
        w.account(u"DbtrAcct", t.iban);
        if (!t.remittance.isEmpty()) {
            w.start(u"RmtInf");
            w.text(u"Ustrd", t.remittance);
            w.end();
        }
        w.end();

        const DirectDebitRow& r = rows[t.row];
        // The sheet shows the row's own values (only the IBAN compacted), not the folded values
        // written in the XML.
        f.sheetRows.append({e2e, r.memberNumber, debtorName(r), r.addressLine, r.town,
                            sepa::compactCode(r.iban), r.amount, r.description});
    }
    w.end(); // PmtInf
    f.xml = w.finish();
    f.counter.number = number;
    // Built last because it reads the file's ids, count and control sum.
    f.summary = summaryText(options, f);
    return f;
}
