/*
 * Reads a federation return file and applies each of its lines to the matching member of the
 * register, logging the lines it refuses. importeer reads the whole file as Windows-1252 text and
 * splits it into lines. For each line it parses the line, finds the member with zoekLid and
 * updates him with werkLidBij. Each update runs in its own transaction, so a refused line leaves
 * the lines before and after it applied. The refused lines and their reasons are gathered in
 * memory and written as one log beside the return file after the last line.
 */
#include "federation/Bondsimport.h"

#include "core/Messages.h"
#include "core/Windows1252.h"
#include "members/Bewoners.h"
#include "members/ChangeStatus.h"
#include "members/MemberRecord.h"
#include "members/MemberRules.h"
#include "members/MemberWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// A return file is a few hundred bytes per member; anything this large is not one.
constexpr qint64 kMaxBestand = qint64(64) * 1024 * 1024;

// The columns werkLidBij compares and may change, read again inside its transaction; the left join
// supplies the extra fields.
const char* const kLidSelect =
    "select L.RECORD_ID, L.NAAM, L.TUSSENVOEGSEL, L.VOORLETTERS, L.EXTRANAAM, L.STRAAT,\n"
    "  L.HUISNUMMER, L.TOEVOEGING, L.POSTCODE, L.PLAATS, L.TELEFOON, L.TELMOBIEL, L.GESLACHT,\n"
    "  L.GEBOREN, L.BONDSLID, L.OPZEGDATUM, L.GEWIJZIGD, L.HISTORIE, E.EXTRA1, E.EXTRA3,\n"
    "  E.EXTRA4, E.EXTRA5, E.EXTRA7\n"
    "from LEDEN L left join EXTLEDEN E on E.RECORD_ID = L.RECORD_ID\n"
    "where L.RECORD_ID = ?";

