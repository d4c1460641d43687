/*
 * Reads groups and memberships through views and writes them only through stored procedures.
 * Groups are checked by groepregels and their codes trimmed and upper-cased before any write.
 * Groepstoewijzing holds one member's ticks: laad, then zet or wissel, then opslaan, which writes
 * only the differences from what laad found. groepssamenstelling applies one bulk action to many
 * members, one call per member, with progress and cancel.
 */
#include "members/Groepen.h"

#include "core/EntryChecks.h"
#include "core/Procedures.h"
#include "core/Retry.h"
#include "core/tpclsysteemvar.h"

#include <QSqlRecord>
#include <algorithm>

namespace members {

namespace {

// The order must match the parameters of SP_GROEPEN_ADD, which SP_GROEPEN_UPD takes after the old
// code; the list ends with a fixed 0.
QVariantList waarden(const Groep& g)
{
    return {g.code,     g.contactpersoon,
            g.trainer,  g.telefoon,
            g.locatie1, g.locatie2,
            g.tijden,   QVariant::fromValue(g.contributie),
            g.vrijveld, 0};
}

// The procedure's result is dropped; only its error is kept.
Status roep(Database& db, const char* procedure, const QVariantList& values)
{
    auto r = procedures::call(db, QString::fromLatin1(procedure), values);
    if (!r)
        return r.error();
    return {};
}

} // namespace

// The length is that of the trimmed code, so "  ABC  " counts as 3 and an 11-character code fails.
// A non-empty text from checkFieldRange is the error shown to the user.
Status groepregels(const Groep& g)
{
    if (g.code.trimmed().isEmpty())
        return UserError::text(QStringLiteral("De groepscode mag niet leeg zijn."));
    if (g.code.trimmed().size() > 10)
        return UserError::text(QStringLiteral("De groepscode is langer dan 10 tekens."));
    const QString bereik = entry::checkFieldRange(g.contributie, 6, true);
    if (!bereik.isEmpty())
        return UserError::text(bereik);
    return {};
}

Result<QList<Groep>> groepen(Database& db)
{
    auto rows =
        db.select({"select GROEPSCODE, CONTACTPRS, TRAINER, TELEFOON, LOCATIE1, "
                   "LOCATIE2, TIJDEN, CONTRIB, VRIJVELD from V_GROEPEN order by GROEPSCODE"});
    if (!rows)
        return rows.error();
    QList<Groep> out;
    for (const QSqlRecord& r : *rows) {
        Groep g;
        g.code = r.value(0).toString();
        g.contactpersoon = r.value(1).toString();
        g.trainer = r.value(2).toString();
        g.telefoon = r.value(3).toString();
        g.locatie1 = r.value(4).toString();
        g.locatie2 = r.value(5).toString();
        g.tijden = r.value(6).toString();
        // A contribution that cannot be read as Money becomes a default Money instead of failing
        // the whole read.
        g.contributie = Money::fromVariant(r.value(7)).value_or(Money());
        g.vrijveld = r.value(8).toString();
        out << g;
    }
    return out;
}

Status groepToevoegen(Database& db, const Groep& groep)
{
    // The check runs on the code as entered; the upper-casing after it stores "ab" as "AB".
    if (const Status s = groepregels(groep); !s)
        return s;
    Groep g = groep;
    g.code = g.code.trimmed().toUpper();
    return roep(db, "SP_GROEPEN_ADD", waarden(g));
}

Status groepWijzigen(Database& db, const QString& oudeCode, const Groep& groep)
{
    if (const Status s = groepregels(groep); !s)
        return s;
    Groep g = groep;
    g.code = g.code.trimmed().toUpper();
    // The old code goes first and is passed as given, not trimmed or upper-cased.
    return roep(db, "SP_GROEPEN_UPD", QVariantList{oudeCode} + waarden(g));
}

Status groepVerwijderen(Database& db, const QString& code)
{
    return roep(db, "SP_GROEPEN_DEL", {code});
}

Result<bool> zijnErGroepen(Database& db)
{
    // Only whether a row exists matters: an empty result gives false.
    auto v = db.selectFirst({"select first 1 GROEPSCODE from GROEPEN"});
    if (!v)
        return v.error();
    return v->has_value();
}

Status schrijfUseGroepen(Database& db, tpclsysteemvar& settings)
{
    auto er = zijnErGroepen(db);
    if (!er)
        return er.error();
    return settings.write(QStringLiteral("Diversen"), QStringLiteral("UseGroepen"),
                          *er ? QStringLiteral("1") : QStringLiteral("0"));
}

Result<QList<Lidgroep>> groepenPerLid(Database& db, qint32 recordId)
{
    auto rows = db.select({"select GROEPSCODE, CONTRIB from SP_GROEPEN_PER_LID(?)", {recordId}});
    if (!rows)
        return rows.error();
    QList<Lidgroep> out;
    for (const QSqlRecord& r : *rows)
        out << Lidgroep{r.value(0).toString(), Money::fromVariant(r.value(1)).value_or(Money())};
    return out;
}

// A failed read leaves both outputs as they were. Both are appended to, so the caller sets their
// start values. Example: groups A (10,00), B (0) and C (5,00) add 15,00 and "A/C/".
void getgroepsdata(Database& db, qint32 recordId, Money& bedrag, QString& omschrijving)
{
    auto groepen = groepenPerLid(db, recordId);
    if (!groepen)
        return;
    for (const Lidgroep& g : *groepen) {
        if (g.contributie.isZero())
            continue;
        bedrag += g.contributie;
        omschrijving += g.code.trimmed() + u'/';
    }
}

// Both reads come before any member changes, so a failure leaves the previous state whole. Groups
// of the member missing from the current list are left out.
Status Groepstoewijzing::laad(Database& db, qint32 recordId)
{
    auto alle = db.select({"select GROEPSCODE from V_GROEPEN order by GROEPSCODE"});
    if (!alle)
        return alle.error();
    auto eigen = groepenPerLid(db, recordId);
    if (!eigen)
        return eigen.error();
    m_recordId = recordId;
    m_codes.clear();
    for (const QSqlRecord& r : *alle)
        m_codes << r.value(0).toString();
    m_opgeslagen.clear();
    for (const Lidgroep& g : *eigen)
        if (m_codes.contains(g.code))
            m_opgeslagen.insert(g.code);
    m_aan = m_opgeslagen;
    m_gewijzigd = false;
    return {};
}

// Unknown codes are ignored. Any known code sets the changed flag, even when the tick already had
// that value.
void Groepstoewijzing::zet(const QString& code, bool aan)
{
    if (!m_codes.contains(code))
        return;
    if (aan)
        m_aan.insert(code);
    else
        m_aan.remove(code);
    m_gewijzigd = true;
}

// Follows m_codes, so the result is in code order; verwijderd below does the same.
QStringList Groepstoewijzing::toegevoegd() const
{
    QStringList out;
    for (const QString& c : m_codes)
        if (m_aan.contains(c) && !m_opgeslagen.contains(c))
            out << c;
    return out;
}

QStringList Groepstoewijzing::verwijderd() const
{
    QStringList out;
    for (const QString& c : m_codes)
        if (!m_aan.contains(c) && m_opgeslagen.contains(c))
            out << c;
    return out;
}

Result<int> Groepstoewijzing::opslaan(Database& db)
{
    const QStringList erbij = toegevoegd();
    const QStringList eraf = verwijderd();
    // No differences means no transaction and a count of 0.
    if (erbij.isEmpty() && eraf.isEmpty())
        return 0;
    // The differences are the same the second time: after a conflict they are written again.
    const Status written = retryOnConflict(!db.inTransaction(), [&]() -> Status {
        Transaction tx(db);
        if (!tx.isActive())
            return tx.startStatus();
        for (const QString& c : eraf)
            if (const Status s = roep(db, "SP_GROEPREL_DEL", {m_recordId, c}); !s)
                return s;
        for (const QString& c : erbij)
            if (const Status s = roep(db, "SP_GROEPREL_ADD", {m_recordId, c}); !s)
                return s;
        return tx.commit();
    });
    if (!written)
        return written.error();
    // The stored set is updated only after the commit succeeded, so a failed save can be tried
    // again with the same differences.
    m_opgeslagen = m_aan;
    // Example: two groups added and one removed gives 3.
    return int(erbij.size() + eraf.size());
}

QString groepsactieTekst(Groepsactie actie, const QString& code)
{
    switch (actie) {
    case Groepsactie::Indelen:
        return QStringLiteral("indelen bij de groep ") + code.trimmed();
    case Groepsactie::Verwijderen:
        return QStringLiteral("verwijderen uit de groep ") + code.trimmed();
    case Groepsactie::UitAlleGroepen:
        break;
    }
    // UitAlleGroepen ends here and ignores the code.
    return QStringLiteral("uit alle groepen verwijderen");
}

Result<int> groepssamenstelling(Database& db, const QList<qint32>& recordIds, Groepsactie actie,
                                const QString& code, Progress& progress)
{
    // Only the all-groups action may run without a code.
    if (actie != Groepsactie::UitAlleGroepen && code.trimmed().isEmpty())
        return UserError::text(QStringLiteral("Kies een groep."));
    QString title = groepsactieTekst(actie, code);
    // The text is never empty, so its first character exists and is capitalized for the progress
    // title: "Indelen bij de groep A".
    title[0] = title[0].toUpper();
    progress.start(title, int(recordIds.size()), true);
    int verwerkt = 0;
    // There is no transaction around the loop: members already handled keep their changes when a
    // cancel or error stops it.
    for (qint32 id : recordIds) {
        // The cancel is seen before each member, so the count gives the members visited.
        if (progress.cancelled())
            break;
        ++verwerkt;
        Status s;
        switch (actie) {
        case Groepsactie::Indelen:
            s = roep(db, "SP_GROEPREL_ADD", {id, code});
            break;
        case Groepsactie::Verwijderen:
            s = roep(db, "SP_GROEPREL_DEL", {id, code});
            break;
        case Groepsactie::UitAlleGroepen: {
            auto eigen = groepenPerLid(db, id);
            if (!eigen) {
                s = eigen.error();
                break;
            }
            // The first failing removal ends this member, and the error check below then ends the
            // whole action.
            for (const Lidgroep& g : *eigen)
                if (s = roep(db, "SP_GROEPREL_DEL", {id, g.code}); !s)
                    break;
            break;
        }
        }
        // An error returns at once, before finish() is called.
        if (!s)
            return s.error();
        progress.step(verwerkt);
    }
    progress.finish();
    return verwerkt;
}

} // namespace members
