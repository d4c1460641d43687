/*
 * Creates contribution invoices for a member selection, and also counts and deletes selected
 * invoices, checks co-residents against their head of household, and reads and writes the
 * per-period invoice texts. A run lists contributions in address order and resolves a payer per
 * listed member: the member itself, or in household mode the first matching head at the same
 * address. It holds members until the address changes or ten are held, then writes one invoice per
 * payer. Invoices are written in a transaction committed every `invoicesPerCommit` invoices, and
 * their counts, total and list rows move into the outcome only when that commit succeeds.
 */
#include "invoicing/InvoiceRun.h"

#include "bookkeeping/InvoiceQueries.h"
#include "bookkeeping/InvoiceWriter.h"
#include "bookkeeping/Ledger.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/FolderChecks.h"
#include "core/Formats.h"
#include "core/Messages.h"
#include "core/tpclsysteemvar.h"
#include "invoicing/ContributionListing.h"
#include "members/MemberRules.h"
#include "reports/ListRun.h"
#include "reports/PrintJob.h"
#include "reports/ReportRecords.h"

#include <QHash>
#include <optional>

namespace invoicerun {

namespace {

// A household invoice holds at most this many lines; more members at one address get a
// second invoice.
constexpr int kMaxLines = 10;

// Trims and uppercases the postcode but only trims the number, so " 1234ab" and "12 " give
// "1234AB|12", while "12a" and "12A" stay different addresses.
QString addressKey(const QString& postcode, const QString& number)
{
    return postcode.trimmed().toUpper() + u'|' + number.trimmed();
}

// A head of household, with the trimmed account number used to pick it as a payer.
struct Head
{
    qint32 id = 0;
    QString iban;
};

// The heads of households of the active members by address, each address's in RECORD_ID order.
Result<QHash<QString, QList<Head>>> headsByAddress(Database& db)
{
    // Only non-historical members flagged as head are read. Several heads may share a key; they
    // stay in RECORD_ID order, so the lowest id is tried first.
    QHash<QString, QList<Head>> out;
    const Status s = db.forEachRow(
        {"select RECORD_ID, POSTCODE, NUMMER, BGNUMMER from LEDEN where HISTORIE = 0 and "
         "HOOFDBEW <> 0 order by RECORD_ID"},
        [&out](const QSqlRecord& r) {
            out[addressKey(r.value(1).toString(), r.value(2).toString())].append(
                {r.value(0).toInt(), r.value(3).toString().trimmed()});
            return true;
        });
    if (!s)
        return s.error();
    return out;
}

// A listed member held for invoicing, with the record id of whoever pays it. The pointer points
// into m_listing.lines, which must not change while candidates are held.
struct Candidate
{
    const contribution::ListedMember* member = nullptr;
    qint32 payer = 0;
};

// Holds the state of one invoicing run. run() fills the fields without clearing them first, so
// each run uses a fresh Runner, as the free run() does.
class Runner
{
public:
    Runner(Ledger& ledger, tpclsysteemvar& settings, const Options& options, Progress& progress)
        : m_ledger(ledger), m_db(ledger.database()), m_settings(settings), m_options(options),
          m_progress(progress), m_writer(ledger, 100), m_references(m_db)
    {
    }

    Result<Outcome> run();

private:
    Status flush();
    Status commit();
    Status invoiceFor(qint32 payer, const QList<const Candidate*>& candidates);
    QString nameOf(qint32 id);

