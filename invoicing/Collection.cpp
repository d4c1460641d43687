/*
 * Gathers members with open invoices into CollectionRows and produces the direct debit, receipt
 * and invoice outputs from them. gather() loads every open invoice first, then streams the member
 * select and makes one row per open invoice of each member found. collectDirectDebit() writes the
 * XML, spreadsheet and summary under temporary names, registers the payments in one ledger batch
 * for a production run, and only then renames the files into place; a failed registration leaves
 * them under a -NIET-VERWERKT name. The SDD year and sequence counter in the settings is shared
 * between workstations and is checked again inside the batch. The other functions build report
 * documents, register receipts and keep the invoice text file.
 */
#include "invoicing/Collection.h"

#include "bookkeeping/Ledger.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/FolderChecks.h"
#include "core/Formats.h"
#include "core/Messages.h"
#include "core/TdmSysteem.h"
#include "core/tpclsysteemvar.h"
#include "invoicing/PaymentReference.h"
#include "invoicing/Sepa.h"
#include "members/MemberRules.h"
#include "reports/ListRun.h"
#include "reports/ReportRecords.h"
#include "spreadsheet/XlsWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlRecord>
#include <QTextStream>

namespace collection {

namespace {

// Settings section that holds the SDD counter and the settings for a deviating reference field.
const QString kDiversen = QStringLiteral("Diversen");

QString text(const QSqlRecord& r, const char* name)
{
    return r.value(QString::fromLatin1(name)).toString();
}

// A value that is not a readable amount becomes a default Money.
Money money(const QVariant& v)
{
    return Money::fromVariant(v).value_or(Money());
}

// The invoices of the run by member, each with its highest payment number.
struct OpenInvoice
{
    QString id;
    QString shortText;
    QString longText;
    Money open;
    Money vat;
    Money paid;
    QString reference;
    int printed = 0;
    int uniqueNumber = 0;
    int paymentNumber = 0;
};

// Returns the open invoices (OPENSTAAND > 0) keyed by the trimmed member record id, each list in
// invoice date order. An optional invoice selection adds its SQL condition on alias N with its own
// parameters. The column indices read below follow the order of the select list, so both must
// change together.
Result<QHash<QString, QList<OpenInvoice>>> openInvoices(Database& db,
                                                        const std::optional<selections::Chosen>& s)
{
    QString sql = QStringLiteral(
        "select N.NOTA_RECID, N.LID_RECID, N.NOTAOMSCHR, N.OMSCHRLANG, N.OPENSTAAND, N.SUB3, "
        "N.BETAALD, N.REFERENTIE, N.UITDRAAI, N.UNIEKNUMMER, "
        "(select max(K.BETKENMERK) from KENMERK K where K.NOTA_RECID = N.NOTA_RECID) as KENMERK "
        "from V_NOTA N where N.OPENSTAAND > 0");
    QVariantList params;
    if (s && !s->isEmpty()) {
        const auto condition = s->expression.toSql(QStringLiteral("N"));
        sql += QStringLiteral(" and (") + condition.text + u')';
        params = condition.params;
    }
    sql += QStringLiteral(" order by N.LID_RECID, N.NOTADATUM, N.NOTA_RECID");
    QHash<QString, QList<OpenInvoice>> byMember;
    const Status st = db.forEachRow({sql, params}, [&](const QSqlRecord& r) {
        OpenInvoice i;
        i.id = r.value(0).toString().trimmed();
        i.shortText = r.value(2).toString();
        i.longText = r.value(3).toString();
        i.open = money(r.value(4));
        i.vat = money(r.value(5));
        i.paid = money(r.value(6));
        i.reference = r.value(7).toString();
        i.printed = r.value(8).toInt();
        i.uniqueNumber = r.value(9).toInt();
        // KENMERK is null for an invoice without payment numbers; it then reads as 0, and gather
        // makes no payment reference.
        i.paymentNumber = r.value(10).toInt();
        byMember[r.value(1).toString().trimmed()].append(i);
        return true;
    });
    if (!st)
        return st.error();
    return byMember;
}

// The member's part of a row: name and the correspondence address, all parts from one address.
CollectionRow memberPart(const QSqlRecord& r, const QString& deviatingField,
                         const QString& invoiceField)
{
    CollectionRow row;
    row.memberNumber = text(r, "LIDNR").trimmed();
    row.surname = text(r, "NAAM");
    row.initials = text(r, "VOORLETTERS");
    row.prefix = text(r, "TUSSENVOEGSEL");
    row.title = text(r, "TITEL");
    const QString ownNumber =
        members::huisnummertekst(r.value(QStringLiteral("HUISNUMMER")), text(r, "TOEVOEGING"));
    std::optional<members::Afwijkendadres> deviating;
    if (!text(r, "AFWBGNUMMER").trimmed().isEmpty())
        deviating =
            members::Afwijkendadres{text(r, "AFWNAAM"), text(r, "AFWSTRAAT"), text(r, "AFWNUMMER"),
                                    text(r, "AFWPOSTCODE"), text(r, "AFWPLAATS")};
    const members::Correspondentieadres a =
        members::correspondentieadres(row.surname, text(r, "STRAAT"), ownNumber,
                                      text(r, "POSTCODE"), text(r, "PLAATS"), deviating);
    if (deviating && !deviating->naam.trimmed().isEmpty()) {
        row.surname = deviating->naam.trimmed();
        row.initials.clear();
        row.prefix.clear();
    }
    const bool deviatingAddress = deviating && !deviating->straat.trimmed().isEmpty();
    row.street = deviatingAddress ? deviating->straat.trimmed() : text(r, "STRAAT").trimmed();
    row.houseNumber = a.nummer.trimmed();
    row.postcode = a.postcode.trimmed();
    row.town = a.plaats.trimmed();
    // The address line is cut to 30 characters.
    row.addressLine = a.straatregel.trimmed().left(30);
    // A KIX code is made only for the member's own address, never for a deviating street.
    row.kix = deviatingAddress
                  ? QString()
                  : members::kixcode(row.postcode, r.value(QStringLiteral("HUISNUMMER")),
                                     text(r, "TOEVOEGING"));
    row.fullName = members::maaknaam(3, row.surname, row.initials, row.title, row.prefix);
    row.iban = sepa::compactCode(text(r, "BGNUMMER"));
    row.bic = sepa::compactCode(text(r, "BICCODES_CODE"));
    row.recordId = r.value(QStringLiteral("RECORD_ID")).toInt();
    row.mandateId = text(r, "MANDATE_ID").trimmed();
    row.signatureDate = r.value(QStringLiteral("DATE_SGN")).toDate();
    row.sequenceType = text(r, "SEQUENCE_TP").trimmed().toUpper();
    row.country = text(r, "LANDCODE_ID").trimmed().toUpper();
    row.lastMandateId = text(r, "MANDATE_ID_LAST").trimmed();
    row.lastCreditorId = text(r, "CREDID_LAST").trimmed();
    row.lastCreditorName = text(r, "CREDNM_LAST").trimmed();
    row.lastIban = sepa::compactCode(text(r, "BGNUMMER_LAST"));
    row.lastBic = sepa::compactCode(text(r, "BIC_LAST"));
    row.pbStatus = text(r, "PB_STATUS");
    // A debtor who moved to another bank with another account: the bank sees a first debit.
    if (!row.lastIban.isEmpty() && !row.lastBic.isEmpty() && row.lastIban != row.iban &&
        row.lastBic != row.bic)
        row.sequenceType = QStringLiteral("F");
    if (!deviatingField.isEmpty())
        row.deviatingReference = r.value(deviatingField).toString().trimmed();
    if (!invoiceField.isEmpty())
        row.invoiceReference = r.value(invoiceField).toString().trimmed();
    return row;
}

// A file complete under a temporary name, renamed into place once the run is registered.
struct PendingFile
{
    QString temporary;
    QString final;
};

// Writes the whole buffer and flushes. On any failure the partial file is removed and a file error
// holds the reason, which is read before close and removal.
Status writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() ||
        !f.flush()) {
        const QString why = f.errorString();
        f.close();
        QFile::remove(path);
        return UserError::text(QStringLiteral("Het bestand %1 kan niet worden geschreven: %2")
                                   .arg(QDir::toNativeSeparators(path), why))
            .as(ErrorKind::File);
    }
    f.close();
    return {};
}

