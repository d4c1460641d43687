/*
 * Holds the bookkeeping data module. It owns one cached dataset each for accounts, mutations (per
 * account and all), VAT codes, invoices, invoice lines and payment references. Each dataset reads
 * from a view and, where a ProcedureTable is bound, writes through stored procedures. A
 * CacheRefresher rereads a dataset when its base table changes. Moving through the accounts
 * reloads the per-account mutations. The invoice actions always work on the invoice that is
 * current in the invoice dataset: they delegate to Ledger, move back to that invoice, and
 * optionally refresh the members module.
 */
#include "bookkeeping/TdmBoekhouding.h"

#include "core/Clock.h"
#include "core/Database.h"
#include "core/Messages.h"
#include "core/ProcedureTable.h"
#include "core/tpclsysteemvar.h"
#include "members/MemberRules.h"
#include "members/TdmLeden.h"

namespace {

// Points at the most recently constructed module. It is reset only if that same module is
// destroyed.
TdmBoekhouding* g_instance = nullptr;

// By default a field is visible, has no size and is of type Text.
FieldDef def(const char* name, const char* label, FieldType type = FieldType::Text, int size = 0,
             bool visible = true)
{
    return fieldDef(name, label, type, size, visible);
}

FieldDef readOnly(FieldDef f)
{
    f.readOnly = true;
    return f;
}

// A cache that only shows: a change made in it would reach no table.
void showOnly(CachedDataset& d)
{
    // Saving is refused with a message that names the dataset.
    d.beforePost = [](CachedDataset& ds) -> Status {
        return UserError::text(
            QStringLiteral("De gegevens van %1 kunnen hier niet worden gewijzigd.").arg(ds.name()));
    };
    // Deleting reuses the same refusal, so neither edits nor deletions reach the database.
    d.beforeDelete = d.beforePost;
}

// Both mutation datasets share these fields. BEDRAG and DEB_KRED stay hidden while the Debet and
// Credit columns show the amount.
QList<FieldDef> mutationFields()
{
    using T = FieldType;
    return {def("MUT_ID", "Volgnr", T::BigInt, 0, false),
            def("GRBKNR", "Reknr", T::Text, 6),
            def("MUTDATUM", "Datum", T::Date),
            def("BKSTKNR", "Boekstuk", T::Text, 10),
            def("TGRBKNR", "Tegenrek", T::Text, 6),
            def("MUTOMSCHR", "Omschrijving", T::Text, 30),
            def("BEDRAG", "Bedrag", T::Money, 0, false),
            def("DEB_KRED", "D/K", T::Text, 1, false),
            def("NOTAOMSCHR", "Nota", T::Text, 13),
            def("BTW_CODE", "BTW-code", T::SmallInt),
            def("DEBET", "Debet", T::Money),
            def("CREDIT", "Credit", T::Money)};
}

// SP_NOTA_ADD and SP_NOTA_UPD both take their arguments in this order. This is a function rather
// than a constant so each procedure gets its own copy of the list.
QList<ProcedureTable::Arg> invoiceArgs()
{
    return {arg("LID_RECID"),  arg("FILE_ID"),    arg("NOTAOMSCHR"), arg("NOTABEDR"),
            arg("BETAALD"),    arg("BET_REKNR"),  arg("NOTADATUM"),  arg("BET_DATUM"),
            arg("UITDRAAI"),   arg("NOTA_RECID"), arg("SUB1"),       arg("REKNR1"),
            arg("BTW_CODE1"),  arg("SUB2"),       arg("REKNR2"),     arg("BTW_CODE2"),
            arg("SUB3"),       arg("REKNR3"),     arg("SUB4"),       arg("REKNR4"),
            arg("GEBOEKT"),    arg("REFERENTIE"), arg("OMSCHRLANG"), arg("VERNR"),
            arg("NETGEPRINT"), arg("UNIEKNUMMER")};
}

} // namespace