    Ledger& m_ledger;
    Database& m_db;
    tpclsysteemvar& m_settings;
    const Options& m_options;
    Progress& m_progress;
    InvoiceWriter m_writer;
    invoices::LineReference m_references;
    contribution::Listing m_listing;
    QHash<QString, QList<Head>> m_heads;
    // Listed members by record id. The pointers point into m_listing.lines and are filled after
    // the listing is moved in, before any lookup.
    QHash<qint32, const contribution::ListedMember*> m_byId;
    // Names looked up in LEDEN for payers outside the listing. An empty result is cached too, so a
    // missing member is queried only once.
    QHash<qint32, QString> m_names;
    QHash<QString, PeriodText> m_periodTexts; // by period letter
    QString m_account;
    QString m_feeAccount;
    QList<Candidate> m_held;
    // The open transaction, created by the first invoice after each commit.
    std::optional<Transaction> m_tx;
    // Invoices written in the open transaction, counted against invoicesPerCommit.
    int m_pendingInvoices = 0;
    Outcome m_outcome;
    Outcome m_pending; // made in the open transaction, not yet committed
};

// Tries the listed member's name first, then the cache, then one query. A failed or empty query
// yields an empty name.
QString Runner::nameOf(qint32 id)
{
    if (auto it = m_byId.constFind(id); it != m_byId.constEnd())
        return (*it)->name;
    if (auto it = m_names.constFind(id); it != m_names.constEnd())
        return *it;
    QString name;
    auto row = m_db.selectFirst(
        {"select NAAM, VOORLETTERS, TUSSENVOEGSEL from LEDEN where RECORD_ID = ?", {id}});
    if (row && row->has_value())
        name = members::maaknaam(1, (*row)->value(0).toString(), (*row)->value(1).toString(),
                                 QString(), (*row)->value(2).toString());
    m_names.insert(id, name);
    return name;
}

// Succeeds without doing anything when no transaction is open. The transaction is dropped whether
// or not the commit worked.
Status Runner::commit()
{
    if (!m_tx)
        return {};
    const Status s = m_tx->commit();
    m_tx.reset();
    if (!s) {
        // Nothing of the batch landed: its invoices count as not made.
        m_pending = Outcome();
        m_pendingInvoices = 0;
        return s;
    }
    // Only at this point do the pending counts, total and list rows count as made.
    m_outcome.invoices += m_pending.invoices;
    m_outcome.lines += m_pending.lines;
    m_outcome.total += m_pending.total;
    m_outcome.list += m_pending.list;
    m_pending = Outcome();
    m_pendingInvoices = 0;
    return {};
}

// Sums base and fee over the payer's candidates into one invoice with one line per member. With a
// fixed amount the options' texts are used. Otherwise the texts of the last candidate's period
// letter replace them when not blank.
Status Runner::invoiceFor(qint32 payer, const QList<const Candidate*>& candidates)
{
    Money base;
    Money fee;
    for (const Candidate* c : candidates) {
        base += c->member->line.base;
        fee += c->member->line.fee;
    }
    const contribution::ListedMember& last = *candidates.last()->member;
    // A zero or negative total writes nothing and counts once in nothingDue, however many members
    // were held for this payer.
    if (base <= Money()) {
        ++m_outcome.nothingDue;
        return {};
    }
    invoices::NewInvoice n;
    n.memberId = QString::number(payer);
    n.shortText = m_options.shortText;
    n.longText = m_options.longText;
    if (!m_options.fixedAmount) {
        const QString letter = last.period.trimmed().toUpper();
        // value() gives an empty PeriodText for an unknown letter, so the options' texts stay in
        // that case.
        const PeriodText t = m_periodTexts.value(letter);
        if (!t.shortText.trimmed().isEmpty())
            n.shortText = t.shortText;
        if (!t.longText.trimmed().isEmpty())
            n.longText = t.longText;
    }
    n.date = m_options.date;
    n.base = base;
    n.baseAccount = m_account;
    n.fee = fee;
    n.feeAccount = m_feeAccount;
    // Lines carry the reference field only in household mode.
    const QString refField = m_options.household ? m_options.refField.trimmed() : QString();
    for (const Candidate* c : candidates)
        n.lines.append({QString::number(c->member->recordId),
                        c->member->line.base + c->member->line.fee, c->member->line.text,
                        refField});

    // The transaction is opened lazily. If it cannot start, the start status is returned and no
    // transaction is kept.
    if (!m_tx) {
        m_tx.emplace(m_db);
        if (!m_tx->isActive()) {
            const Status s = m_tx->startStatus();
            m_tx.reset();
            return s;
        }
    }
    auto made = m_writer.nieuwenota(n);
    if (!made) {
        // MaxKenmerk stops the whole run. Any other refusal is recorded against the payer, naming
        // each member by member number (or by name when there is none), and the run goes on.
        if (made.error().messageId == u"MaxKenmerk")
            return made.error();
        QStringList who;
        for (const Candidate* c : candidates)
            who << (c->member->lidnr.isEmpty() ? c->member->name : c->member->lidnr);
        const contribution::ListedMember* payerRow = m_byId.value(payer);
        m_outcome.failed.append({n.memberId, payerRow ? payerRow->lidnr : QString(), nameOf(payer),
                                 messages::resolve(made.error()) +
                                     QStringLiteral(" (leden: %1)").arg(who.join(u", "))});
        return {};
    }
    ++m_pending.invoices;
    m_pending.lines += static_cast<int>(n.lines.size());
    // The total adds the written invoice's own amount, not base plus fee.
    m_pending.total += made->amount;
    const QString payerName = nameOf(payer);
    const QString longText = n.longText.trimmed().isEmpty() ? n.shortText : n.longText;
    // Without a processing list the loop ends at once. Otherwise each invoice line gives one list
    // row, with its reference looked up per member.
    for (const invoices::NewLine& line : std::as_const(n.lines)) {
        if (!m_options.processingList)
            break;
        m_pending.list.append(
            {payerName, longText, invoices::lineText(line.text),
             refField.isEmpty() ? QString() : m_references.of(refField, line.memberId),
             line.amount});
    }
    // std::max makes a setting of 0 or less commit after every invoice. A setting of 25 commits
    // after the 25th, 50th and so on.
    if (++m_pendingInvoices >= std::max(1, m_options.invoicesPerCommit))
        return commit();
    return {};
}

// Writes the held candidates as one invoice per payer, with payers in the order they first appear.
// The first failing payer ends the flush, and the held members are dropped in every case.
Status Runner::flush()
{
    // The paying members in the order in which they first occur.
    QList<qint32> payers;
    for (const Candidate& c : std::as_const(m_held))
        if (!payers.contains(c.payer))
            payers.append(c.payer);
    for (const qint32 payer : payers) {
        QList<const Candidate*> mine;
        for (const Candidate& c : std::as_const(m_held))
            if (c.payer == payer)
                mine.append(&c);
        if (const Status s = invoiceFor(payer, mine); !s) {
            m_held.clear();
            return s;
        }
    }
    m_held.clear();
    return {};
}

Result<Outcome> Runner::run()
{
    // A fixed amount must be positive, and a period run needs at least one period letter.
    if (m_options.fixedAmount && m_options.amount <= Money())
        return UserError(QStringLiteral("Bedrag<=0"));
    if (!m_options.fixedAmount && m_options.periods.trimmed().isEmpty())
        return UserError::text(QStringLiteral("Kies ten minste één betaalperiode."));
    // An empty account falls back to one of two bookkeeping settings, chosen by fixedAmount.
    m_account = m_options.account.trimmed();
    if (m_account.isEmpty())
        m_account =
            m_settings
                .readsysstring(QStringLiteral("Boekhouding"),
                               m_options.fixedAmount ? QStringLiteral("OverigeInkomstenRekNr")
                                                     : QStringLiteral("ContributieRekNr"))
                .trimmed();
    m_feeAccount = m_settings
                       .readsysstring(QStringLiteral("Boekhouding"),
                                      QStringLiteral("InschrijfReknr"), QStringLiteral("8010"))
                       .trimmed();

    contribution::ListingRequest request;
    request.selection = m_options.selection;
    request.runLetters = m_options.fixedAmount ? QString() : m_options.periods.trimmed().toUpper();
    request.parameters = m_options.parameters;
    // Address order keeps members of one address next to each other, and the grouping in the loop
    // below relies on that.
    request.addressOrder = true;
    if (m_options.fixedAmount)
        request.fixed = contribution::fixedAmount(m_options.amount, m_options.detailText);
    auto listing = contribution::listContributions(m_db, m_settings, request, m_progress);
    if (!listing)
        return listing.error();
    m_listing = std::move(*listing);
    m_outcome.outsideRun = m_listing.outsideRun;
    m_outcome.nothingDue = m_listing.nothingDue;
    for (const contribution::ListedMember& m : std::as_const(m_listing.noPeriod))
        m_outcome.noPeriod.append(
            {QString::number(m.recordId), m.lidnr, m.name, QStringLiteral("geen betaalperiode")});
    // Period texts are read once per period and keyed the way invoiceFor looks them up: trimmed
    // and uppercased.
    for (int p = 1; p <= PaymentPeriods::count; ++p) {
        const PaymentPeriods::Period& period = m_listing.periods.period(p);
        m_periodTexts.insert(period.letter.trimmed().toUpper(),
                             periodText(m_settings, period.name));
    }
    if (m_options.household) {
        auto heads = headsByAddress(m_db);
        if (!heads)
            return heads.error();
        m_heads = std::move(*heads);
    }
    // Filled only after m_listing holds its final list, so the pointers stay valid.
    for (const contribution::ListedMember& m : std::as_const(m_listing.lines))
        m_byId.insert(m.recordId, &m);

    const auto& lines = m_listing.lines;
    const QString caption = QStringLiteral("Nota's aanmaken (%1)").arg(m_options.selectionName);
    m_progress.start(caption, static_cast<int>(lines.size()), true);
    Status failure;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const contribution::ListedMember& m = lines[i];
        qint32 payer = m.recordId;
        if (m_options.household) {
            // The first head at the address whose account equals the member's becomes the payer. A
            // member without an account goes to the first head. With no matching head, the member
            // pays for itself.
            for (const Head& h : m_heads.value(addressKey(m.postcode, m.number))) {
                if (m.iban.isEmpty() || h.iban == m.iban) {
                    payer = h.id;
                    break;
                }
            }
        }
        m_held.append({&m, payer});
        const bool lastOne = i + 1 == lines.size();
        // In household mode members stay held while the next line has the same address key. The
        // last line always flushes.
        const bool sameAddress = !lastOne && m_options.household &&
                                 addressKey(lines[i + 1].postcode, lines[i + 1].number) ==
                                     addressKey(m.postcode, m.number);
        // The ten-line cap splits a large household. For example, twelve co-residents with one
        // payer give invoices of 10 and 2 lines.
        if (!sameAddress || m_held.size() >= kMaxLines) {
            // A failing flush stops the loop, leaving its status in failure.
            if (failure = flush(); !failure)
                break;
            // Progress only moves after a flush at a multiple of 50 or at the last line, so in
            // household mode some steps are skipped.
            if (i % 50 == 0 || lastOne)
                m_progress.step(static_cast<int>(i + 1), m.name);
            if (m_progress.cancelled()) {
                // A cancel at the last line does not count as a cancellation, because every group
                // was already flushed.
                m_outcome.cancelled = !lastOne;
                break;
            }
        }
    }
    // Status is true on success. After a clean run, a failing final commit becomes the run's
    // failure.
    if (failure) {
        failure = commit();
    } else {
        // What was made before the failure stays (a run stopped by MaxKenmerk keeps its
        // invoices); the failure is told with the counts.
        const Status kept = commit();
        Q_UNUSED(kept);
    }
    m_progress.finish();
    // The error keeps the failure's message id, parameter and kind, and adds the number of
    // committed invoices.
    if (!failure)
        return UserError(failure.error().messageId, failure.error().param,
                         QStringLiteral("%1 nota's zijn gemaakt voordat de run stopte.")
                             .arg(m_outcome.invoices))
            .as(failure.error().kind);
    return m_outcome;
}

} // namespace