// Removes only the temporary names; finals that exist are left alone.
void removeAll(const QList<PendingFile>& files)
{
    for (const PendingFile& f : files)
        QFile::remove(f.temporary);
}

// Renames every file; on the first that fails the ones already renamed stay where they are.
Status renameAll(const QList<PendingFile>& files, bool toFinal)
{
    for (const PendingFile& f : files) {
        const QString target = toFinal ? f.final : unprocessedName(f.final);
        // QFile::rename does not overwrite an existing file, so any old target is removed first.
        QFile::remove(target);
        if (!QFile::rename(f.temporary, target))
            return UserError::text(
                       QStringLiteral("Het bestand %1 kan niet worden hernoemd naar %2.")
                           .arg(QDir::toNativeSeparators(f.temporary),
                                QDir::toNativeSeparators(target)))
                .as(ErrorKind::File);
    }
    return {};
}

QString partyName(const CollectionRow& row)
{
    return members::maaknaam(1, row.surname, row.initials, QString(), row.prefix);
}

// Registers the payments of a production file, the members' mandate values of this file and
// the counter, in the one transaction of the batch.
Status registerDirectDebit(tpclsysteemvar& settings, Ledger& ledger,
                           const QList<CollectionRow>& rows, const DirectDebitFile& file,
                           const DirectDebitCreditor& creditor, const SddCounter& before,
                           const QDate& date, Progress& progress)
{
    // All ledger changes, member updates and counter writes run inside this batch; every early
    // return happens before commit().
    Database& db = ledger.database();
    LedgerBatch batch(ledger);
    if (!batch.isActive())
        return batch.startStatus();
    // Another workstation that registered a file since this one read the counter handed out
    // the same end-to-end ids: this file must not go to the bank.
    const SddCounter stored{
        settings.readsysinteger(kDiversen, QStringLiteral("SDD-Jaar"), 2000),
        settings.readsysinteger(kDiversen, QStringLiteral("SDD-Volgnummer"), 1000)};
    // The defaults 2000 and 1000 match those used in collectDirectDebit, so a counter that was
    // never stored still compares equal.
    if (stored != before)
        return UserError::text(QStringLiteral("Een andere werkplek heeft intussen een "
                                              "incassobestand gemaakt; maak het bestand opnieuw."))
            .as(ErrorKind::Conflict);
    const QString account = ledger.settings().payments;
    progress.start(QStringLiteral("Bijwerken financi\u00eble administratie"), int(rows.size()),
                   false);
    QHash<qint32, int> lastRowOfMember;
    for (int i = 0; i < rows.size(); ++i) {
        // Rows without an end-to-end id are not in the file and get no payment; value() gives an
        // empty string for an index past the end as well.
        if (file.endToEndIds.value(i).isEmpty())
            continue;
        const CollectionRow& r = rows[i];
        ledger::Payment p;
        p.account = account;
        p.date = date;
        p.code = ledger::code::paidByCollection;
        p.party = partyName(r);
        p.amount = r.amount;
        if (const Status s = ledger.betaalnotaopid(r.invoiceId, p); !s) {
            UserError e = s.error();
            e.detail = QStringLiteral("Lid %1, nota %2: %3")
                           .arg(r.memberNumber, r.invoiceId, messages::resolve(s.error()));
            return e;
        }
        // The last included row of each member is kept, so LEDEN is updated once per member below.
        lastRowOfMember[r.recordId] = i;
        if (i % 200 == 0)
            progress.step(i);
    }
    // The values this file carried, so that the next file knows what changed.
    const QString creditorId = sepa::compactCode(creditor.creditorId);
    const QString creditorName = creditor.name.trimmed();
    for (auto it = lastRowOfMember.cbegin(); it != lastRowOfMember.cend(); ++it) {
        const CollectionRow& r = rows[it.value()];
        // An empty BIC is stored as NULL; the creditor name is cut to 70 characters.
        auto n = db.execute({"update LEDEN set MANDATE_ID_LAST = ?, CREDID_LAST = ?, "
                             "CREDNM_LAST = ?, BGNUMMER_LAST = ?, BIC_LAST = ? where RECORD_ID = ?",
                             {r.mandateId, creditorId, creditorName.left(70), r.iban,
                              r.bic.isEmpty() ? QVariant() : QVariant(r.bic), r.recordId}});
        if (!n)
            return n.error();
    }
    // Stores the counter the written file ended with, so the next file continues from there and
    // other workstations see the change.
    if (const Status s = settings.write(kDiversen, QStringLiteral("SDD-Jaar"),
                                        QString::number(file.counter.year));
        !s)
        return s;
    if (const Status s = settings.write(kDiversen, QStringLiteral("SDD-Volgnummer"),
                                        QString::number(file.counter.number));
        !s)
        return s;
    progress.finish();
    return batch.commit();
}

