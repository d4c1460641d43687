#include "members/MemberWriter.h"

#include "core/Clock.h"
#include "core/Procedures.h"
#include "members/MemberRules.h"

#include <limits>

MemberWriter::MemberWriter(Database& db) : m_db(db)
{
    // Without readable definitions the extra fields are left out and LEDEN is still written.
    m_velden = members::leesExtraVelden(db).valueOr({});
}

MemberWriter::~MemberWriter() = default;

Result<qint32> MemberWriter::recordIdVan(qint64 reeks, const QTime& tijd)
{
    if (reeks <= 0)
        return UserError(QStringLiteral("GEENRECID"));
    const qint64 seconds =
        tijd.isValid() ? tijd.hour() * 3600 + tijd.minute() * 60 + tijd.second() : 0;
    const qint64 key = reeks * 100000 + seconds;
    if (key > std::numeric_limits<qint32>::max())
        return UserError(QStringLiteral("MAXRECID"));
    return qint32(key);
}

Result<qint32> MemberWriter::nieuwRecordId(Database& db)
{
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

Status MemberWriter::insert(MemberRecord& record, const Invoegen& how)
{
    const QVariant given = record.value(QStringLiteral("RECORD_ID"));
    bool numeric = false;
    const qint64 value = given.isNull() ? 0 : given.toLongLong(&numeric);
    if (!given.isNull() && !numeric)
        return UserError::text(
            QStringLiteral("'%1' is geen geldige RECORD_ID.").arg(given.toString()));
    qint32 recordId = 0;
    if (value == 0) {
        // A member never gets a key built from a missing sequence value.
        auto fresh = nieuwRecordId(m_db);
        if (!fresh)
            return fresh.error();
        recordId = *fresh;
    } else if (value < 10000 && !how.bewaarRecordId) {
        auto built = recordIdVan(value, Clock::now().time());
        if (!built)
            return built.error();
        recordId = *built;
    } else if (value < 0 || value > std::numeric_limits<qint32>::max()) {
        return UserError::text(QStringLiteral("'%1' is geen geldige RECORD_ID.").arg(value));
    } else {
        recordId = qint32(value);
    }

    MemberRecord stored = record;
    stored.setValue(QStringLiteral("RECORD_ID"), recordId);
    stored.setValue(QStringLiteral("GEWIJZIGD"), stored.flag(QStringLiteral("BONDSLID")) ? 11 : 10);
    auto leden = members::MaakLedenInsertSQL(recordId, stored, how.opties);
    if (!leden)
        return leden.error();
    auto ext = members::MaakExtLedenSQL(recordId, stored, m_velden, true);
    if (!ext)
        return ext.error();

    Transaction tx(m_db);
    if (!tx.isActive())
        return tx.startStatus();
    if (auto r = run(*leden); !r)
        return r.error();
    if (ext->has_value())
        if (auto r = run(**ext); !r)
            return r.error();
    if (const Status s = tx.commit(); !s)
        return s;

    record.setValue(QStringLiteral("RECORD_ID"), recordId);
    record.setValue(QStringLiteral("GEWIJZIGD"), stored.value(QStringLiteral("GEWIJZIGD")));
    record.setValue(QStringLiteral("NUMMER"),
                    members::huisnummertekst(record.value(QStringLiteral("HUISNUMMER")),
                                             record.text(QStringLiteral("TOEVOEGING"))));
    record.setValue(QStringLiteral("VERJAARDAG"),
                    members::verjaardag(record.date(QStringLiteral("GEBOREN"))));
    if (how.opties.hoofdbewonerGewijzigd && record.integer(QStringLiteral("HOOFDBEW")) == -1)
        record.setValue(QStringLiteral("HOOFDBEW"), -3);
    return {};
}

Status MemberWriter::update(MemberRecord& record, const members::LedenSchrijfOpties& opties)
{
    auto leden = members::MaakLedenUpdateSQL(record, opties);
    if (!leden)
        return leden.error();
    const qint32 recordId = record.integer(QStringLiteral("RECORD_ID"));
    auto ext = members::MaakExtLedenSQL(recordId, record, m_velden, false);
    if (!ext)
        return ext.error();

    Transaction tx(m_db);
    if (!tx.isActive())
        return tx.startStatus();
    auto changed = run(*leden);
    if (!changed)
        return changed.error();
    if (*changed == 0)
        return UserError::text(QStringLiteral(
            "Het lid is niet gevonden; het is misschien op een andere werkplek verwijderd."));
    if (ext->has_value())
        if (auto r = run(**ext); !r)
            return r.error();
    if (const Status s = tx.commit(); !s)
        return s;

    if (record.contains(QStringLiteral("HUISNUMMER")) &&
        record.contains(QStringLiteral("TOEVOEGING")))
        record.setValue(QStringLiteral("NUMMER"),
                        members::huisnummertekst(record.value(QStringLiteral("HUISNUMMER")),
                                                 record.text(QStringLiteral("TOEVOEGING"))));
    if (record.contains(QStringLiteral("GEBOREN")))
        record.setValue(QStringLiteral("VERJAARDAG"),
                        members::verjaardag(record.date(QStringLiteral("GEBOREN"))));
    if (opties.hoofdbewonerGewijzigd && record.integer(QStringLiteral("HOOFDBEW")) == -1)
        record.setValue(QStringLiteral("HOOFDBEW"), -3);
    return {};
}

Status MemberWriter::remove(qint32 recordId)
{
    if (m_bndLeden < 0)
        m_bndLeden = m_db.tableExists(QStringLiteral("BNDLEDEN")) ? 1 : 0;
    Transaction tx(m_db);
    if (!tx.isActive())
        return tx.startStatus();
    for (const SqlStatement& st : members::MaakLedenDeleteSQL(recordId, m_bndLeden == 1))
        if (auto r = run(st); !r)
            return r.error();
    return tx.commit();
}