Result<Outcome> run(Ledger& ledger, tpclsysteemvar& settings, const Options& options,
                    Progress& progress)
{
    Runner runner(ledger, settings, options, progress);
    return runner.run();
}

// Counts the selected members and asks for members × 300 bytes of free space in the database's
// folder. When no folder is found, nothing is checked.
Status checkFreeSpace(Database& db, const MemberSelect& selection)
{
    const QString folder = folderchecks::databaseFolder(db.location());
    if (folder.isEmpty())
        return {};
    MemberSelect counted = selection;
    (void)counted.setOrder(QList<MemberSelect::Order>{}); // an empty order is always accepted
    SqlStatement count = counted.statement();
    // The selection becomes a subquery: "select count(*) from (select ...)".
    count.text = QStringLiteral("select count(*) from (") + count.text + u')';
    auto members = db.selectValue(count);
    if (!members)
        return members.error();
    return folderchecks::hasFreeSpace(folder, members->toLongLong() * 300);
}

// Does nothing on a database that already has invoices. Otherwise it invoices all members as
// households, with all period letters and no processing list, for the bookkeeping year, or the
// current year when that setting is unreadable or before 1900.
Result<Outcome> demoRun(Ledger& ledger, tpclsysteemvar& settings)
{
    Database& db = ledger.database();
    auto existing = db.selectValue({"select count(*) from NOTA"});
    if (!existing)
        return existing.error();
    if (existing->toInt() > 0)
        return Outcome();
    bool ok = false;
    int year = settings.getsysvar(QStringLiteral("Basis"), QStringLiteral("Boekjaar")).toInt(&ok);
    if (!ok || year < 1900)
        year = Clock::today().year();
    Options o;
    o.selection = members::MaakLedenSelectSQL(db, true);
    o.selectionName = QStringLiteral("Alle leden");
    o.periods = PaymentPeriods::load(settings).letterString();
    // For year Y, ages are taken on 1 January of Y, fees on 31 December of Y-1, and invoices are
    // dated 1 February of Y.
    o.parameters.ageDate = QDate(year, 1, 1);
    o.parameters.feeDate = QDate(year - 1, 12, 31);
    o.date = QDate(year, 2, 1);
    o.shortText = QStringLiteral("Contributie");
    o.longText = QStringLiteral("Contributie %1").arg(year);
    o.household = true;
    o.processingList = false;
    return run(ledger, settings, o);
}