void addReceiptText(ReportPage& page, ReportDocument& doc, const ReportFont& font, double x,
                    double y, const QString& line)
{
    // The font is registered in the document and its index goes on the item; width and height are
    // measured with that font.
    PageItem t;
    t.kind = PageItem::Kind::Text;
    t.font = qint16(doc.fontIndex(font));
    t.x = x;
    t.y = y;
    t.h = font.lineHeight();
    t.w = font.width(line);
    t.text = line;
    page.items.append(t);
}

void addFrame(ReportPage& page, double x, double y, double w, double h)
{
    PageItem f;
    f.kind = PageItem::Kind::Frame;
    f.x = x;
    f.y = y;
    f.w = w;
    f.h = h;
    f.pen = 0.02;
    page.items.append(f);
}

QString nameLine(const CollectionRow& r)
{
    return members::maaknaam(2, r.surname, r.initials, QString(), r.prefix);
}

} // namespace

// Payment method codes matched against L.BETAALWIJZE: direct debit uses only I, receipts only K,
// and invoices both.
QStringList paymentMethods(Kind kind)
{
    switch (kind) {
    case Kind::DirectDebit:
        return {QStringLiteral("I")};
    case Kind::Receipts:
        return {QStringLiteral("K")};
    case Kind::Invoices:
        return {QStringLiteral("I"), QStringLiteral("K")};
    }
    return {};
}

// Turns a semicolon-separated list of column names into an order for the select. A blank entry or
// a name that is not a column of the select makes the whole setting fall back to NAAM;VOORLETTERS.
// For example, "naam; lidnr" gives "NAAM;LIDNR" when both columns exist.
QString memberOrder(const MemberSelect& select, const QString& setting)
{
    const QString fallback = QStringLiteral("NAAM;VOORLETTERS");
    const QStringList names = setting.split(u';', Qt::SkipEmptyParts);
    if (names.isEmpty())
        return fallback;
    QStringList order;
    for (const QString& n : names) {
        const QString upper = n.trimmed().toUpper();
        if (upper.isEmpty() || !select.hasColumn(upper))
            return fallback;
        order << upper;
    }
    return order.join(u';');
}