TdmBoekhouding::TdmBoekhouding(Database& db, tpclsysteemvar& settings, TdmLeden* leden,
                               QObject* parent)
    : QObject(parent), m_db(db), m_settings(settings), m_leden(leden),
      m_ledger(std::make_unique<Ledger>(db, settings)),
      m_grootboek(std::make_unique<CachedDataset>(db, QStringLiteral("Grootboek"))),
      m_mutaties(std::make_unique<CachedDataset>(db, QStringLiteral("Mutaties"))),
      m_mutatiesFull(std::make_unique<CachedDataset>(db, QStringLiteral("MutatiesFull"))),
      m_btwCodes(std::make_unique<CachedDataset>(db, QStringLiteral("BTWCodes"))),
      m_nota(std::make_unique<CachedDataset>(db, QStringLiteral("Nota"))),
      m_notaRegels(std::make_unique<CachedDataset>(db, QStringLiteral("NotaRegels"))),
      m_kenmerken(std::make_unique<CachedDataset>(db, QStringLiteral("Kenmerken")))
{
    // Later code reaches this module through `instance()`, so it is registered before any dataset
    // is set up.
    g_instance = this;
    using T = FieldType;

    ProcedureTable accounts;
    accounts.select = QStringLiteral("select * from V_DEBIBOEK");
    // SALDO is read-only and is not among the procedure arguments, so edits never send it.
    accounts.fields = {def("REKNR", "Reknr", T::Text, 6),
                       def("IREKNR", "Rekeningnummer", T::Integer, 0, false),
                       def("OMSCHR", "Omschrijving", T::Text, 40),
                       def("B_V", "Soort", T::Text, 1),
                       def("SOORT", "Type", T::Text, 1),
                       def("DEBET", "Debet", T::Money),
                       def("KREDIT", "Credit", T::Money),
                       def("GROEPSCD", "Groepscode", T::Text, 2),
                       def("BTW_CODE", "BTW-code", T::SmallInt),
                       readOnly(def("SALDO", "Saldo", T::Money))};
    accounts.keyFields = {QStringLiteral("REKNR")};
    accounts.tables = {QStringLiteral("DEBIBOEK")};
    const QList<ProcedureTable::Arg> accountArgs = {arg("REKNR"),    arg("OMSCHR"),  arg("B_V"),
                                                    arg("SOORT"),    arg("DEBET"),   arg("KREDIT"),
                                                    arg("GROEPSCD"), arg("BTW_CODE")};
    accounts.add = {QStringLiteral("SP_DEBIBOEK_ADD"), accountArgs};
    accounts.update = {QStringLiteral("SP_DEBIBOEK_UPD"), accountArgs};
    accounts.remove = {QStringLiteral("SP_DEBIBOEK_DEL"), {arg("REKNR")}};
    // A new account row starts as result ("V"), neutral ("N"), VAT code 0, with zero totals,
    // matching the AccountFields defaults.
    accounts.defaults = {{QStringLiteral("B_V"), QStringLiteral("V")},
                         {QStringLiteral("SOORT"), QStringLiteral("N")},
                         {QStringLiteral("BTW_CODE"), 0},
                         {QStringLiteral("DEBET"), QVariant::fromValue(Money())},
                         {QStringLiteral("KREDIT"), QVariant::fromValue(Money())}};
    bindProcedureTable(*m_grootboek, accounts);
    // Sorting on the integer IREKNR puts "900" before "1000", which sorting on the REKNR text
    // would not do.
    m_grootboek->setIndexFieldNames(QStringLiteral("IREKNR"));
    // Moving to another account shows that account's mutations.
    connect(m_grootboek.get(), &CachedDataset::currentChanged, this, [this](int row) {
        // The rows are left alone while there is no current row, before the mutations have been
        // opened, or during an edit, so editing an account does not reread its mutations.
        if (row < 0 || !m_mutaties->isOpen() || m_grootboek->isEditing())
            return;
        const QString account = m_grootboek->value(QStringLiteral("REKNR")).toString().trimmed();
        // Comparing against the account last opened avoids a reread when the current row changes
        // but the account stays the same.
        if (account != m_mutatiesAccount)
            // A failed reread keeps the old rows; the screen shows its own message.
            static_cast<void>(openMutaties(account));
    });

    for (CachedDataset* d : {m_mutaties.get(), m_mutatiesFull.get()}) {
        d->setFields(mutationFields());
        d->setKeyFields({QStringLiteral("MUT_ID")});
        showOnly(*d);
    }
    m_mutatiesFull->setSql({"SELECT * FROM V_DEBITMUT"});
    // The empty bound account gives the per-account dataset an empty selection until
    // `openMutaties` names a real account.
    m_mutaties->setSql({"select * from V_DEBITMUT where GRBKNR = ?", {QString()}});

    ProcedureTable vat;
    vat.select = QStringLiteral("select * from  V_BTWCODES");
    vat.fields = {def("CODE", "Code", T::SmallInt),
                  def("OMSCHR", "Omschrijving", T::Text, 15),
                  def("INCL_EXCL", "Inclusief/Exclusief", T::Text, 1),
                  def("PERC", "Percentage", T::Money),
                  def("OMZ_REKNR", "Omz. Reknr", T::Text, 6),
                  def("GRONDSLAG", "Grondslag", T::Money),
                  def("BTW_OMZET", "BTW_Omzet", T::Money),
                  def("BTW_KOSTEN", "BTW_Kosten", T::Money)};
    vat.keyFields = {QStringLiteral("CODE")};
    vat.tables = {QStringLiteral("BTWCODES")};
    const QList<ProcedureTable::Arg> vatArgs = {
        arg("CODE"),      arg("OMSCHR"),    arg("INCL_EXCL"), arg("PERC"),
        arg("OMZ_REKNR"), arg("GRONDSLAG"), arg("BTW_OMZET"), arg("BTW_KOSTEN")};
    vat.add = {QStringLiteral("SP_BTWCODES_ADD"), vatArgs};
    vat.update = {QStringLiteral("SP_BTWCODES_UPD"), vatArgs};
    vat.remove = {QStringLiteral("SP_BTWCODES_DEL"), {arg("CODE")}};
    // A new VAT row starts as code 0, inclusive ("I"), with a zero percentage and zero totals.
    vat.defaults = {{QStringLiteral("CODE"), 0},
                    {QStringLiteral("INCL_EXCL"), QStringLiteral("I")},
                    {QStringLiteral("PERC"), QVariant::fromValue(Money())},
                    {QStringLiteral("GRONDSLAG"), QVariant::fromValue(Money())},
                    {QStringLiteral("BTW_OMZET"), QVariant::fromValue(Money())},
                    {QStringLiteral("BTW_KOSTEN"), QVariant::fromValue(Money())}};
    bindProcedureTable(*m_btwCodes, vat);
    m_btwCodes->setIndexFieldNames(QStringLiteral("CODE"));

    ProcedureTable invoices;
    invoices.select = QStringLiteral("select * from V_NOTA");
    invoices.fields = {
        def("NOTA_RECID", "Nota-id", T::Text, 14, false),
        def("LID_RECID", "Lid", T::Text, 15, false),
        def("FILE_ID", "Bestand", T::SmallInt, 0, false),
        def("NOTAOMSCHR", "Omschrijving (kort)", T::Text, 13),
        def("OMSCHRLANG", "Omschrijving (lang)", T::Text, 60),
        def("NOTADATUM", "Notadatum", T::Date),
        def("NOTABEDR", "Notabedrag", T::Money),
        def("BETAALD", "Betaald", T::Money),
        readOnly(def("OPENSTAAND", "Openstaand", T::Money)),
        def("BET_DATUM", "Betaaldatum", T::Date),
        def("BET_REKNR", "Betaalrekeningnummer", T::Text, 6),
        def("UITDRAAI", "Verw", T::SmallInt),
        def("SUB1", "Basisbedrag", T::Money),
        def("REKNR1", "Basisreknr", T::Text, 6),
        def("BTW_CODE1", "BTWcode basis", T::SmallInt),
        def("SUB2", "Inschrijfgeld", T::Money),
        def("REKNR2", "Inschrijfreknr", T::Text, 6),
        def("BTW_CODE2", "BTWcode inschr", T::SmallInt),
        def("SUB3", "BTWbasis", T::Money),
        def("REKNR3", "BTWreknr1", T::Text, 6),
        def("SUB4", "BTWinschr", T::Money),
        def("REKNR4", "BTWreknr2", T::Text, 6),
        def("GEBOEKT", "Geboekt", T::SmallInt),
        def("REFERENTIE", "Referentie", T::Text, 40, false),
        def("VERNR", "Vernr", T::Text, 10, false),
        def("NETGEPRINT", "Netgeprint", T::SmallInt, 0, false),
        def("UNIEKNUMMER", "Uniek Nummer", T::Integer),
        readOnly(def("PAID_SEVERAL_ACCOUNTS", "Meerdere rekeningen", T::SmallInt, 0, false))};
    // OPENSTAAND and PAID_SEVERAL_ACCOUNTS are marked read-only, so edits do not change them.
    invoices.keyFields = {QStringLiteral("NOTA_RECID")};
    invoices.tables = {QStringLiteral("NOTA")};
    invoices.add = {QStringLiteral("SP_NOTA_ADD"), invoiceArgs()};
    invoices.update = {QStringLiteral("SP_NOTA_UPD"), invoiceArgs()};
    // Deleting goes through verwijdernota, which reverses what the ledger still holds.
    invoices.defaults = {{QStringLiteral("FILE_ID"), 1},
                         {QStringLiteral("NOTABEDR"), QVariant::fromValue(Money())},
                         {QStringLiteral("BETAALD"), QVariant::fromValue(Money())},
                         {QStringLiteral("GEBOEKT"), 0}};
    bindProcedureTable(*m_nota, invoices);
    // Ordering on LID_RECID keeps each member's invoices together.
    m_nota->setIndexFieldNames(QStringLiteral("LID_RECID"));

    ProcedureTable lines;
    lines.select = QStringLiteral("select * from V_NOTAREG");
    lines.fields = {def("NOTAREG_ID", "Regel", T::BigInt, 0, false),
                    def("NOTA_RECID", "Nota-id", T::Text, 14, false),
                    def("LID_RECID", "Lid", T::Text, 15, false),
                    def("REGOMSCHR", "Detailomschrijving", T::Text, 40),
                    def("BEDRAG", "Bedrag", T::Money),
                    def("REFVELD", "Referentieveld", T::Text, 25, false),
                    def("VERNR", "Vernr", T::Text, 10, false)};
    lines.keyFields = {QStringLiteral("NOTAREG_ID")};
    lines.tables = {QStringLiteral("NOTAREG")};
    // Invoice lines can only be added here; no update or remove procedure is bound.
    lines.add = {QStringLiteral("SP_NOTAREGEL_ADD"),
                 {arg("NOTA_RECID"), arg("BEDRAG"), arg("REGOMSCHR"), arg("REFVELD"),
                  arg("LID_RECID"), arg("VERNR")}};
    bindProcedureTable(*m_notaRegels, lines);
    m_notaRegels->setIndexFieldNames(QStringLiteral("NOTA_RECID"));

    ProcedureTable references;
    references.select = QStringLiteral("SELECT * FROM V_KENMERKEN");
    references.fields = {def("NOTA_RECID", "Nota-id", T::Text, 14),
                         def("BETKENMERK", "Betalingskenmerk", T::Integer)};
    // Payment references are keyed on the reference number itself, and like invoice lines they can
    // only be added.
    references.keyFields = {QStringLiteral("BETKENMERK")};
    references.tables = {QStringLiteral("KENMERK")};
    references.add = {QStringLiteral("SP_KENMERK_ADD"), {arg("NOTA_RECID"), arg("BETKENMERK")}};
    bindProcedureTable(*m_kenmerken, references);
    m_kenmerken->setIndexFieldNames(QStringLiteral("NOTA_RECID"));

    // Each dataset is watched on its base table, so a commit to that table rereads it. Both
    // mutation datasets follow DEBITMUT.
    m_refresher = new CacheRefresher(db, this);
    m_refresher->watch(*m_grootboek, {QStringLiteral("DEBIBOEK")});
    m_refresher->watch(*m_mutaties, {QStringLiteral("DEBITMUT")});
    m_refresher->watch(*m_mutatiesFull, {QStringLiteral("DEBITMUT")});
    m_refresher->watch(*m_btwCodes, {QStringLiteral("BTWCODES")});
    m_refresher->watch(*m_nota, {QStringLiteral("NOTA")});
    m_refresher->watch(*m_notaRegels, {QStringLiteral("NOTAREG")});
    m_refresher->watch(*m_kenmerken, {QStringLiteral("KENMERK")});
}

