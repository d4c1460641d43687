#pragma once

#include "core/Database.h"
#include "core/Result.h"
#include "members/ExtraFields.h"
#include "members/MemberRecord.h"
#include "members/MemberStatements.h"

#include <QTime>
#include <map>
#include <memory>

// Stores members: every save and delete of a member goes through here, whether it comes from a
// member dataset, an import or the generator. A save writes LEDEN and EXTLEDEN as one
// transaction; when it fails nothing is stored and the record keeps the values it was given.
class MemberWriter
{
public:
    struct Invoegen
    {
        // Keep the RECORD_ID the record brings (an import of members from elsewhere), instead
        // of building one for a value below 10000.
        bool bewaarRecordId = false;
        members::LedenSchrijfOpties opties;
    };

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
    // other. On success the record holds the stored RECORD_ID, GEWIJZIGD, NUMMER and VERJAARDAG.
    Status insert(MemberRecord& record, const Invoegen& how);
    Status insert(MemberRecord& record) { return insert(record, Invoegen{}); }
    // An existing member: the columns the record holds; NUMMER and VERJAARDAG derived again.
    Status update(MemberRecord& record, const members::LedenSchrijfOpties& opties = {});
    // Removes the member with its extra fields (and its row of the old federation table, where
    // that still exists), all or nothing.
    Status remove(qint32 recordId);

    // A key for a new member from PR_GETRECORDID: value × 100000 + seconds since midnight.
    // Refused when the database gives no value, and when the key would not fit in 32 bits.
    static Result<qint32> nieuwRecordId(Database& db);
    static Result<qint32> recordIdVan(qint64 reeks, const QTime& tijd);

private:
    Result<int> run(const SqlStatement& statement);

    Database& m_db;
    QList<members::ExtraVeld> m_velden;
    std::map<QString, std::unique_ptr<PreparedStatement>> m_prepared;
    int m_bndLeden = -1; // whether BNDLEDEN exists; -1 not looked up yet
};