QString summary(const Outcome& outcome)
{
    // The two lines are separated by a lone CR.
    return QStringLiteral("Aantal nota's: %1\rTotaalbedrag: %2")
        .arg(outcome.invoices)
        .arg(outcome.total.toString());
}

QString listHeader(const Outcome& outcome)
{
    // The detail count is the number of list rows, so it is 0 when no processing list was kept.
    return QStringLiteral("Aantal nota's:%1|Aantal detailregels:%2|Totaalbedrag: %3")
        .arg(outcome.invoices)
        .arg(outcome.list.size())
        .arg(outcome.total.toString());
}

// Renders the outcome's list rows as a landscape list ordered by name, with the counts of
// listHeader above it.
Result<ReportDocument> processingList(Database& db, const Outcome& outcome, Progress& progress)
{
    TableRecords records(QStringList{QStringLiteral("Naam"), QStringLiteral("OmschrLang"),
                                     QStringLiteral("RegOmschr"), QStringLiteral("Referentie"),
                                     QStringLiteral("Bedrag")});
    for (const ListRow& r : outcome.list)
        records.append(
            {r.name, r.longText, r.lineText, r.reference, QVariant::fromValue(r.amount)});
    PrintJob job;
    job.ctitel = QStringLiteral("VERWERKINGSLIJST NOTA-AANMAAK");
    job.oreporttable = reports::LayoutSource::SysLijst;
    job.cvolgorde = QStringLiteral("Naam");
    job.llandscape = true;
    job.lvakjes = true;
    job.slteksten = {listHeader(outcome)};
    return reports::renderList(db, job, records, progress);
}