TdmBoekhouding::~TdmBoekhouding()
{
    // The global is cleared only if it still points here, so destroying an older module does not
    // drop a newer one.
    if (g_instance == this)
        g_instance = nullptr;
}

TdmBoekhouding* TdmBoekhouding::instance()
{
    return g_instance;
}

bool TdmBoekhouding::laadboekhoudinstellingen()
{
    return m_ledger->laadboekhoudinstellingen();
}

Status TdmBoekhouding::openMutaties(const QString& account)
{
    // The trimmed account is stored so the currentChanged handler can tell whether a reread is
    // needed.
    m_mutatiesAccount = account.trimmed();
    m_mutaties->setSql({"select * from V_DEBITMUT where GRBKNR = ?", {m_mutatiesAccount}});
    // The default order by date and sequence number is set only once, so a sort order chosen later
    // is kept on every reopen.
    if (m_mutaties->indexFieldNames().isEmpty())
        m_mutaties->setIndexFieldNames(QStringLiteral("MUTDATUM;MUT_ID"));
    // An open dataset is refreshed with the new parameter; a closed one is opened.
    return m_mutaties->isOpen() ? m_mutaties->refresh() : m_mutaties->open();
}

QString TdmBoekhouding::huidigeNota() const
{
    // Every invoice action treats an empty result as having no current invoice and returns
    // EmptyTable.
    if (!m_nota->isOpen() || m_nota->currentIndex() < 0)
        return {};
    return m_nota->value(QStringLiteral("NOTA_RECID")).toString().trimmed();
}