// Returns the rows of every selected member with the configured payment method, one per open
// invoice, and their total. The invoice query runs first, then the member select is streamed and
// joined in memory by RECORD_ID. On cancel, the result is empty with cancelled set instead of an
// error.
Result<Gathering> gather(Database& db, const tpclsysteemvar& settings, const GatherRequest& request,
                         Progress& progress)
{
    // An empty member selection falls back to the standard member select.
    MemberSelect select =
        request.members.items().isEmpty() ? members::MaakLedenSelectSQL(db, true) : request.members;
    const QStringList methods = paymentMethods(request.kind);
    QStringList marks;
    QVariantList params;
    for (const QString& m : methods) {
        marks << QStringLiteral("?");
        params << m;
    }
    // One placeholder per payment method code, bound as parameters.
    select.addCondition(
        QStringLiteral("upper(trim(L.\"BETAALWIJZE\")) in (") + marks.join(u',') + u')', params);
    if (request.kind == Kind::DirectDebit)
        select.addCondition(QStringLiteral("trim(coalesce(L.\"BGNUMMER\", '')) <> ''"));
    const QString order =
        memberOrder(select, settings.getsysvar(QStringLiteral("Index"),
                                               QStringLiteral("laatsteledensortering")));
    // RECORD_ID is added last so that members with equal sort values keep a fixed order.
    if (const Status s = select.setOrder(order + QStringLiteral(";RECORD_ID")); !s)
        return s.error();

    // Only names of the select's own columns reach the rows: the settings name a field.
    QString deviatingField =
        settings.getsysvar(kDiversen, QStringLiteral("AfwijkendKenmerkVeld")).trimmed().toUpper();
    if (!select.hasColumn(deviatingField))
        deviatingField.clear();
    QString invoiceField;
    // An invoice reference field is used only when the Basis/Kenmerk setting is above 1; without a
    // field name, LIDNR is used.
    if (settings.readsysinteger(QStringLiteral("Basis"), QStringLiteral("Kenmerk"), 0) > 1) {
        invoiceField = settings.getsysvar(QStringLiteral("Basis"), QStringLiteral("KenmerkVeld"))
                           .trimmed()
                           .toUpper();
        if (invoiceField.isEmpty())
            invoiceField = QStringLiteral("LIDNR");
        if (!select.hasColumn(invoiceField))
            invoiceField.clear();
    }

    auto invoices = openInvoices(db, request.invoices);
    if (!invoices)
        return invoices.error();

    Gathering g;
    progress.start(QStringLiteral("Gegevens ophalen (") + request.selectionName + u')', 0, true);
    int seen = 0;
    const Status st = db.forEachRow(select.statement(), [&](const QSqlRecord& r) {
        // Progress is updated and cancellation checked every 100 member rows; returning false
        // stops forEachRow.
        if (++seen % 100 == 0) {
            progress.step(seen);
            if (progress.cancelled()) {
                g.cancelled = true;
                return false;
            }
        }
        const auto it = invoices->constFind(r.value(QStringLiteral("RECORD_ID")).toString());
        // Members without open invoices produce no rows.
        if (it == invoices->cend())
            return true;
        const CollectionRow member = memberPart(r, deviatingField, invoiceField);
        for (const OpenInvoice& i : *it) {
            CollectionRow row = member;
            row.amount = i.open;
            row.invoiceId = i.id;
            row.shortText = i.shortText;
            row.longText = i.longText;
            row.vat = i.vat;
            row.paid = i.paid;
            row.reference = i.reference;
            row.printed = i.printed;
            row.uniqueNumber = i.uniqueNumber;
            if (i.paymentNumber > 0)
                row.paymentReference = paymentref::make(i.paymentNumber);
            g.total += row.amount;
            g.rows.append(row);
        }
        return true;
    });
    progress.finish();
    if (!st)
        return st.error();
    // Cancellation is checked once more after the last row, because the loop only checks every 100
    // rows.
    if (progress.cancelled())
        g.cancelled = true;
    if (g.cancelled) {
        g.rows.clear();
        g.total = Money();
    }
    return g;
}

// Reads the creditor from the license fields. Name and address parts are trimmed, while IBAN, BIC
// and creditor id are taken as stored; registerDirectDebit compacts the creditor id itself.
DirectDebitCreditor creditor(TdmSysteem& systeem)
{
    using L = TdmSysteem::Licentie;
    DirectDebitCreditor c;
    c.name = systeem.licentie(L::Naam).trimmed();
    c.town = systeem.licentie(L::Plaats).trimmed();
    c.iban = systeem.licentie(L::RekNrLic);
    c.bic = systeem.licentie(L::BIC1);
    c.creditorId = systeem.licentie(L::CredID);
    c.street = systeem.licentie(L::Straat).trimmed();
    c.houseNumber = systeem.licentie(L::Huisnummer).trimmed();
    c.houseNumberAddition = systeem.licentie(L::Huisnummertoevoeging).trimmed();
    c.postcode = systeem.licentie(L::Postcode).trimmed();
    return c;
}