// A blank period name gives empty texts without reading any setting. Names are trimmed so that
// stored and read keys agree.
PeriodText periodText(const tpclsysteemvar& settings, const QString& periodName)
{
    if (periodName.trimmed().isEmpty())
        return {};
    return {settings.getsysvar(QStringLiteral("KorteOmschr"), periodName.trimmed()),
            settings.getsysvar(QStringLiteral("LangeOmschr"), periodName.trimmed())};
}

Status setPeriodText(tpclsysteemvar& settings, const QString& periodName, const PeriodText& text)
{
    if (periodName.trimmed().isEmpty())
        return {};
    // The short text is written first. If that write fails, the long text is not written.
    if (const Status s =
            settings.write(QStringLiteral("KorteOmschr"), periodName.trimmed(), text.shortText);
        !s)
        return s;
    return settings.write(QStringLiteral("LangeOmschr"), periodName.trimmed(), text.longText);
}

namespace {

// Selects the invoices of the selected members. The selection's from clause and conditions feed a
// subquery of record ids cast to varchar, an optional filter on alias N is appended, and rows come
// per member by invoice date and id. Callers read columns 0 to 3 as id, member, amount and open
// amount.
SqlStatement selectedInvoices(const MemberSelect& selected, const selection::Expression& filter)
{
    MemberSelect ids;
    (void)ids.addItem(QStringLiteral("CAST(L.\"RECORD_ID\" AS VARCHAR(15))"),
                      QStringLiteral("RID"));
    ids.setFrom(selected.from());
    for (const SqlCondition& c : selected.conditions())
        ids.addCondition(c);
    const SqlStatement sub = ids.statement();
    SqlStatement st(
        QStringLiteral("select N.NOTA_RECID, N.LID_RECID, N.NOTABEDR, N.OPENSTAAND from "
                       "V_NOTA N where N.LID_RECID in (%1)")
            .arg(sub.text),
        sub.params);
    if (!filter.isEmpty()) {
        const selection::Expression::Sql f = filter.toSql(QStringLiteral("N"));
        st.text += QStringLiteral(" and (%1)").arg(f.text);
        st.params += f.params;
    }
    st.text += QStringLiteral(" order by N.LID_RECID, N.NOTADATUM, N.NOTA_RECID");
    return st;
}

} // namespace