QString TdmBoekhouding::partijnaam(const QString& memberId)
{
    bool ok = false;
    // A member id that is not a whole number gives an empty name without a query.
    const qint32 recordId = memberId.trimmed().toInt(&ok);
    if (!ok)
        return {};
    auto row = m_db.selectFirst(
        {"select NAAM, VOORLETTERS, TITEL, TUSSENVOEGSEL from LEDEN where RECORD_ID = ?",
         {recordId}});
    // A query error and a missing member both give an empty name, so a caller cannot tell them
    // apart.
    if (!row || !row->has_value())
        return {};
    const QSqlRecord& r = **row;
    return members::maaknaam(1, r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                             r.value(3).toString());
}

void TdmBoekhouding::refreshMembersWhenAsked(bool asked)
{
    // A failed member refresh is shown to the user but does not change the Status of the invoice
    // action.
    if (asked && m_leden)
        if (const Status s = m_leden->refreshleden(); !s)
            messages::show(s.error());
}

// The invoice is located again even when the outcome is an error. The outcome is then returned
// unchanged.
Status TdmBoekhouding::afterInvoiceChange(const QString& id, const Status& outcome,
                                          bool refreshMembers)
{
    // The refresher reread Nota when the change was committed; stay on the same invoice.
    if (m_nota->isOpen() && !id.isEmpty())
        m_nota->locate(QStringLiteral("NOTA_RECID"), id);
    refreshMembersWhenAsked(refreshMembers);
    return outcome;
}