// Invalid, null and empty-string values are all empty; a string of spaces is not.
bool leeg(const QVariant& v)
{
    return !v.isValid() || v.isNull() ||
           (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// Two empty values are equal, and an empty value never equals a filled one. Dates compare as dates
// when either side is one, and everything else compares as text, so an integer 12 equals the
// string "12".
bool gelijk(const QVariant& a, const QVariant& b)
{
    if (leeg(a) || leeg(b))
        return leeg(a) && leeg(b);
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    return a.toString() == b.toString();
}

// Takes the query's single value. A null becomes an empty optional, which callers read as no
// member found, while a database error is passed on.
Result<std::optional<qint32>> eerste(Database& db, const SqlStatement& st)
{
    auto v = db.selectValue(st);
    if (!v)
        return v.error();
    if (v->isNull())
        return std::optional<qint32>();
    return std::optional<qint32>(v->toInt());
}

} // namespace

namespace federation {

// For number 1234 this gives Ret1234.txt in the export folder.
QString standaardRetourbestand(const QString& exportmap, const QString& verenigingsnummer)
{
    return QDir(exportmap).filePath(QStringLiteral("Ret") + verenigingsnummer +
                                    QStringLiteral(".txt"));
}

// The log goes in the folder of the return file, whatever that file is called.
QString retourlogbestand(const QString& retourbestand, const QString& verenigingsnummer)
{
    return QFileInfo(retourbestand)
        .dir()
        .filePath(QStringLiteral("RetLog") + verenigingsnummer + QStringLiteral(".txt"));
}

// Searches by member number, then by federation number, then by personal data. The first search
// that either finds a member or fails decides the result.
Result<std::optional<qint32>> zoekLid(Database& db, const TKNLTBImport& r)
{
    if (!r.LidNr.trimmed().isEmpty()) {
        // LIDNR is compared exactly as given; the trim only decides whether to search at all.
        auto id = eerste(db, {"select RECORD_ID from LEDEN where LIDNR = ?", {r.LidNr}});
        if (!id || id->has_value())
            return id;
    }
    // A line whose Mutatiecode is "1" is not searched by federation number. When several members
    // share the number, the lowest RECORD_ID is taken.
    if (r.Mutatiecode != u"1" && r.bondsnummer) {
        auto id = eerste(db, {"select first 1 E.RECORD_ID from EXTLEDEN E join LEDEN L on "
                              "L.RECORD_ID = E.RECORD_ID where E.EXTRA7 = ? order by E.RECORD_ID",
                              {*r.bondsnummer}});
        if (!id || id->has_value())
            return id;
    }
    // Without a date of birth a name and an address are too little to be sure of a member.
    if (!r.geboren.isValid())
        return std::optional<qint32>();
    // coalesce treats null text columns as empty, and "is not distinct from" lets a missing house
    // number on both sides match.
    return eerste(db, {"select first 1 RECORD_ID from LEDEN\n"
                       "where coalesce(NAAM, '') = ? and coalesce(VOORLETTERS, '') = ?\n"
                       "  and coalesce(POSTCODE, '') = ? and HUISNUMMER is not distinct from ?\n"
                       "  and coalesce(TOEVOEGING, '') = ? and coalesce(GESLACHT, '') = ?\n"
                       "  and GEBOREN = ?\n"
                       "order by RECORD_ID",
                       {r.Achternaam, r.Voorletters, r.Postcode,
                        r.huisnummer ? QVariant(*r.huisnummer) : QVariant(), r.Huisnummertoevoeging,
                        r.Geslacht, r.geboren}});
}

// Applies one line to one member in its own transaction and returns whether anything changed;
// false means the file only confirms the register. Every error returns before tx.commit, so
// nothing for this member is committed.
Result<bool> werkLidBij(Database& db, MemberWriter& writer, qint32 recordId, const TKNLTBImport& f)
{
    Transaction tx(db);
    if (!tx.isActive())
        return tx.startStatus().error();
    auto rij = db.selectFirst({QString::fromLatin1(kLidSelect), {recordId}});
    if (!rij)
        return rij.error();
    if (!rij->has_value())
        return UserError::text(QStringLiteral("lid is op een andere werkplek verwijderd"));
    MemberRecord voor;
    for (int i = 0; i < (*rij)->count(); ++i)
        voor.setValue((*rij)->fieldName(i), (*rij)->value(i));

    MemberRecord na = voor;
    const auto zet = [&na](const char* column, const QVariant& value) {
        na.setValue(QString::fromLatin1(column), value);
    };
    // An empty field of the file changes nothing.
    if (f.bondsnummer)
        zet("EXTRA7", *f.bondsnummer);
    // A new surname clears the infix, and the file's own infix below sets it again when the file
    // has one.
    if (!f.Achternaam.isEmpty()) {
        zet("NAAM", f.Achternaam);
        zet("TUSSENVOEGSEL", QString());
    }
    if (!f.Voorletters.isEmpty())
        zet("VOORLETTERS", f.Voorletters);
    if (!f.Tussenvoegsel.isEmpty())
        zet("TUSSENVOEGSEL", f.Tussenvoegsel);
    if (!f.Voornaam.isEmpty())
        zet("EXTRANAAM", f.Voornaam);
    if (!f.Straatnaam.isEmpty())
        zet("STRAAT", f.Straatnaam);
    // The number and suffix change together, so a number without a suffix clears the old suffix.
    if (f.huisnummer) {
        zet("HUISNUMMER", *f.huisnummer);
        zet("TOEVOEGING", f.Huisnummertoevoeging);
    }
    if (!f.Postcode.isEmpty())
        zet("POSTCODE", f.Postcode);
    if (!f.Plaats.isEmpty())
        zet("PLAATS", f.Plaats);
    if (!f.Landcode.isEmpty())
        zet("EXTRA1", f.Landcode);
    if (!f.Telefoon_thuis.isEmpty())
        zet("TELEFOON", f.Telefoon_thuis);
    // The federation keeps fax and mobile numbers in one field; only a mobile one is taken.
    if (f.Fax_mobiel.startsWith(u"06"))
        zet("TELMOBIEL", f.Fax_mobiel);
    if (!f.Geslacht.isEmpty())
        zet("GESLACHT", f.Geslacht);
    if (f.geboren.isValid())
        zet("GEBOREN", f.geboren);
    if (!f.Speelsterkte_enkel.isEmpty())
        zet("EXTRA3", f.Speelsterkte_enkel);
    if (!f.Speelsterkte_dubbel.isEmpty())
        zet("EXTRA4", f.Speelsterkte_dubbel);
    if (!f.Fotonummer.isEmpty())
        zet("EXTRA5", f.Fotonummer);

    // Only what differs is written, so that data the federation confirms is no change at all.
    MemberRecord wijziging;
    wijziging.setValue(QStringLiteral("RECORD_ID"), recordId);
    // RECORD_ID is always present, so a single column means nothing differs.
    for (const QString& column : na.columns())
        if (!gelijk(voor.value(column), na.value(column)))
            wijziging.setValue(column, na.value(column));
    if (wijziging.columns().size() == 1)
        return false;
    // NUMMER is derived from both.
    if (wijziging.contains(QStringLiteral("HUISNUMMER")) ||
        wijziging.contains(QStringLiteral("TOEVOEGING")))
        for (const char* c : {"HUISNUMMER", "TOEVOEGING"})
            wijziging.setValue(QString::fromLatin1(c), na.value(QString::fromLatin1(c)));

    // The member register's own rules hold for the federation's data too.
    if (wijziging.contains(QStringLiteral("GESLACHT")))
        if (const Status s = members::geslachtregel(f.Geslacht); !s)
            return s.error();
    // Each rule runs only for a column that changes and checks the file's value; a refusal refuses
    // the whole line.
    if (wijziging.contains(QStringLiteral("GEBOREN")))
        if (const Status s = members::geborenregel(f.geboren); !s)
            return s.error();
    // The rule checks the file's raw text f.Huisnummer, while the parsed number is what gets
    // written.
    if (wijziging.contains(QStringLiteral("HUISNUMMER")))
        if (const Status s = members::huisnummerregel(f.Huisnummer); !s)
            return s.error();

    // GEWIJZIGD is computed by members::wijzigstatus from the records before and after the change
    // and is written with it.
    wijziging.setValue(QStringLiteral("GEWIJZIGD"), members::wijzigstatus(voor, na, false, true));
    if (const Status s = writer.update(wijziging); !s)
        return s.error();

    // When the residents' address changes, both the old and the new address are recounted inside
    // the same transaction.
    const members::Bewonersadres oud = members::bewonersadresVan(voor);
    const members::Bewonersadres nieuw = members::bewonersadresVan(na);
    if (!(oud == nieuw)) {
        for (const members::Bewonersadres& a : {oud, nieuw})
            if (const Status s = members::herberekenbewoners(db, a); !s)
                return s.error();
    }
    if (const Status s = tx.commit(); !s)
        return s.error();
    return true;
}

Result<ImportVerslag> importeer(Database& db, const QString& bestand,
                                const QString& verenigingsnummer, Progress& progress)
{
    ImportVerslag verslag;
    QFile in(bestand);
    if (!QFileInfo(bestand).isFile() || !in.open(QIODevice::ReadOnly))
        return UserError::text(
            QStringLiteral("Het bestand %1 kan niet worden gelezen.").arg(bestand),
            in.errorString());
    // Files over 64 MiB are refused before readAll, so such a file is never loaded.
    if (in.size() > kMaxBestand)
        return UserError::text(
            QStringLiteral("Het bestand %1 is te groot voor een KNLTB retourbestand.")
                .arg(bestand));
    const QByteArray inhoud = in.readAll();
    in.close();
    QString tekst = cp1252::decode(inhoud);
    // With carriage returns removed, CRLF and LF files both split on LF into the same lines.
    tekst.remove(u'\r');
    const QStringList regels = tekst.split(u'\n');

    verslag.logbestand = retourlogbestand(bestand, verenigingsnummer);
    QByteArray log;
    // Each refused line is logged as the line followed directly by its reason, encoded back to
    // Windows-1252 and ended with CRLF.
    const auto afkeuren = [&](const QString& regel, const QString& reden) {
        log += cp1252::encode(QString(regel + reden));
        log += "\r\n";
        ++verslag.afgekeurd;
    };

    MemberWriter writer(db);
    // The total counts every line, blank ones included, and progress steps on every line.
    progress.start(QStringLiteral("KNLTB import"), int(regels.size()), true);
    int n = 0;
    for (const QString& regel : regels) {
        // Cancel is checked before each line; lines already applied stay applied.
        if (progress.cancelled()) {
            verslag.afgebroken = true;
            break;
        }
        progress.step(++n);
        if (TKNLTBImport::isLeeg(regel))
            continue;
        const auto gelezen = TKNLTBImport::lees(regel);
        if (!gelezen) {
            // A parse failure logs its message id as the reason, while lookup and update failures
            // are resolved to their text.
            afkeuren(regel, gelezen.error().messageId);
            continue;
        }
        const auto lid = zoekLid(db, *gelezen);
        if (!lid) {
            afkeuren(regel, messages::resolve(lid.error()));
            continue;
        }
        if (!lid->has_value()) {
            afkeuren(regel, QStringLiteral("lid onbekend"));
            continue;
        }
        const auto bijgewerkt = werkLidBij(db, writer, **lid, *gelezen);
        if (!bijgewerkt) {
            afkeuren(regel, messages::resolve(bijgewerkt.error()));
            continue;
        }
        // A line that changes nothing also counts as processed.
        ++verslag.verwerkt;
    }
    progress.finish();

    // The log is written even when nothing was refused. If writing fails, the members already
    // updated stay updated, and the message reports the counts.
    QSaveFile out(verslag.logbestand);
    if (!out.open(QIODevice::WriteOnly) || out.write(log) != log.size() || !out.commit())
        return UserError::text(
            QStringLiteral("Het logbestand %1 kan niet worden geschreven; %2 records zijn "
                           "verwerkt, %3 afgekeurd.")
                .arg(verslag.logbestand)
                .arg(verslag.verwerkt)
                .arg(verslag.afgekeurd),
            out.errorString());
    return verslag;
}

QString samenvatting(const ImportVerslag& v)
{
    QString tekst = QStringLiteral("KNLTB import afgerond. \n%1 records verwerkt.\n%2 records "
                                   "afgekeurd.")
                        .arg(v.verwerkt)
                        .arg(v.afgekeurd);
    if (v.afgebroken)
        tekst += QStringLiteral("\nDe import is afgebroken; de regels daarna zijn niet gelezen.");
    return tekst;
}

} // namespace federation
