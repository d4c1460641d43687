#pragma once

#include "core/Database.h"
#include "core/Result.h"
#include "members/Bewoners.h"
#include "members/ExtraFields.h"
#include "members/MemberRecord.h"
#include "members/MemberStatements.h"

#include <QTime>
#include <map>
#include <memory>
#include <optional>

// How a save of a member treats the household statuses of the addresses it touched (the old and
// the new address of a member that moved, the address of a new, cancelled or removed member).
enum class HouseholdUpdate {
    // Recalculated in the same transaction as the save.
    Recalculate,
    // Left to the caller, who settles the household first (the main resident the user chooses,
    // co-residents moving along) and recalculates the addresses the outcome names, or who
    // recalculates once after a bulk run.
    LeaveToCaller,
};

// Everything a caller decides about one save of a member; each option is visible at the call
// site.
struct MemberSaveOptions
{
    // A new member keeps the RECORD_ID it brings (an import of members from elsewhere), instead
    // of a value below 10000 being taken as the sequence part of a new key.
    bool keepRecordId = false;
    // The user chose this member as main resident during the edit: HOOFDBEW -1 is written as -3,
    // the marker the household recalculation turns into a kept choice.
    bool mainResidentChosen = false;
    // Also write the columns the invoicing and collection runs maintain (DEBET, NOTATOTAAL,
    // BETAALD and the values of the last direct-debit file). Off for ordinary member saves.
    bool invoicingColumns = false;
    // The member number of a new member was handed out by the program (numeric numbering): when
    // another workstation took it meanwhile, the member gets the next free number instead.
    bool renumberOnCollision = false;
    // The member as it was read before the edit. With it an update writes only the columns that
    // differ from it, and is refused (ErrorKind::Conflict) when another workstation changed one
    // of those columns meanwhile; what others changed in other columns stays. Without it every
    // column the record holds is written.
    std::optional<MemberRecord> original;
    HouseholdUpdate households = HouseholdUpdate::LeaveToCaller;
};

// What a save stored.
struct MemberSaveOutcome
{
    qint32 recordId = 0;
    // Every column of LEDEN (and the defined extra fields) as the database holds them after the
    // save, including what another workstation changed in columns this save did not write.
    MemberRecord stored;
    // The addresses whose household statuses the save may have changed, the old one first;
    // already recalculated with HouseholdUpdate::Recalculate.
    QList<members::Bewonersadres> touchedAddresses;
    // With `original`: the columns whose values this save wrote.
    QStringList writtenColumns;
};

// A save refused because another workstation changed the same data: the member as it is stored
// now and, per column the save wanted to write, the value found there.
struct MemberConflict
{
    MemberRecord stored;
    QStringList columns;
};

// Stores members: every save and delete of a member goes through here, whether it comes from a
// member dataset, an import or the generator. A save writes LEDEN and EXTLEDEN (and, when asked,
// the household statuses) as one transaction; when it fails nothing is stored and the record
// keeps the values it was given. A save that another workstation's concurrent write made fail
// is tried again (it reads what it compares inside its own transaction).
class MemberWriter
{
public:
    // Reads the extra-field definitions once; a writer that lives for a bulk run reuses them
    // and its prepared statements.
    explicit MemberWriter(Database& db);
    ~MemberWriter();
    MemberWriter(const MemberWriter&) = delete;
    MemberWriter& operator=(const MemberWriter&) = delete;

    const QList<members::ExtraVeld>& extraVelden() const { return m_velden; }

    // A new member. RECORD_ID: absent or 0 gets a new key from the database; below 10000 it is
    // the sequence part of a key (value × 100000 + seconds since midnight) unless it is to be
    // kept; otherwise kept. GEWIJZIGD becomes 11 for a member of the federation and 10 for any
    // other. On success the record holds the stored RECORD_ID, LIDNR, GEWIJZIGD, NUMMER,
    // VERJAARDAG and HOOFDBEW.
    Result<MemberSaveOutcome> insert(MemberRecord& record, const MemberSaveOptions& options = {});
    // An existing member: the columns the record holds (with `original`, those that changed);
    // NUMMER and VERJAARDAG derived again. On success the record holds the stored values of the
    // columns it has.
    Result<MemberSaveOutcome> update(MemberRecord& record, const MemberSaveOptions& options = {});
    // Removes the member with its extra fields (and its row of the old federation table, where
    // that still exists), all or nothing.
    Status remove(qint32 recordId, HouseholdUpdate households = HouseholdUpdate::LeaveToCaller);

    // After an update refused with ErrorKind::Conflict: what the other workstation stored.
    const std::optional<MemberConflict>& lastConflict() const { return m_conflict; }

    // A key for a new member from PR_GETRECORDID: value × 100000 + seconds since midnight; a
    // value past the keys that fit in 32 bits takes one of the keys the seconds never reach
    // (86400 to 99999 of a block). Refused when the database gives no value, and when those too
    // are used up.
    static Result<qint32> nieuwRecordId(Database& db);
    static Result<qint32> recordIdVan(qint64 reeks, const QTime& tijd);

    // The member as the database holds it now: every column of LEDEN and the defined extra
    // fields; nothing when it does not exist.
    Result<std::optional<MemberRecord>> read(qint32 recordId);

private:
    Result<int> run(const SqlStatement& statement);
    Result<MemberSaveOutcome> insertOnce(MemberRecord& record, const MemberSaveOptions& options,
                                         qint32 recordId);
    Result<MemberSaveOutcome> updateOnce(MemberRecord& record, const MemberSaveOptions& options);
    Status settleHouseholds(MemberSaveOutcome& outcome, const MemberSaveOptions& options);

    Database& m_db;
    QList<members::ExtraVeld> m_velden;
    std::map<QString, std::unique_ptr<PreparedStatement>> m_prepared;
    int m_bndLeden = -1; // whether BNDLEDEN exists; -1 not looked up yet
    std::optional<MemberConflict> m_conflict;
};