Status TdmBoekhouding::boeknota(const QString& party, bool book, const QDate& date)
{
    const QString id = huidigeNota();
    if (id.isEmpty())
        return UserError(QStringLiteral("EmptyTable")).as(ErrorKind::NotFound);
    return afterInvoiceChange(id, m_ledger->boeknotaopid(id, party, book, date), false);
}

Status TdmBoekhouding::betaalnota(const ledger::Payment& payment, bool refreshMembers)
{
    const QString id = huidigeNota();
    if (id.isEmpty())
        return UserError(QStringLiteral("EmptyTable")).as(ErrorKind::NotFound);
    return afterInvoiceChange(id, m_ledger->betaalnotaopid(id, payment), refreshMembers);
}

Status TdmBoekhouding::storneerbetaling(const QString& party, bool refreshMembers)
{
    const QString id = huidigeNota();
    if (id.isEmpty())
        return UserError(QStringLiteral("EmptyTable")).as(ErrorKind::NotFound);
    // The reversal is dated today.
    return afterInvoiceChange(id, m_ledger->storneerbetaling(id, party, Clock::today()),
                              refreshMembers);
}

bool TdmBoekhouding::magnotaverwijderen(bool showMessage)
{
    const QString id = huidigeNota();
    if (id.isEmpty())
        return false;
    auto found = m_ledger->invoice(id);
    // A database error shows that error, while a missing invoice shows NotaDelFt. Either way
    // deletion is refused.
    if (!found || !found->has_value()) {
        if (showMessage)
            messages::show(found ? UserError(QStringLiteral("NotaDelFt")) : found.error());
        return false;
    }
    // Whether deletion is allowed depends on the invoice row and on whether bookkeeping is
    // switched on.
    const bool allowed = ledger::magnotaverwijderen(**found, instellingen().bookkeeping);
    if (!allowed && showMessage)
        messages::show(QStringLiteral("NoNotaDel"));
    return allowed;
}

Status TdmBoekhouding::verwijdernota(const QString& party, bool refreshMembers)
{
    const QString id = huidigeNota();
    if (id.isEmpty())
        return UserError(QStringLiteral("EmptyTable")).as(ErrorKind::NotFound);
    // There is no `afterInvoiceChange` here, because the deleted invoice can no longer be located.
    // Members are refreshed even when the deletion failed.
    const Status s = m_ledger->verwijdernota(id, party, Clock::today());
    refreshMembersWhenAsked(refreshMembers);
    return s;
}

void TdmBoekhouding::databaseReplaced()
{
    // The settings are reloaded before any dataset is refreshed. The boolean result is not used.
    m_ledger->laadboekhoudinstellingen();
    // Only datasets that are open are refreshed. A failure is shown and the loop goes on with the
    // next dataset.
    for (CachedDataset* d : {m_grootboek.get(), m_mutaties.get(), m_mutatiesFull.get(),
                             m_btwCodes.get(), m_nota.get(), m_notaRegels.get(), m_kenmerken.get()})
        if (d->isOpen())
            if (const Status s = d->refresh(); !s)
                messages::show(s.error());
}