// Sums the amount and open amount of the selected invoices. A null or unreadable amount counts as
// zero.
Result<InvoiceTotals> countInvoices(Database& db, const MemberSelect& selected,
                                    const selection::Expression& invoiceFilter, Progress& progress)
{
    InvoiceTotals t;
    progress.start(QStringLiteral("Tellen en totaliseren"), 0, false);
    const Status s =
        db.forEachRow(selectedInvoices(selected, invoiceFilter), [&t](const QSqlRecord& r) {
            ++t.count;
            t.total += Money::fromVariant(r.value(2)).value_or(Money());
            t.open += Money::fromVariant(r.value(3)).value_or(Money());
            return true;
        });
    progress.finish();
    if (!s)
        return s.error();
    return t;
}

// Deletes the selected invoices one by one. An invoice that no longer exists is skipped uncounted,
// and one the ledger refuses is counted in refused. The first failing delete stops the run and
// reports how many were already deleted.
Result<InvoiceTotals> deleteInvoices(Ledger& ledger, const MemberSelect& selected,
                                     const selection::Expression& invoiceFilter, Progress& progress)
{
    Database& db = ledger.database();
    auto rows = db.select(selectedInvoices(selected, invoiceFilter));
    if (!rows)
        return rows.error();
    InvoiceTotals t;
    QHash<QString, QString> parties;
    progress.start(QStringLiteral("Verwijderen"), static_cast<int>(rows->size()), true);
    // All rows are selected before any delete starts.
    for (const QSqlRecord& r : std::as_const(*rows)) {
        if (progress.cancelled())
            break;
        const QString id = r.value(0).toString();
        const QString memberId = r.value(1).toString().trimmed();
        auto inv = ledger.invoice(id);
        if (!inv)
            return inv.error();
        if (!inv->has_value())
            continue;
        ++t.count;
        if (!ledger::magnotaverwijderen(**inv, ledger.settings().bookkeeping)) {
            ++t.refused;
            continue;
        }
        // The party name is built once per member and passed with each of that member's deletes.
        if (!parties.contains(memberId)) {
            QString name;
            auto row = db.selectFirst({"select NAAM, VOORLETTERS, TITEL, TUSSENVOEGSEL from LEDEN "
                                       "where cast(RECORD_ID as varchar(15)) = ?",
                                       {memberId}});
            if (row && row->has_value())
                name =
                    members::maaknaam(1, (*row)->value(0).toString(), (*row)->value(1).toString(),
                                      (*row)->value(2).toString(), (*row)->value(3).toString());
            parties.insert(memberId, name);
        }
        if (const Status s = ledger.verwijdernota(id, parties.value(memberId), Clock::today()); !s)
            return UserError(s.error().messageId, s.error().param,
                             QStringLiteral("%1 nota's zijn verwijderd voordat dit misging.")
                                 .arg(t.deleted))
                .as(s.error().kind);
        ++t.deleted;
        progress.step(t.count);
    }
    progress.finish();
    return t;
}

