/*
 * Keeps the main-resident and co-resident fields of LEDEN in step with the members who share an
 * address. Queries start from one address condition with bound values. The rows found are reduced
 * to Bewoner values, bewonersstatus picks the main resident, and only members whose pair of fields
 * differs are written back. A single address is recalculated in its own transaction with retry on
 * conflict, and the whole table in batches of addresses. Moving co-residents writes their new
 * address and then recalculates the old and the new address inside one transaction.
 */
#include "members/Bewoners.h"

#include "core/Retry.h"
#include "members/ChangeStatus.h"
#include "members/MemberRecord.h"
#include "members/MemberRules.h"
#include "members/MemberSelect.h"
#include "members/MemberWriter.h"

#include <QHash>
#include <algorithm>

namespace members {

namespace {

// A date the old program wrote for "no date" counts as none.
QDate datum(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    // A QDateTime is cut to its date, and any other type goes through toDate.
    const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
    // Dates up to and including 1899-12-30 give an invalid QDate, so an OPZEGDATUM of 1899-12-30
    // makes the member count as not cancelled.
    return d.isValid() && d > QDate(1899, 12, 30) ? d : QDate();
}

// Turns a HOOFDBEW code into a preference rank for bewonersstatus, lower first: -3 gives 0, -2
// gives 1, -1 gives 2, and 0 or any other value gives 3.
int rang(int hoofdbew)
{
    switch (hoofdbew) {
    case -3:
        return 0;
    case -2:
        return 1;
    case -1:
        return 2;
    default:
        return 3;
    }
}

// The conditions that find the members of an address; the values are bound.
SqlCondition adresvoorwaarde(const Bewonersadres& a, const QString& prefix = {})
{
    // The prefix goes before every column so a caller can qualify them with a table alias. The
    // params follow the placeholders in order: postcode, suffix, then the house number when
    // present.
    SqlCondition c;
    // Any non-zero HISTORIE counts as history and a null one as active, so both the -1 written
    // here and other true values match.
    const QString hist = a.historie != 0 ? QStringLiteral("coalesce(%1HISTORIE, 0) <> 0")
                                         : QStringLiteral("coalesce(%1HISTORIE, 0) = 0");
    // The suffix is compared upper-cased with null read as empty, so the bound value is
    // upper-cased too: 'a' matches 'A', and an empty suffix matches a null column.
    c.text = QStringLiteral("%1POSTCODE = ? and upper(coalesce(%1TOEVOEGING, '')) = ? and ")
                 .arg(prefix) +
             hist.arg(prefix);
    c.params << a.postcode << a.toevoeging.toUpper();
    // A missing house number needs 'is null', because '= ?' bound to null matches no row in SQL.
    if (a.huisnummer.isNull()) {
        c.text += QStringLiteral(" and %1HUISNUMMER is null").arg(prefix);
    } else {
        c.text += QStringLiteral(" and %1HUISNUMMER = ?").arg(prefix);
        c.params << a.huisnummer.toInt();
    }
    return c;
}

// voor and na are matched by index, so voor must hold at least as many members as na, in the same
// order. The first failed update stops the loop and is returned. gewijzigd, when given, counts the
// rows actually written.
Status schrijfStatussen(Database& db, const QList<Bewoner>& voor, const QList<Bewonersstatus>& na,
                        int* gewijzigd)
{
    for (int i = 0; i < na.size(); ++i) {
        if (voor[i].hoofdbew == na[i].hoofdbew && voor[i].medebew == na[i].medebew)
            continue;
        auto r = db.execute({"update LEDEN set HOOFDBEW = ?, MEDEBEW = ? where RECORD_ID = ?",
                             {na[i].hoofdbew, na[i].medebew, na[i].recordId}});
        if (!r)
            return r.error();
        if (gewijzigd)
            ++*gewijzigd;
    }
    return {};
}

Bewoner bewonerVan(const QSqlRecord& r)
{
    Bewoner b;
    b.recordId = r.value(QStringLiteral("RECORD_ID")).toInt();
    b.hoofdbew = r.value(QStringLiteral("HOOFDBEW")).toInt();
    b.medebew = r.value(QStringLiteral("MEDEBEW")).toInt();
    b.opzegdatum = datum(r.value(QStringLiteral("OPZEGDATUM")));
    b.geboren = datum(r.value(QStringLiteral("GEBOREN")));
    return b;
}

// Makes every member a household of its own: main resident -1 and no co-resident mark.
QList<Bewonersstatus> iederAlleen(const QList<Bewoner>& leden)
{
    QList<Bewonersstatus> out;
    for (const Bewoner& b : leden)
        out << Bewonersstatus{b.recordId, -1, 0};
    return out;
}

} // namespace

bool Bewonersadres::isVolledig() const
{
    // A postcode of only spaces counts as missing.
    return !huisnummer.isNull() && !postcode.trimmed().isEmpty();
}

Bewonersadres bewonersadresVan(const MemberRecord& r)
{
    Bewonersadres a;
    a.postcode = r.text(QStringLiteral("POSTCODE"));
    const QVariant nr = r.value(QStringLiteral("HUISNUMMER"));
    // A house number that is null, invalid or only whitespace stays a null variant, which makes
    // the address incomplete.
    if (!nr.isNull() && nr.isValid() && !nr.toString().trimmed().isEmpty())
        a.huisnummer = nr.toInt();
    a.toevoeging = r.text(QStringLiteral("TOEVOEGING"));
    // The flag becomes -1 or 0, the two values the grouping key and the status code compare.
    a.historie = r.flag(QStringLiteral("HISTORIE")) ? -1 : 0;
    return a;
}

QList<Bewonersstatus> bewonersstatus(const QList<Bewoner>& leden, int historie)
{
    QList<Bewonersstatus> out;
    if (leden.isEmpty())
        return out;
    // Orders members by preference, so min_element yields the most preferred one. With historie 0,
    // a member without a cancellation date precedes one with, and of two cancelled members the
    // earlier date wins; in history the dates are ignored. Then come the HOOFDBEW rank, a known
    // birth date before an unknown one, the earlier birth date, and finally the lower RECORD_ID,
    // which keeps the order strict.
    const auto voor = [historie](const Bewoner& a, const Bewoner& b) {
        if (historie == 0) {
            const bool ao = a.opzegdatum.isValid();
            const bool bo = b.opzegdatum.isValid();
            if (ao != bo)
                return !ao;
            if (ao && a.opzegdatum != b.opzegdatum)
                return a.opzegdatum < b.opzegdatum;
        }
        if (rang(a.hoofdbew) != rang(b.hoofdbew))
            return rang(a.hoofdbew) < rang(b.hoofdbew);
        const bool ag = a.geboren.isValid();
        const bool bg = b.geboren.isValid();
        if (ag != bg)
            return ag;
        if (ag && a.geboren != b.geboren)
            return a.geboren < b.geboren;
        return a.recordId < b.recordId;
    };
    // The early return above guarantees a non-empty list, so gekozen always points at a member.
    const auto gekozen = std::min_element(leden.begin(), leden.end(), voor);
    const int aantal = int(leden.size());
    for (const Bewoner& b : leden) {
        // Everyone starts as non-main, and is a co-resident only when there are two or more.
        Bewonersstatus s{b.recordId, 0, aantal == 1 ? 0 : -1};
        if (b.recordId == gekozen->recordId)
            s.hoofdbew = aantal >= 2 && (b.hoofdbew == -3 || b.hoofdbew == -2) ? -2 : -1;
        out << s;
    }
    return out;
}

namespace {

// Read, computation and writes share one transaction, and any failure returns before the commit.
// An incomplete address gives every member a household of its own.
Status herberekenOnce(Database& db, const Bewonersadres& adres)
{
    const SqlCondition waar = adresvoorwaarde(adres);
    Transaction tx(db);
    if (!tx.isActive())
        return tx.startStatus();
    auto rows = db.select(
        {QStringLiteral("select RECORD_ID, HOOFDBEW, MEDEBEW, OPZEGDATUM, GEBOREN from LEDEN "
                        "where ") +
             waar.text,
         waar.params});
    if (!rows)
        return rows.error();
    QList<Bewoner> leden;
    for (const QSqlRecord& r : *rows)
        leden << bewonerVan(r);
    const QList<Bewonersstatus> na =
        adres.isVolledig() ? bewonersstatus(leden, adres.historie) : iederAlleen(leden);
    if (const Status s = schrijfStatussen(db, leden, na, nullptr); !s)
        return s;
    return tx.commit();
}

} // namespace

// The first argument is true only when no transaction is open yet; it is false when
// verhuismedebewoners calls this inside its own.
Status herberekenbewoners(Database& db, const Bewonersadres& adres)
{
    // A member of the address changed meanwhile on another workstation: read it again.
    return retryOnConflict(!db.inTransaction(), [&] { return herberekenOnce(db, adres); });
}

Result<int> herberekenalleadressen(Database& db, Progress& progress)
{
    struct Lid
    {
        Bewonersadres adres;
        Bewoner bewoner;
    };
    // The count only sizes the list; the read below does not depend on it.
    auto aantal = db.selectValue({"select count(*) from LEDEN"});
    if (!aantal)
        return aantal.error();
    QList<Lid> leden;
    leden.reserve(aantal->toInt());
    // One pass reads each member together with its address fields, so no query per address is
    // needed.
    const Status gelezen = db.forEachRow(
        {"select RECORD_ID, HOOFDBEW, MEDEBEW, OPZEGDATUM, GEBOREN, POSTCODE, HUISNUMMER, "
         "TOEVOEGING, HISTORIE from LEDEN"},
        [&leden](const QSqlRecord& r) {
            Lid l;
            l.bewoner = bewonerVan(r);
            l.adres.postcode = r.value(QStringLiteral("POSTCODE")).toString();
            if (!r.value(QStringLiteral("HUISNUMMER")).isNull())
                l.adres.huisnummer = r.value(QStringLiteral("HUISNUMMER")).toInt();
            l.adres.toevoeging = r.value(QStringLiteral("TOEVOEGING")).toString();
            l.adres.historie = db::toBool(r.value(QStringLiteral("HISTORIE"))) ? -1 : 0;
            leden << l;
            return true;
        });
    if (!gelezen)
        return gelezen.error();

    // Group by the address the way the database compares it.
    const auto sleutel = [](const Bewonersadres& a) {
        // The parts are joined by the unit-separator character to keep them apart. A null number
        // becomes '-' and the suffix is upper-cased, as the database condition compares it:
        // postcode 1234AB, number 12, suffix b, active gives 1234AB, 12, B and 0 joined by that
        // character.
        return a.postcode + u'\x1f' +
               (a.huisnummer.isNull() ? QStringLiteral("-") : a.huisnummer.toString()) + u'\x1f' +
               a.toevoeging.toUpper() + u'\x1f' + QString::number(a.historie);
    };
    QHash<QString, QList<int>> adressen;
    // volgorde keeps addresses in the order first met, so batches and progress follow the member
    // read order rather than the hash order.
    QStringList volgorde;
    for (int i = 0; i < leden.size(); ++i) {
        const QString k = sleutel(leden[i].adres);
        auto it = adressen.find(k);
        if (it == adressen.end()) {
            volgorde << k;
            it = adressen.insert(k, {});
        }
        it->append(i);
    }

    progress.start(QStringLiteral("Hoofdbewoners en medebewoners herberekenen"),
                   int(volgorde.size()), true);
    int gewijzigd = 0;
    constexpr int batch = 500;
    // Each batch of up to 500 addresses is one transaction. A cancel is seen only between batches
    // and leaves earlier batches committed.
    for (int start = 0; start < volgorde.size(); start += batch) {
        if (progress.cancelled())
            break;
        Transaction tx(db);
        if (!tx.isActive())
            return tx.startStatus().error();
        const int eind = std::min(int(volgorde.size()), start + batch);
        for (int k = start; k < eind; ++k) {
            const QList<int>& index = adressen[volgorde[k]];
            QList<Bewoner> bewoners;
            for (int i : index)
                bewoners << leden[i].bewoner;
            // All members of a group share the key, so the first one's address stands for the
            // whole group.
            const Bewonersadres& a = leden[index.first()].adres;
            const QList<Bewonersstatus> na =
                a.isVolledig() ? bewonersstatus(bewoners, a.historie) : iederAlleen(bewoners);
            if (const Status s = schrijfStatussen(db, bewoners, na, &gewijzigd); !s)
                return s.error();
        }
        if (const Status s = tx.commit(); !s)
            return s.error();
        // Progress counts addresses done, not members.
        progress.step(eind);
    }
    progress.finish();
    // The total is the number of members written, over all committed batches.
    return gewijzigd;
}

Result<QList<QSqlRecord>> medebewoners(Database& db, const Bewonersadres& adres, qint32 behalve)
{
    // An incomplete address has no co-residents, so an empty list is returned without a query.
    if (!adres.isVolledig())
        return QList<QSqlRecord>();
    SqlCondition waar = adresvoorwaarde(adres);
    // behalve leaves out one record; with the default 0, only a record with key 0 is excluded.
    waar.text += QStringLiteral(" and RECORD_ID <> ?");
    waar.params << behalve;
    // Members with a main-resident code of -3, -2 or -1 sort before the rest, then by RECORD_ID.
    return db.select(
        {QStringLiteral("select RECORD_ID, STRAAT, TELEFOON, BGNUMMER, HOOFDBEW, MEDEBEW, "
                        "OPZEGDATUM, BONDSLID, GEWIJZIGD from LEDEN where ") +
             waar.text +
             QStringLiteral(" order by case when HOOFDBEW in (-3, -2, -1) then 0 else 1 end, "
                            "RECORD_ID"),
         waar.params});
}

Result<QList<QSqlRecord>> ledenOpAdres(Database& db, const Bewonersadres& adres)
{
    if (!adres.isVolledig())
        return QList<QSqlRecord>();
    const SqlCondition waar = adresvoorwaarde(adres);
    return db.select({QStringLiteral("select RECORD_ID, LIDNR, VOORLETTERS, TUSSENVOEGSEL, NAAM, "
                                     "GEBOREN, HOOFDBEW from LEDEN where ") +
                          waar.text + QStringLiteral(" order by RECORD_ID"),
                      waar.params});
}

Adresgegevens Adresgegevens::van(const MemberRecord& r)
{
    Adresgegevens a;
    a.straat = r.text(QStringLiteral("STRAAT"));
    const QVariant nr = r.value(QStringLiteral("HUISNUMMER"));
    // The same house-number rule as in bewonersadresVan: a blank number stays null.
    if (!nr.isNull() && nr.isValid() && !nr.toString().trimmed().isEmpty())
        a.huisnummer = nr.toInt();
    a.toevoeging = r.text(QStringLiteral("TOEVOEGING"));
    a.nummer = r.text(QStringLiteral("NUMMER"));
    a.postcode = r.text(QStringLiteral("POSTCODE"));
    a.plaats = r.text(QStringLiteral("PLAATS"));
    a.telefoon = r.text(QStringLiteral("TELEFOON"));
    return a;
}

bool Adresgegevens::zelfdeAdres(const Adresgegevens& o) const
{
    return straat == o.straat && huisnummer == o.huisnummer && toevoeging == o.toevoeging &&
           postcode == o.postcode && plaats == o.plaats && telefoon == o.telefoon;
}

bool Adresgegevens::zelfdeSleutel(const Adresgegevens& o) const
{
    return huisnummer == o.huisnummer &&
           toevoeging.compare(o.toevoeging, Qt::CaseInsensitive) == 0 && postcode == o.postcode &&
           telefoon == o.telefoon;
}

Result<int> verhuismedebewoners(Database& db, const Bewonersadres& oud, const Adresgegevens& nieuw,
                                qint32 verhuisder)
{
    // The whole move is one transaction: herberekenbewoners runs inside it, and any failure
    // returns before the commit.
    Transaction tx(db);
    if (!tx.isActive())
        return tx.startStatus().error();
    auto rows = medebewoners(db, oud, verhuisder);
    if (!rows)
        return rows.error();
    MemberWriter writer(db);
    for (const QSqlRecord& r : *rows) {
        MemberRecord lid;
        lid.setValue(QStringLiteral("RECORD_ID"), r.value(QStringLiteral("RECORD_ID")).toInt());
        lid.setValue(QStringLiteral("STRAAT"), nieuw.straat);
        lid.setValue(QStringLiteral("HUISNUMMER"), nieuw.huisnummer);
        lid.setValue(QStringLiteral("TOEVOEGING"), nieuw.toevoeging);
        lid.setValue(QStringLiteral("POSTCODE"), nieuw.postcode);
        lid.setValue(QStringLiteral("PLAATS"), nieuw.plaats);
        lid.setValue(QStringLiteral("TELEFOON"), nieuw.telefoon);
        Wijziging w;
        w.edit = true;
        // Bond membership and being cancelled are the same before and after, so wijzigstatus sees
        // a plain edit on top of the previous GEWIJZIGD.
        w.bondVoor = w.bondNa = db::toBool(r.value(QStringLiteral("BONDSLID")));
        w.opgezegdVoor = w.opgezegdNa = datum(r.value(QStringLiteral("OPZEGDATUM"))).isValid();
        w.vorige = r.value(QStringLiteral("GEWIJZIGD")).toInt();
        lid.setValue(QStringLiteral("GEWIJZIGD"), wijzigstatus(w));
        if (auto moved = writer.update(lid); !moved)
            return moved.error();
    }
    // The new address keeps the old history state. Both addresses are recalculated, because the
    // members leaving change the old household and join the new one.
    Bewonersadres naar = oud;
    naar.postcode = nieuw.postcode;
    naar.huisnummer = nieuw.huisnummer;
    naar.toevoeging = nieuw.toevoeging;
    for (const Bewonersadres& a : {oud, naar})
        if (const Status s = herberekenbewoners(db, a); !s)
            return s.error();
    if (const Status s = tx.commit(); !s)
        return s.error();
    // The count is of the co-residents found, with the mover excluded.
    return int(rows->size());
}

} // namespace members