DirectDebitRow directDebitRow(const CollectionRow& r, const QString& label, const QString& value)
{
    DirectDebitRow d;
    d.memberNumber = r.memberNumber;
    d.surname = r.surname;
    d.initials = r.initials;
    d.prefix = r.prefix;
    d.street = r.street;
    d.houseNumber = r.houseNumber;
    d.postcode = r.postcode;
    d.town = r.town;
    d.country = r.country;
    d.addressLine = r.addressLine;
    d.iban = r.iban;
    d.bic = r.bic;
    d.amount = r.amount;
    d.mandateId = r.mandateId;
    d.signatureDate = r.signatureDate;
    d.sequenceType = r.sequenceType;
    d.remittance = DirectDebitWriter::remittanceText(label, value, r.longText, r.shortText);
    // The long invoice text is used unless it is blank; then the short text is used.
    d.description = r.longText.trimmed().isEmpty() ? r.shortText : r.longText;
    d.lastMandateId = r.lastMandateId;
    d.lastCreditorId = r.lastCreditorId;
    d.lastCreditorName = r.lastCreditorName;
    d.lastIban = r.lastIban;
    d.lastBic = r.lastBic;
    return d;
}

// Inserts -NIET-VERWERKT before the last extension in the same folder, for example "MSG.xml"
// becomes "MSG-NIET-VERWERKT.xml".
QString unprocessedName(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("-NIET-VERWERKT.") +
                               info.suffix());
}

// Writes the three direct debit files and, for a production run, registers the payments before the
// files get their final names. A file with no transactions returns at once, without files or
// registration. When registration fails, the files are renamed to the -NIET-VERWERKT names and the
// error says so.
Result<DirectDebitOutcome> collectDirectDebit(tpclsysteemvar& settings,
                                              const DirectDebitCreditor& creditor, Ledger& ledger,
                                              const QList<CollectionRow>& rows,
                                              const DirectDebitRequest& request, Progress& progress)
{
    const QString folder = request.folder.trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return UserError::text(QStringLiteral("Opgegeven directory bestaat niet."))
            .as(ErrorKind::File);
    // A production run needs the payments ledger account, because registerDirectDebit books every
    // payment on it.
    if (request.production && ledger.settings().payments.trimmed().isEmpty())
        return UserError(QStringLiteral("RekNrFout"), QStringLiteral("Betalingen"));
    // Free space is estimated at 1050 bytes per row.
    if (const Status room = folderchecks::hasFreeSpace(folder, qint64(rows.size()) * 1050); !room)
        return room.error();

    DirectDebitOptions o;
    o.creditor = creditor;
    o.description = request.description;
    o.collectionDate = request.collectionDate;
    o.now = request.now.isValid() ? request.now : Clock::now();
    // Milliseconds are dropped, so the time the writer uses is counted in whole seconds.
    o.now = o.now.addMSecs(-o.now.time().msec());
    o.counter.year = settings.readsysinteger(kDiversen, QStringLiteral("SDD-Jaar"), 2000);
    o.counter.number = settings.readsysinteger(kDiversen, QStringLiteral("SDD-Volgnummer"), 1000);
    o.folder = QDir::toNativeSeparators(QDir(folder).absolutePath()) + QDir::separator();

    const QString field = settings.getsysvar(kDiversen, QStringLiteral("AfwijkendKenmerkVeld"));
    // Without a deviating field each row is labelled with the member number; otherwise the
    // configured label goes with the deviating reference that gather read.
    const QString label =
        field.trimmed().isEmpty()
            ? QStringLiteral("Lidnr: ")
            : settings.getsysvar(kDiversen, QStringLiteral("AfwijkendKenmerkOms")) +
                  QStringLiteral(": ");
    QList<DirectDebitRow> input;
    input.reserve(rows.size());
    for (const CollectionRow& r : rows)
        input.append(directDebitRow(
            r, label, field.trimmed().isEmpty() ? r.memberNumber : r.deviatingReference));

    progress.start(QStringLiteral("Aanmaken SEPA Direct Debit Incasso bestand"), 0, false);
    auto file = DirectDebitWriter::write(o, input);
    if (!file)
        return file.error();
    DirectDebitOutcome out;
    out.production = request.production;
    out.file = std::move(*file);
    if (out.file.count == 0)
        return out;

    const QDir dir(folder);
    out.xmlPath = dir.absoluteFilePath(out.file.messageId + QStringLiteral(".xml"));
    out.sheetPath = dir.absoluteFilePath(out.file.messageId + QStringLiteral(".xls"));
    out.summaryPath = dir.absoluteFilePath(out.file.messageId + QStringLiteral(".txt"));
    // The temporaries sit next to the finals with a leading dot and a .tmp suffix, so the renames
    // stay within one folder.
    const QList<PendingFile> files = {
        {dir.absoluteFilePath(u'.' + out.file.messageId + QStringLiteral(".xml.tmp")), out.xmlPath},
        {dir.absoluteFilePath(u'.' + out.file.messageId + QStringLiteral(".xls.tmp")),
         out.sheetPath},
        {dir.absoluteFilePath(u'.' + out.file.messageId + QStringLiteral(".txt.tmp")),
         out.summaryPath}};
    // An existing final name stops the run before anything is written; the names are built from
    // the message id.
    for (const PendingFile& f : files)
        if (QFileInfo::exists(f.final))
            return UserError::text(QStringLiteral("Het bestand %1 bestaat al; wacht een seconde "
                                                  "en probeer het opnieuw.")
                                       .arg(QDir::toNativeSeparators(f.final)))
                .as(ErrorKind::File);

    // The three files are written in order and writing stops at the first failure; all temporaries
    // are then removed.
    Status written = writeBytes(files[0].temporary, out.file.xml);
    if (written) {
        XlsWriter book;
        out.file.fillSheet(book);
        written = book.save(files[1].temporary);
    }
    if (written)
        written = writeBytes(files[2].temporary, out.file.summary.toUtf8());
    if (!written) {
        removeAll(files);
        return written.error();
    }
    // Called once all three files are complete, before any registration.
    if (request.filesComplete)
        request.filesComplete();

    if (request.production) {
        // Without a booking date, today is used.
        const QDate date = request.bookingDate.isValid() ? request.bookingDate : Clock::today();
        const Status registered = registerDirectDebit(settings, ledger, rows, out.file, o.creditor,
                                                      o.counter, date, progress);
        if (!registered) {
            (void)renameAll(files, false); // the error below already says nothing was registered
            UserError e = registered.error();
            const QString why =
                e.detail.isEmpty() ? messages::resolve(registered.error()) : e.detail;
            return UserError::text(
                       QStringLiteral("Het registreren van de betalingen is mislukt; er is niets "
                                      "geregistreerd. De bestanden zijn hernoemd naar %1 en mogen "
                                      "niet naar de bank.|%2")
                           .arg(QDir::toNativeSeparators(unprocessedName(out.xmlPath)), why))
                .as(e.kind);
        }
    }
    // For a production run, registration is already committed when this rename runs.
    if (const Status s = renameAll(files, true); !s)
        return s.error();
    return out;
}