QString countText(const InvoiceTotals& totals)
{
    return QStringLiteral("Aantal nota's: %1\rTotaal notabedrag: %2\rTotaal openstaand: %3")
        .arg(totals.count)
        .arg(totals.total.toString(), totals.open.toString());
}

QString deleteText(const InvoiceTotals& totals)
{
    QString text = QStringLiteral("Aantal nota's verwijderd: %1").arg(totals.deleted);
    // The line about refused invoices only appears when there are any.
    if (totals.refused > 0)
        text += QStringLiteral("\rNiet verwijderd (deels betaald): %1").arg(totals.refused);
    return text;
}

// memberName and headName fill the two placeholders, and lines are separated by a lone CR.
QString Mismatch::question() const
{
    return QStringLiteral("De hoofdbewoner van %1\ris %2\rDe betaalperiode en/of betaalwijze zijn "
                          "niet gelijk aan\relkaar. Het systeem gebruikt de gegevens van de "
                          "hoofdbewoner\rGegevens van de medebewoner aanpassen")
        .arg(memberName, headName);
}

// Walks the listing query in address order. The first row at each address becomes the reference
// only when its coResident flag is set. Each later member at that address, with the same account
// or none, is reported when its period or payment method differs from the reference.
Result<QList<Mismatch>> controlRun(Database& db, const MemberSelect& selection, Progress& progress)
{
    contribution::ListingRequest request;
    request.selection = selection;
    request.addressOrder = true;
    QList<Mismatch> out;
    QString address;
    std::optional<contribution::ListedMember> head;
    int visited = 0;
    progress.start(QStringLiteral("Controle-run"), 0, true);
    const Status s =
        db.forEachRow(contribution::listingStatement(request), [&](const QSqlRecord& r) {
            // Progress is stepped every 200 rows, and only at those points can a cancel stop the
            // walk.
            if (++visited % 200 == 0) {
                progress.step(visited);
                if (progress.cancelled())
                    return false;
            }
            contribution::ListedMember m;
            m.recordId = r.value(0).toInt();
            m.surname = r.value(2).toString();
            m.initials = r.value(3).toString();
            m.prefix = r.value(4).toString();
            m.period = r.value(9).toString().trimmed();
            m.postcode = r.value(10).toString();
            m.number = r.value(11).toString();
            m.coResident = r.value(13).toInt() != 0;
            m.iban = r.value(14).toString().trimmed();
            m.paymentMethod = r.value(15).toString().trimmed();
            const QString key = addressKey(m.postcode, m.number);
            // The first member at a new address never yields a mismatch.
            if (key != address) {
                address = key;
                head.reset();
                if (m.coResident)
                    head = m;
                return true;
            }
            if (!head)
                return true;
            // A member paying from a different account is not compared.
            if (!m.iban.isEmpty() && m.iban != head->iban)
                return true;
            if (m.period != head->period || m.paymentMethod != head->paymentMethod) {
                Mismatch x;
                x.memberId = m.recordId;
                x.memberName = members::maaknaam(2, m.surname, m.initials, QString(), m.prefix);
                x.headName =
                    members::maaknaam(2, head->surname, head->initials, QString(), head->prefix);
                x.headPeriod = head->period;
                x.headMethod = head->paymentMethod;
                x.headIban = head->iban;
                x.memberHasIban = !m.iban.isEmpty();
                out.append(x);
            }
            return true;
        });
    progress.finish();
    if (!s)
        return s.error();
    return out;
}

// Copies the head's period and payment method to the member. With method "I" and no account of the
// member's own, the head's account is copied too.
Status adoptHeadPayment(Database& db, const Mismatch& mismatch)
{
    SqlStatement st("update LEDEN set BETAALPER = ?, BETAALWIJZE = ?",
                    {mismatch.headPeriod, mismatch.headMethod});
    if (mismatch.headMethod == u"I" && !mismatch.memberHasIban) {
        st.text += QStringLiteral(", BGNUMMER = ?");
        st.params << mismatch.headIban;
    }
    st.text += QStringLiteral(" where RECORD_ID = ?");
    st.params << mismatch.memberId;
    auto r = db.execute(st);
    if (!r)
        return r.error();
    return {};
}

} // namespace invoicerun
