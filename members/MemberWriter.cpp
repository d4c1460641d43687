/*
 * Stores, changes and deletes members. It builds statements with the MaakLeden*SQL functions and
 * runs them through a cache of prepared statements inside a Transaction. An insert chooses a
 * RECORD_ID, from the sequence procedure combined with the time of day or from the value given,
 * and writes LEDEN and EXTLEDEN. An update reads the current row inside its transaction and
 * compares three versions: the original the caller edited, the caller's record, and the stored
 * row. It writes only the changed columns or, when another workstation changed the same ones
 * differently, records a MemberConflict. Saves and deletes retry lock conflicts only when no outer
 * transaction is open, recalculate the households of touched addresses when asked, and copy stored
 * values back into the caller's record.
 */
#include "members/MemberWriter.h"

#include "core/Clock.h"
#include "core/Procedures.h"
#include "core/Retry.h"
#include "members/ChangeStatus.h"
#include "members/MemberColumns.h"
#include "members/MemberNumbering.h"
#include "members/MemberRules.h"

#include <QSqlRecord>
#include <limits>

namespace {

const QString kRecordId = QStringLiteral("RECORD_ID");

// Another workstation's write made ours fail, and ours may simply be tried again: it reads what
// it compares inside its own transaction.
constexpr int kAttempts = 4;

bool absent(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// A DateTime is reduced to its date. Any date that is invalid, or not later than the cutoff
// written in the code, counts as no date.
QDate datum(const QVariant& v)
{
    if (absent(v))
        return {};
    const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    return d.isValid() && d > QDate(1899, 12, 30) ? d : QDate();
}

// The columns whose change moves a member in or out of a household.
bool householdChanged(const MemberRecord& before, const MemberRecord& after)
{
    return !(members::bewonersadresVan(before) == members::bewonersadresVan(after)) ||
           datum(before.value(QStringLiteral("OPZEGDATUM"))) !=
               datum(after.value(QStringLiteral("OPZEGDATUM")));
}

// The Conflict kind set here is the same one lock conflicts carry. update tells the two apart by
// whether m_conflict was filled.
UserError conflictError(const QStringList& labels)
{
    UserError e =
        UserError::text(QStringLiteral("Dit lid is intussen op een andere werkplek gewijzigd."),
                        QStringLiteral("Gewijzigd: %1").arg(labels.join(QStringLiteral(", "))));
    e.kind = ErrorKind::Conflict;
    return e;
}

// Uses the LEDEN column's label first, then the extra field's description or its standard
// description, and otherwise the column name itself.
QString labelOf(const QString& column, const QList<members::ExtraVeld>& velden)
{
    if (const members::MemberColumn* c = members::ledenColumn(column))
        return c->label;
    for (const members::ExtraVeld& v : velden)
        if (v.veldnaam == column)
            return v.omschrijving.isEmpty() ? members::standaardomschrijving(v.veldnaam)
                                            : v.omschrijving;
    return column;
}

} // namespace

MemberWriter::MemberWriter(Database& db) : m_db(db)
{
    // Without readable definitions the extra fields are left out and LEDEN is still written.
    m_velden = members::leesExtraVelden(db).valueOr({});
}

MemberWriter::~MemberWriter() = default;

// The key is the sequence value times 100000 plus the seconds of the day; an invalid time counts
// as 0 seconds. For example, value 7 at 01:00:05 gives 700000 + 3605 = 703605.
Result<qint32> MemberWriter::recordIdVan(qint64 reeks, const QTime& tijd)
{
    if (reeks <= 0)
        return UserError(QStringLiteral("GEENRECID"));
    const qint64 seconds =
        tijd.isValid() ? tijd.hour() * 3600 + tijd.minute() * 60 + tijd.second() : 0;
    constexpr qint64 maxKey = std::numeric_limits<qint32>::max();
    qint64 key = reeks * 100000 + seconds;
    if (key > maxKey) {
        // The seconds of a day fill only 86400 of each block of 100000 keys. Once the sequence
        // has run past the blocks that fit, its values take those spare keys in turn (13,600
        // in every block), so that a large association can go on adding members.
        constexpr qint64 spare = 100000 - 86400;
        // maxKey / 100000 is 21474. Value 21474 late in the day overflows and gets v = 0, key
        // 186400; value 21475 gets 186401. The time of day plays no part in these spare keys.
        const qint64 v = reeks - maxKey / 100000; // 0 for the first value that does not fit
        // After 13600 spilled values, the next value moves on to the following block: v = 13600
        // gives 2 * 100000 + 86400 = 286400.
        key = (1 + v / spare) * 100000 + 86400 + v % spare;
        if (key > maxKey)
            return UserError(QStringLiteral("MAXRECID"));
    }
    return qint32(key);
}

Result<qint32> MemberWriter::nieuwRecordId(Database& db)
{
    // A failing procedure is reported as GEENRECID, carrying the database's detail or, when that
    // is empty, its message id.
    auto row = procedures::call(db, QStringLiteral("PR_GETRECORDID"), {});
    if (!row)
        return UserError(QStringLiteral("GEENRECID"), {},
                         row.error().detail.isEmpty() ? row.error().messageId : row.error().detail);
    bool ok = false;
    const qint64 value = row->value(QStringLiteral("RECORDID")).toLongLong(&ok);
    if (!ok || value <= 0)
        return UserError(QStringLiteral("GEENRECID"));
    return recordIdVan(value, Clock::now().time());
}

// Prepared statements are cached by their SQL text for as long as the writer lives. Because the
// builders use "?" marks in a fixed column order, repeated saves reuse the same statement, and a
// bulk insert prepares it only once.
Result<int> MemberWriter::run(const SqlStatement& statement)
{
    auto it = m_prepared.find(statement.text);
    if (it == m_prepared.end()) {
        auto prepared = PreparedStatement::prepare(m_db, statement.text);
        if (!prepared)
            return prepared.error();
        it = m_prepared.emplace(statement.text, std::move(*prepared)).first;
    }
    return it->second->execute(statement.params);
}

// Gives an empty optional when LEDEN has no row for the key. Field names are upper-cased so that
// they match the canonical column names. EXTLEDEN is read only when extra fields are defined, and
// only fields that pass isExtraVeldnaam are taken.
Result<std::optional<MemberRecord>> MemberWriter::read(qint32 recordId)
{
    auto row = m_db.selectFirst({"select * from LEDEN where RECORD_ID = ?", {recordId}});
    if (!row)
        return row.error();
    if (!row->has_value())
        return std::optional<MemberRecord>();
    MemberRecord r;
    const QSqlRecord& l = **row;
    for (int i = 0; i < l.count(); ++i)
        r.setValue(l.fieldName(i).toUpper(), l.value(i));
    if (!m_velden.isEmpty()) {
        auto ext = m_db.selectFirst({"select * from EXTLEDEN where RECORD_ID = ?", {recordId}});
        if (!ext)
            return ext.error();
        for (const members::ExtraVeld& v : m_velden) {
            if (!members::isExtraVeldnaam(v.veldnaam))
                continue;
            // A member without a row of extra fields has them all empty.
            QVariant value;
            if (ext->has_value())
                value = (*ext)->value(v.veldnaam);
            r.setValue(v.veldnaam, value);
        }
    }
    return std::optional<MemberRecord>(r);
}

// Does nothing unless recalculation was asked for. Addresses are handled in list order, and the
// first failure stops the rest.
Status MemberWriter::settleHouseholds(MemberSaveOutcome& outcome, const MemberSaveOptions& options)
{
    if (options.households != HouseholdUpdate::Recalculate)
        return {};
    for (const members::Bewonersadres& a : outcome.touchedAddresses)
        if (const Status s = members::herberekenbewoners(m_db, a); !s)
            return s;
    return {};
}

Result<MemberSaveOutcome> MemberWriter::insert(MemberRecord& record,
                                               const MemberSaveOptions& options)
{
    // A missing or zero RECORD_ID draws a fresh key from the sequence. A value below 10000,
    // negatives included, is itself used as a sequence value unless keepRecordId is set: 42
    // becomes 42 * 100000 plus the seconds. Larger values are taken as they are if they fit in
    // qint32.
    const QVariant given = record.value(kRecordId);
    bool numeric = false;
    const qint64 value = absent(given) ? 0 : given.toLongLong(&numeric);
    if (!absent(given) && !numeric)
        return UserError::text(
            QStringLiteral("'%1' is geen geldige RECORD_ID.").arg(given.toString()));
    qint32 recordId = 0;
    if (value == 0) {
        // A member never gets a key built from a missing sequence value.
        auto fresh = nieuwRecordId(m_db);
        if (!fresh)
            return fresh.error();
        recordId = *fresh;
    } else if (value < 10000 && !options.keepRecordId) {
        auto built = recordIdVan(value, Clock::now().time());
        if (!built)
            return built.error();
        recordId = *built;
    } else if (value < 0 || value > std::numeric_limits<qint32>::max()) {
        return UserError::text(QStringLiteral("'%1' is geen geldige RECORD_ID.").arg(value));
    } else {
        recordId = qint32(value);
    }

    // Inside a caller's transaction a failure spoils that transaction: nothing is tried again.
    const bool mayRetry = !m_db.inTransaction();
    // Returns the first success, any error once retries are ruled out, and any error that is
    // neither a Conflict nor a member-number clash that may be renumbered. A renumbered retry
    // counts against the attempts.
    for (int attempt = 1;; ++attempt) {
        auto outcome = insertOnce(record, options, recordId);
        if (outcome || !mayRetry || attempt >= kAttempts)
            return outcome;
        const UserError& e = outcome.error();
        if (e.is(ErrorKind::Duplicate) && e.constraint == u"UX_LEDEN_LIDNR" &&
            options.renumberOnCollision) {
            // Another workstation took this number meanwhile: the next free one, read afresh.
            const QString next = members::volgendlidnummer(m_db, members::Lidnummers::Numeriek);
            record.setValue(QStringLiteral("LIDNR"),
                            members::normaliseerlidnummer(next, members::Lidnummers::Numeriek));
            continue;
        }
        if (!e.is(ErrorKind::Conflict))
            return outcome;
    }
}

Result<MemberSaveOutcome>
MemberWriter::insertOnce(MemberRecord& record, const MemberSaveOptions& options, qint32 recordId)
{
    // The caller's record is changed only after the commit, so a failed attempt leaves it as it
    // was. Both statements are built before the transaction, so a refused value fails without
    // touching the database.
    MemberRecord stored = record;
    stored.setValue(kRecordId, recordId);
    // A federation member gets change status 11 and any other member 10.
    stored.setValue(QStringLiteral("GEWIJZIGD"), stored.flag(QStringLiteral("BONDSLID")) ? 11 : 10);
    const members::ColumnRules rules{options.mainResidentChosen, options.invoicingColumns};
    auto leden = members::MaakLedenInsertSQL(recordId, stored, rules);
    if (!leden)
        return leden.error();
    auto ext = members::MaakExtLedenSQL(recordId, stored, m_velden, true);
    if (!ext)
        return ext.error();

    MemberSaveOutcome outcome;
    outcome.recordId = recordId;
    // A new member always touches the household at its own address.
    outcome.touchedAddresses << members::bewonersadresVan(stored);

    Transaction tx(m_db);
    // Each early return below leaves the transaction without committing it.
    if (!tx.isActive())
        return tx.startStatus().error();
    if (auto r = run(*leden); !r)
        return r.error();
    if (ext->has_value())
        if (auto r = run(**ext); !r)
            return r.error();
    if (options.households == HouseholdUpdate::Recalculate) {
        if (const Status s = settleHouseholds(outcome, options); !s)
            return s.error();
        // The recalculation may have changed the statuses just written.
        auto now = read(recordId);
        if (!now)
            return now.error();
        // If the row cannot be read back, the values as written stand in for it.
        outcome.stored = now->value_or(stored);
    } else {
        // What was written, without reading it back (bulk runs insert thousands).
        stored.setValue(QStringLiteral("NUMMER"),
                        members::huisnummertekst(stored.value(QStringLiteral("HUISNUMMER")),
                                                 stored.text(QStringLiteral("TOEVOEGING"))));
        stored.setValue(QStringLiteral("VERJAARDAG"),
                        members::verjaardag(stored.date(QStringLiteral("GEBOREN"))));
        if (options.mainResidentChosen && !absent(stored.value(QStringLiteral("HOOFDBEW"))) &&
            stored.integer(QStringLiteral("HOOFDBEW")) == -1)
            stored.setValue(QStringLiteral("HOOFDBEW"), -3);
        outcome.stored = stored;
    }
    if (const Status s = tx.commit(); !s)
        return s.error();

    record.setValue(kRecordId, recordId);
    // Only the key and the columns that the save derived or that could change are copied back into
    // the caller's record.
    for (const char* f : {"LIDNR", "GEWIJZIGD", "NUMMER", "VERJAARDAG", "HOOFDBEW", "MEDEBEW"})
        if (outcome.stored.contains(QString::fromLatin1(f)))
            record.setValue(QString::fromLatin1(f), outcome.stored.value(QString::fromLatin1(f)));
    return outcome;
}

Result<MemberSaveOutcome> MemberWriter::update(MemberRecord& record,
                                               const MemberSaveOptions& options)
{
    // Reset once, before the first attempt. A column conflict found on any attempt ends the loop,
    // because trying again would find the same difference.
    m_conflict.reset();
    const bool mayRetry = !m_db.inTransaction();
    for (int attempt = 1;; ++attempt) {
        auto outcome = updateOnce(record, options);
        // A refusal because of a column the user changed is no lock conflict: it stays.
        if (outcome || !mayRetry || attempt >= kAttempts || m_conflict ||
            !outcome.error().is(ErrorKind::Conflict))
            return outcome;
    }
}

Result<MemberSaveOutcome> MemberWriter::updateOnce(MemberRecord& record,
                                                   const MemberSaveOptions& options)
{
    const QVariant id = record.value(kRecordId);
    if (absent(id) || id.toString().trimmed().isEmpty())
        return UserError::text(QStringLiteral("Het lid heeft geen RECORD_ID."));
    const qint32 recordId = id.toInt();

    Transaction tx(m_db);
    if (!tx.isActive())
        return tx.startStatus().error();
    // Read inside the transaction: a change another workstation commits after this read makes
    // the update below fail with a conflict, and the whole save is tried again.
    auto current = read(recordId);
    if (!current)
        return current.error();
    if (!current->has_value())
        return UserError::text(
                   QStringLiteral("Het lid is niet gevonden; het is misschien op een andere "
                                  "werkplek verwijderd."))
            .as(ErrorKind::NotFound);
    const MemberRecord& now = **current;

    // What this save writes: with the values as read, the columns that differ from them.
    MemberRecord write;
    write.setValue(kRecordId, recordId);
    QStringList written;
    QStringList conflicts;
    // Compares three versions. "was" is what the caller loaded, "record" is what the user has now,
    // and "now" is what is stored. A column is written when the record differs from was. It
    // conflicts when now differs from both: if was holds A, the user types B and another
    // workstation stored C, that is a conflict; had it stored B, there would be none.
    if (options.original) {
        const MemberRecord& was = *options.original;
        // A column the record does not hold is never written, and neither is a name that is
        // neither a LEDEN column nor an extra field.
        auto differs = [&](const QString& column) {
            if (!record.contains(column))
                return false;
            // A main resident chosen anew is written as the marker, whatever it was before.
            if (column == u"HOOFDBEW" && options.mainResidentChosen &&
                !absent(record.value(column)) && record.integer(column) == -1)
                return true;
            if (const members::MemberColumn* c = members::ledenColumn(column))
                return !members::sameStoredValue(c->name, record.value(column), was.value(column));
            for (const members::ExtraVeld& v : m_velden)
                if (v.veldnaam == column)
                    return !members::sameStoredValue(v, record.value(column), was.value(column));
            return false;
        };
        auto sameAsNow = [&](const QString& column, const QVariant& v) {
            if (members::ledenColumn(column))
                return members::sameStoredValue(column, v, now.value(column));
            for (const members::ExtraVeld& e : m_velden)
                if (e.veldnaam == column)
                    return members::sameStoredValue(e, v, now.value(column));
            return false;
        };
        // RECORD_ID is left out, and so are NUMMER and VERJAARDAG, which are derived. Invoicing
        // columns are included only when the options allow them.
        QStringList candidates;
        for (const members::MemberColumn& c : members::ledenColumns())
            if (c.name != kRecordId && c.name != u"NUMMER" && c.name != u"VERJAARDAG" &&
                (options.invoicingColumns || !members::isInvoicingColumn(c.name)))
                candidates << c.name;
        for (const members::ExtraVeld& v : m_velden)
            if (members::isExtraVeldnaam(v.veldnaam))
                candidates << v.veldnaam;
        for (const QString& column : candidates) {
            if (!differs(column))
                continue;
            written << column;
            // Another workstation wrote the same value: nothing is lost either way.
            if (!sameAsNow(column, was.value(column)) && !sameAsNow(column, record.value(column)))
                conflicts << column;
        }
        // The house-number text is made of both parts, so it needs both as they are meant.
        if (written.contains(QStringLiteral("HUISNUMMER")) !=
            written.contains(QStringLiteral("TOEVOEGING"))) {
            const QString other = written.contains(QStringLiteral("HUISNUMMER"))
                                      ? QStringLiteral("TOEVOEGING")
                                      : QStringLiteral("HUISNUMMER");
            if (!sameAsNow(other, was.value(other)))
                conflicts << other;
            written << other;
        }
        // The change status follows what this save changes, on top of the status the member
        // has now (another workstation may have changed it meanwhile).
        if (written.contains(QStringLiteral("GEWIJZIGD"))) {
            conflicts.removeAll(QStringLiteral("GEWIJZIGD"));
            if (!members::sameStoredValue(QStringLiteral("GEWIJZIGD"),
                                          now.value(QStringLiteral("GEWIJZIGD")),
                                          was.value(QStringLiteral("GEWIJZIGD")))) {
                members::Wijziging w;
                w.edit = true;
                w.bondVoor = was.flag(QStringLiteral("BONDSLID"));
                w.bondNa = record.flag(QStringLiteral("BONDSLID"));
                w.opgezegdVoor = datum(was.value(QStringLiteral("OPZEGDATUM"))).isValid();
                w.opgezegdNa = datum(record.value(QStringLiteral("OPZEGDATUM"))).isValid();
                w.vorige = now.integer(QStringLiteral("GEWIJZIGD"));
                record.setValue(QStringLiteral("GEWIJZIGD"), members::wijzigstatus(w));
            }
        }
        // Nothing has been written yet. The stored row and the conflicting columns are kept in
        // m_conflict for the caller, and the Conflict error ends the retry loop.
        if (!conflicts.isEmpty()) {
            QStringList labels;
            for (const QString& c : conflicts)
                labels << labelOf(c, m_velden);
            m_conflict = MemberConflict{now, conflicts};
            return conflictError(labels);
        }
        for (const QString& column : written)
            write.setValue(column, record.value(column));
        // A member that lost its row of extra fields gets the whole row again, not only the
        // fields this save changed.
        if (!m_velden.isEmpty()) {
            auto rows =
                m_db.selectValue({"select count(*) from EXTLEDEN where RECORD_ID = ?", {recordId}});
            if (!rows)
                return rows.error();
            if (rows->toInt() == 0)
                for (const members::ExtraVeld& v : m_velden)
                    if (members::isExtraVeldnaam(v.veldnaam) && record.contains(v.veldnaam))
                        write.setValue(v.veldnaam, record.value(v.veldnaam));
        }
        // The birthday follows the birth date; a stale one is put right as well.
        if (!written.contains(QStringLiteral("GEBOREN")) &&
            !members::sameStoredValue(QStringLiteral("VERJAARDAG"),
                                      now.value(QStringLiteral("VERJAARDAG")),
                                      members::verjaardag(now.date(QStringLiteral("GEBOREN")))))
            write.setValue(QStringLiteral("GEBOREN"), now.value(QStringLiteral("GEBOREN")));
    } else {
        // Without an original there is no conflict check: every column of the record except the
        // key is written, and writtenColumns stays empty.
        for (const QString& column : record.columns())
            if (column != kRecordId)
                write.setValue(column, record.value(column));
    }

    MemberSaveOutcome outcome;
    outcome.recordId = recordId;
    outcome.writtenColumns = written;
    // The row as it will be after the save; extra fields are taken over only if the read returned
    // them. It serves to detect a household change.
    MemberRecord after = now;
    for (const QString& column : write.columns())
        if (members::ledenColumn(column) || now.contains(column))
            after.setValue(column, write.value(column));
    // A member who moves touches both the old address and the new one; a change of resignation
    // date alone touches one address.
    if (householdChanged(now, after)) {
        const members::Bewonersadres from = members::bewonersadresVan(now);
        const members::Bewonersadres to = members::bewonersadresVan(after);
        if (!(from == to))
            outcome.touchedAddresses << from;
        outcome.touchedAddresses << to;
    }

    // The LEDEN update is built only when a writable LEDEN column is present. A save that changes
    // only extra fields would otherwise get "Er is niets om op te slaan" from MaakLedenUpdateSQL.
    bool ledenColumns = false;
    for (const QString& column : write.columns())
        if (column != kRecordId && members::ledenColumn(column) &&
            (options.invoicingColumns || !members::isInvoicingColumn(column)))
            ledenColumns = true;
    if (ledenColumns) {
        const members::ColumnRules rules{options.mainResidentChosen, options.invoicingColumns};
        auto leden = members::MaakLedenUpdateSQL(write, rules);
        if (!leden)
            return leden.error();
        if (auto changed = run(*leden); !changed)
            return changed.error();
    }
    auto ext = members::MaakExtLedenSQL(recordId, write, m_velden, false);
    if (!ext)
        return ext.error();
    if (ext->has_value())
        if (auto r = run(**ext); !r)
            return r.error();
    // The households are recalculated and the row is read back before the commit, so the result
    // includes statuses the recalculation changed.
    if (const Status s = settleHouseholds(outcome, options); !s)
        return s.error();
    auto stored = read(recordId);
    if (!stored)
        return stored.error();
    if (const Status s = tx.commit(); !s)
        return s.error();

    // If the row cannot be read back, the computed row stands in for it. Only columns the caller's
    // record already holds are refreshed.
    outcome.stored = stored->value_or(after);
    for (const QString& column : record.columns())
        if (outcome.stored.contains(column))
            record.setValue(column, outcome.stored.value(column));
    return outcome;
}

Status MemberWriter::remove(qint32 recordId, HouseholdUpdate households)
{
    // m_bndLeden is -1 until the first delete checks whether BNDLEDEN exists; after that the check
    // is never repeated.
    if (m_bndLeden < 0)
        m_bndLeden = m_db.tableExists(QStringLiteral("BNDLEDEN")) ? 1 : 0;
    return retryOnConflict(!m_db.inTransaction(), [&]() -> Status {
        Transaction tx(m_db);
        if (!tx.isActive())
            return tx.startStatus();
        // The row is read before the delete to learn its household address. The deletes run even
        // when no row exists, but the household is then left alone.
        auto before = read(recordId);
        if (!before)
            return before.error();
        for (const SqlStatement& st : members::MaakLedenDeleteSQL(recordId, m_bndLeden == 1))
            if (auto r = run(st); !r)
                return r.error();
        if (households == HouseholdUpdate::Recalculate && before->has_value())
            if (const Status s =
                    members::herberekenbewoners(m_db, members::bewonersadresVan(**before));
                !s)
                return s;
        return tx.commit();
    });
}