// Four identical rows for a test print, filled with placeholder characters at the widest lengths
// the layouts show. The 14-character invoice id is the value invoicesDocument checks for, so no
// invoice lines are looked up for it.
QList<CollectionRow> testPageRows()
{
    CollectionRow r;
    r.memberNumber = QStringLiteral("99999999");
    r.surname = QString(18, u'x');
    r.initials = QString(7, u'x');
    r.prefix = QString(5, u'x');
    r.addressLine = QString(30, u'x');
    r.street = QString(30, u'x');
    r.houseNumber = QString(5, u'9') + u'-' + QString(5, u'x');
    r.postcode = QStringLiteral("9999 XX");
    r.town = QString(22, u'x');
    r.amount = Money::fromCents(999);
    r.iban = QStringLiteral("NL99RABO0123456789");
    r.freeText = QStringLiteral("Proefpagina");
    r.pbStatus = QStringLiteral(" ");
    r.shortText = QString(13, u'x');
    r.invoiceId = QString(14, u'x');
    r.reference = QString(13, u'x');
    r.longText = QString(32, u'x');
    r.fullName = nameLine(r);
    return {r, r, r, r};
}

// Lays out three framed receipts per page. Each is 8.5 high with 0.5 between them, so receipts
// start at 1.5, 10.5 and 19.5. The place, date and signature line always sits 1.0 above the bottom
// of the frame, whatever text comes before it.
ReportDocument receiptsDocument(const QList<CollectionRow>& rows, const QString& reason,
                                const QString& association, const QString& town, const QDate& date)
{
    ReportDocument doc;
    doc.title = QStringLiteral("KWITANTIES");
    const ReportFont head{reportfonts::arial(), 14, true};
    const ReportFont body{reportfonts::arial(), 10};
    const ReportFont bold{reportfonts::arial(), 10, true};
    const double left = 2.0;
    const double width = 17.0;
    const double height = 8.5;
    for (int i = 0; i < rows.size(); ++i) {
        if (i % 3 == 0)
            doc.pages.append(ReportPage{});
        ReportPage& page = doc.pages.last();
        const CollectionRow& r = rows[i];
        const double top = 1.5 + (i % 3) * (height + 0.5);
        addFrame(page, left, top, width, height);
        double y = top + 1.0;
        auto line = [&](const ReportFont& f, const QString& t) {
            addReceiptText(page, doc, f, left + 0.5, y, t);
            y += f.lineHeight() * 1.25;
        };
        line(head, QStringLiteral("KWITANTIE"));
        // The free text goes at a fixed spot on the right of the first line and does not move y.
        if (!r.freeText.isEmpty())
            addReceiptText(page, doc, bold, left + 10.0, top + 1.0, r.freeText);
        line(bold, association);
        y += 0.2;
        line(body,
             QStringLiteral("Ontvangen van:  ") + nameLine(r) +
                 (r.memberNumber.isEmpty() ? QString()
                                           : QStringLiteral("  (lidnr ") + r.memberNumber + u')'));
        line(body, QStringLiteral("                ") + r.addressLine);
        line(body, QStringLiteral("                ") + (r.postcode + u' ' + r.town).trimmed());
        y += 0.2;
        line(bold, QStringLiteral("Het bedrag van:  \u20ac ") + r.amount.toString());
        line(body, QStringLiteral("Wegens:  ") + reason);
        line(body, QStringLiteral("Nota:  ") + r.shortText.trimmed() + QStringLiteral("  ") +
                       (r.longText.trimmed().isEmpty() ? QString() : r.longText.trimmed()));
        if (!r.paymentReference.isEmpty())
            line(body, QStringLiteral("Betalingskenmerk:  ") + r.paymentReference);
        y = top + height - 1.0;
        line(body, (town.trimmed().isEmpty() ? QString() : town.trimmed() + QStringLiteral(", ")) +
                       formats::date(date) + QStringLiteral("          Handtekening:"));
    }
    return doc;
}

// Builds one page per row: a header, the address, at most 40 lines of the invoice text, a framed
// table of invoice lines and the amount due. A failing invoice line query stops the whole
// document.
Result<ReportDocument> invoicesDocument(Database& db, const QList<CollectionRow>& rows,
                                        const QStringList& text, const QString& association,
                                        const QDate& date)
{
    ReportDocument doc;
    doc.title = QStringLiteral("NOTAFACTUREN");
    const ReportFont head{reportfonts::arial(), 14, true};
    const ReportFont body{reportfonts::courier(), 10};
    const ReportFont bold{reportfonts::courier(), 10, true};
    const double left = 2.0;
    for (const CollectionRow& r : rows) {
        ReportPage page;
        double y = 2.0;
        auto line = [&](const ReportFont& f, const QString& t) {
            addReceiptText(page, doc, f, left, y, t);
            y += f.lineHeight() * 1.2;
        };
        line(head, association);
        y += 0.3;
        line(bold, QStringLiteral("NOTA"));
        if (!r.freeText.isEmpty())
            addReceiptText(page, doc, bold, left + 10.0, 2.0, r.freeText);
        y += 0.3;
        line(body, r.fullName.isEmpty() ? nameLine(r) : r.fullName);
        line(body, r.addressLine);
        line(body, (r.postcode + u' ' + r.town).trimmed());
        y += 0.5;
        line(body, QStringLiteral("Datum:      ") + formats::date(date));
        line(body, QStringLiteral("Lidnummer:  ") + r.memberNumber);
        line(body, QStringLiteral("Nota:       ") + r.invoiceId);
        if (!r.invoiceReference.isEmpty())
            line(body, QStringLiteral("Kenmerk:    ") + r.invoiceReference);
        y += 0.5;
        for (const QString& t : text.mid(0, 40))
            line(body, t);
        line(body, QString(30, u'-'));
        // The frame starts about one line above the dashed separator just printed, so the
        // separator falls inside it.
        const double boxTop = y - body.lineHeight();
        QList<QPair<QString, Money>> lines;
        // The test page invoice id is skipped, so the test print needs no database rows.
        if (!r.invoiceId.isEmpty() && r.invoiceId != QString(14, u'x')) {
            auto regs = db.select({"select REGOMSCHR, BEDRAG from V_NOTAREG where NOTA_RECID = ? "
                                   "order by NOTAREG_ID",
                                   {r.invoiceId}});
            if (!regs)
                return regs.error();
            for (const QSqlRecord& reg : *regs)
                lines.append({reg.value(0).toString(), money(reg.value(1))});
        }
        // An invoice without stored lines shows one line with its long text, or else its short
        // text, and the open amount.
        if (lines.isEmpty())
            lines.append({r.longText.trimmed().isEmpty() ? r.shortText : r.longText, r.amount});
        for (const auto& l : lines)
            line(body, l.first.leftJustified(40, u' ', true) + u' ' +
                           l.second.toString().rightJustified(12));
        line(body, QString(53, u'-'));
        if (!r.paid.isZero())
            line(body, QStringLiteral("Reeds betaald").leftJustified(41) +
                           r.paid.toString().rightJustified(12));
        line(bold, QStringLiteral("Te betalen").leftJustified(41) +
                       r.amount.toString().rightJustified(12));
        addFrame(page, left - 0.2, boxTop, 17.4, y - boxTop);
        y += 0.5;
        if (!r.paymentReference.isEmpty())
            line(body, QStringLiteral("Betalingskenmerk: ") + r.paymentReference);
        doc.pages.append(page);
    }
    return doc;
}

// Counts a print on each invoice and books it in one ledger batch; the first failure returns
// before commit().
Status registerReceipts(Ledger& ledger, const QList<CollectionRow>& rows, const QDate& date,
                        Progress& progress)
{
    Database& db = ledger.database();
    LedgerBatch batch(ledger);
    if (!batch.isActive())
        return batch.startStatus();
    progress.start(QStringLiteral("Bijwerken financi\u00eble administratie"), int(rows.size()),
                   false);
    for (int i = 0; i < rows.size(); ++i) {
        const CollectionRow& r = rows[i];
        // The print counter goes up by one and stops at 9: 0 becomes 1, 7 becomes 8, and 8 or more
        // becomes 9.
        auto n = db.execute({"update NOTA set UITDRAAI = iif(coalesce(UITDRAAI, 0) >= 8, 9, "
                             "coalesce(UITDRAAI, 0) + 1) where NOTA_RECID = ?",
                             {r.invoiceId}});
        if (!n)
            return n.error();
        // No updated row means the invoice was removed after gathering; the run stops with
        // NotFound.
        if (*n == 0)
            return UserError::text(QStringLiteral("De nota %1 van lid %2 bestaat niet meer.")
                                       .arg(r.invoiceId, r.memberNumber))
                .as(ErrorKind::NotFound);
        if (const Status s = ledger.boeknotaopid(r.invoiceId, partyName(r), true, date); !s)
            return s;
        if (i % 100 == 0)
            progress.step(i);
    }
    progress.finish();
    return batch.commit();
}

// One record per row under fixed column names; the amount is stored as a Money inside the
// QVariant.
TableRecords processingRecords(const QList<CollectionRow>& rows)
{
    TableRecords t({QStringLiteral("LIDNR"), QStringLiteral("NAAM"), QStringLiteral("VOORLETTERS"),
                    QStringLiteral("TUSSENVOEGSEL"), QStringLiteral("ADRES"),
                    QStringLiteral("PLAATS"), QStringLiteral("BGNUMMER"),
                    QStringLiteral("MANDATE_ID"), QStringLiteral("OMSCHR"),
                    QStringLiteral("NOTARECID"), QStringLiteral("BEDRAG")});
    for (const CollectionRow& r : rows)
        t.append({r.memberNumber, r.surname, r.initials, r.prefix, r.addressLine, r.town, r.iban,
                  r.mandateId, r.shortText, r.invoiceId, QVariant::fromValue(r.amount)});
    return t;
}

Result<ReportDocument> processingList(Database& db, Kind kind, const QList<CollectionRow>& rows,
                                      Progress& progress)
{
    PrintJob job;
    // Any kind other than direct debit, invoices included, gets the receipts title.
    job.ctitel = kind == Kind::DirectDebit ? QStringLiteral("VERWERKINGSLIJST SDD")
                                           : QStringLiteral("VERWERKINGSLIJST KWITANTIES");
    job.lvakjes = true;
    job.llandscape = true;
    job.nprintmode = PrintJob::Output::Pdf;
    // The newline of the count and total text is replaced by '|'.
    job.slteksten << countAndTotal(rows).replace(u'\n', u'|');
    TableRecords records = processingRecords(rows);
    return reports::renderList(db, job, records, progress);
}

QString countAndTotal(const QList<CollectionRow>& rows)
{
    Money total;
    for (const CollectionRow& r : rows)
        total += r.amount;
    return QStringLiteral("Aantal posten: %1\nTotaalbedrag: %2")
        .arg(rows.size())
        .arg(total.toString());
}

QString invoiceTextPath(const QString& dataRoot)
{
    return QDir(dataRoot).filePath(QStringLiteral("Factuur.txt"));
}

// A file that is missing, cannot be opened or has only empty lines gives one line holding a space.
// Carriage returns and trailing empty lines are removed and at most 40 lines are kept.
QStringList readInvoiceText(const QString& dataRoot)
{
    QFile f(invoiceTextPath(dataRoot));
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral(" ")};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return {QStringLiteral(" ")};
    return lines.mid(0, 40);
}

// Writes at most 40 lines, each ended with CRLF, as UTF-8. readInvoiceText strips the CRs again,
// so the text survives a round trip.
Status writeInvoiceText(const QString& dataRoot, const QStringList& lines)
{
    QDir().mkpath(dataRoot);
    return writeBytes(
        invoiceTextPath(dataRoot),
        (lines.mid(0, 40).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

// The IncClieop path setting wins; without it the TransIt folder under the data root is used.
QString directDebitFolder(TdmSysteem& systeem, const QString& dataRoot)
{
    const QString folder = systeem.systeemvar()
                               .getsysvar(QStringLiteral("Paden"), QStringLiteral("IncClieop"))
                               .trimmed();
    if (!folder.isEmpty())
        return folder;
    return QDir(dataRoot).filePath(QStringLiteral("TransIt"));
}

} // namespace collection
