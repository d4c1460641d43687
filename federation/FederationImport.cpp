/*
 * Applies a federation return file to the member register and writes a log of the refused lines
 * beside the file. importReturnFile decodes the file as Windows-1252 and handles it line by line:
 * it parses the line, finds the member with findMember, then changes him with updateMember.
 * findMember tries the member number first, then the federation number, then name, address, sex
 * and date of birth. updateMember runs in its own transaction per member, writes only the columns
 * that really change, applies the register's rules and sets the change status. When the address
 * moves, it recomputes the Bewoners data of both the old and the new address.
 */
#include "federation/FederationImport.h"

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
constexpr qint64 kMaxFileSize = qint64(64) * 1024 * 1024;

// The columns updateMember reads into its before record. Through the left join, a member without
// an EXTLEDEN row gets null EXTRA columns rather than no row.
const char* const kMemberSelect =
    "select L.RECORD_ID, L.NAAM, L.TUSSENVOEGSEL, L.VOORLETTERS, L.EXTRANAAM, L.STRAAT,\n"
    "  L.HUISNUMMER, L.TOEVOEGING, L.POSTCODE, L.PLAATS, L.TELEFOON, L.TELMOBIEL, L.GESLACHT,\n"
    "  L.GEBOREN, L.BONDSLID, L.OPZEGDATUM, L.GEWIJZIGD, L.HISTORIE, E.EXTRA1, E.EXTRA3,\n"
    "  E.EXTRA4, E.EXTRA5, E.EXTRA7\n"
    "from LEDEN L left join EXTLEDEN E on E.RECORD_ID = L.RECORD_ID\n"
    "where L.RECORD_ID = ?";

// Invalid, null and the empty string all count as empty, so a null column and an empty field of
// the file are the same value.
bool isEmpty(const QVariant& v)
{
    return !v.isValid() || v.isNull() ||
           (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// Dates are compared as dates, so a date from the database matches the same date from the file.
// Everything else is compared as text, so an integer 12 and the string "12" are the same.
bool same(const QVariant& a, const QVariant& b)
{
    if (isEmpty(a) || isEmpty(b))
        return isEmpty(a) && isEmpty(b);
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    return a.toString() == b.toString();
}

// An error is passed on; a null value gives an empty optional, which callers treat as no member
// found.
Result<std::optional<qint32>> firstId(Database& db, const SqlStatement& statement)
{
    auto v = db.selectValue(statement);
    if (!v)
        return v.error();
    if (v->isNull())
        return std::optional<qint32>();
    return std::optional<qint32>(v->toInt());
}

} // namespace

namespace federation {

// For example, association number 1234 gives Ret1234.txt in the export folder.
QString defaultReturnFile(const QString& exportFolder, const QString& associationNumber)
{
    return QDir(exportFolder)
        .filePath(QStringLiteral("Ret") + associationNumber + QStringLiteral(".txt"));
}

// The log goes to the folder of the return file actually read, which need not be the export
// folder.
QString returnLogFile(const QString& returnFile, const QString& associationNumber)
{
    return QFileInfo(returnFile)
        .dir()
        .filePath(QStringLiteral("RetLog") + associationNumber + QStringLiteral(".txt"));
}

// The first lookup that finds a member decides. A database error at any step is returned at once,
// without trying the next lookup.
Result<std::optional<qint32>> findMember(Database& db, const TKNLTBImport& line)
{
    // The emptiness test trims the member number, but the query compares the member number exactly
    // as the line has it.
    if (!line.LidNr.trimmed().isEmpty()) {
        auto id = firstId(db, {"select RECORD_ID from LEDEN where LIDNR = ?", {line.LidNr}});
        if (!id || id->has_value())
            return id;
    }
    // Lines with mutation code "1" are never looked up by federation number. When several members
    // share the number, the lowest RECORD_ID is taken.
    if (line.Mutatiecode != u"1" && line.federationNumber) {
        auto id = firstId(db, {"select first 1 E.RECORD_ID from EXTLEDEN E join LEDEN L on "
                               "L.RECORD_ID = E.RECORD_ID where E.EXTRA7 = ? order by E.RECORD_ID",
                               {*line.federationNumber}});
        if (!id || id->has_value())
            return id;
    }
    // Without a date of birth a name and an address are too little to be sure of a member.
    if (!line.birthDate.isValid())
        return std::optional<qint32>();
    // All seven values must match. Coalesce lets a null column match an empty field, and "is not
    // distinct from" lets a null house number match a line without one.
    return firstId(db, {"select first 1 RECORD_ID from LEDEN\n"
                        "where coalesce(NAAM, '') = ? and coalesce(VOORLETTERS, '') = ?\n"
                        "  and coalesce(POSTCODE, '') = ? and HUISNUMMER is not distinct from ?\n"
                        "  and coalesce(TOEVOEGING, '') = ? and coalesce(GESLACHT, '') = ?\n"
                        "  and GEBOREN = ?\n"
                        "order by RECORD_ID",
                        {line.Achternaam, line.Voorletters, line.Postcode,
                         line.houseNumber ? QVariant(*line.houseNumber) : QVariant(),
                         line.Huisnummertoevoeging, line.Geslacht, line.birthDate}});
}

// Returns false when the line changes nothing and true after a write. Every error returns before
// the commit at the end, so nothing of this member is committed then.
Result<bool> updateMember(Database& db, MemberWriter& writer, qint32 recordId,
                          const TKNLTBImport& line)
{
    Transaction tx(db);
    if (!tx.isActive())
        return tx.startStatus().error();
    // The member is read again inside the transaction, since findMember ran outside it.
    auto row = db.selectFirst({QString::fromLatin1(kMemberSelect), {recordId}});
    if (!row)
        return row.error();
    // The member was found a moment ago but is gone now.
    if (!row->has_value())
        return UserError::text(QStringLiteral("lid is op een andere werkplek verwijderd"))
            .as(ErrorKind::NotFound);
    MemberRecord before;
    for (int i = 0; i < (*row)->count(); ++i)
        before.setValue((*row)->fieldName(i), (*row)->value(i));

    // Starting from a copy means that only the columns set below can differ from before.
    MemberRecord after = before;
    const auto set = [&after](const char* column, const QVariant& value) {
        after.setValue(QString::fromLatin1(column), value);
    };
    // An empty field of the file changes nothing.
    if (line.federationNumber)
        set("EXTRA7", *line.federationNumber);
    // A surname from the file clears the old prefix; the prefix is set again only when the line
    // has one.
    if (!line.Achternaam.isEmpty()) {
        set("NAAM", line.Achternaam);
        set("TUSSENVOEGSEL", QString());
    }
    if (!line.Voorletters.isEmpty())
        set("VOORLETTERS", line.Voorletters);
    if (!line.Tussenvoegsel.isEmpty())
        set("TUSSENVOEGSEL", line.Tussenvoegsel);
    if (!line.Voornaam.isEmpty())
        set("EXTRANAAM", line.Voornaam);
    if (!line.Straatnaam.isEmpty())
        set("STRAAT", line.Straatnaam);
    // The addition goes with the number even when it is empty, so a number without an addition
    // removes the old addition.
    if (line.houseNumber) {
        set("HUISNUMMER", *line.houseNumber);
        set("TOEVOEGING", line.Huisnummertoevoeging);
    }
    if (!line.Postcode.isEmpty())
        set("POSTCODE", line.Postcode);
    if (!line.Plaats.isEmpty())
        set("PLAATS", line.Plaats);
    if (!line.Landcode.isEmpty())
        set("EXTRA1", line.Landcode);
    if (!line.Telefoon_thuis.isEmpty())
        set("TELEFOON", line.Telefoon_thuis);
    // The federation keeps fax and mobile numbers in one field; only a mobile one is taken.
    if (line.Fax_mobiel.startsWith(u"06"))
        set("TELMOBIEL", line.Fax_mobiel);
    if (!line.Geslacht.isEmpty())
        set("GESLACHT", line.Geslacht);
    if (line.birthDate.isValid())
        set("GEBOREN", line.birthDate);
    if (!line.Speelsterkte_enkel.isEmpty())
        set("EXTRA3", line.Speelsterkte_enkel);
    if (!line.Speelsterkte_dubbel.isEmpty())
        set("EXTRA4", line.Speelsterkte_dubbel);
    if (!line.Fotonummer.isEmpty())
        set("EXTRA5", line.Fotonummer);

    // Only what differs is written, so that data the federation confirms is no change at all.
    MemberRecord change;
    // RECORD_ID identifies the row for the writer and is always the first column of the change.
    change.setValue(QStringLiteral("RECORD_ID"), recordId);
    for (const QString& column : after.columns())
        if (!same(before.value(column), after.value(column)))
            change.setValue(column, after.value(column));
    // Only RECORD_ID is left, so nothing differs. No rule is checked and nothing is written.
    if (change.columns().size() == 1)
        return false;
    // NUMMER is derived from both.
    if (change.contains(QStringLiteral("HUISNUMMER")) ||
        change.contains(QStringLiteral("TOEVOEGING")))
        for (const char* c : {"HUISNUMMER", "TOEVOEGING"})
            change.setValue(QString::fromLatin1(c), after.value(QString::fromLatin1(c)));

    // The member register's own rules hold for the federation's data too.
    if (change.contains(QStringLiteral("GESLACHT")))
        if (const Status s = members::geslachtregel(line.Geslacht); !s)
            return s.error();
    // A rule that fails refuses the whole line before anything is written.
    if (change.contains(QStringLiteral("GEBOREN")))
        if (const Status s = members::geborenregel(line.birthDate); !s)
            return s.error();
    // The rule is given the house number as text, as the line has it.
    if (change.contains(QStringLiteral("HUISNUMMER")))
        if (const Status s = members::huisnummerregel(line.Huisnummer); !s)
            return s.error();

    // The change status is derived from before and after, so it covers exactly the columns changed
    // here.
    change.setValue(QStringLiteral("GEWIJZIGD"), members::wijzigstatus(before, after, false, true));
    if (const auto s = writer.update(change); !s)
        return s.error();

    // Only a changed address triggers a recomputation, and then both the address left and the
    // address moved to are recomputed.
    const members::Bewonersadres oldAddress = members::bewonersadresVan(before);
    const members::Bewonersadres newAddress = members::bewonersadresVan(after);
    if (!(oldAddress == newAddress))
        for (const members::Bewonersadres& a : {oldAddress, newAddress})
            if (const Status s = members::herberekenbewoners(db, a); !s)
                return s.error();
    // Only here does the member's change become permanent.
    if (const Status s = tx.commit(); !s)
        return s.error();
    return true;
}

// Each member is committed on its own. A failure therefore refuses only its own line, and a cancel
// keeps the members already done.
Result<ImportReport> importReturnFile(Database& db, const QString& file,
                                      const QString& associationNumber, Progress& progress)
{
    ImportReport report;
    QFile in(file);
    // The isFile test refuses a folder or a missing path with the same message as an unreadable
    // file.
    if (!QFileInfo(file).isFile() || !in.open(QIODevice::ReadOnly))
        return UserError::text(QStringLiteral("Het bestand %1 kan niet worden gelezen.").arg(file),
                               in.errorString())
            .as(ErrorKind::File);
    // The size is checked before readAll loads the whole file into memory.
    if (in.size() > kMaxFileSize)
        return UserError::text(
                   QStringLiteral("Het bestand %1 is te groot voor een KNLTB retourbestand.")
                       .arg(file))
            .as(ErrorKind::File);
    QString text = cp1252::decode(in.readAll());
    in.close();
    // Removing carriage returns lets CRLF and LF files split alike. A final newline leaves an
    // empty last element, which the isBlank test then skips.
    text.remove(u'\r');
    const QStringList lines = text.split(u'\n');

    // The log is written even when it stays empty.
    report.logFile = returnLogFile(file, associationNumber);
    QByteArray log;
    // The reason follows the original line directly, with no separator, one refused line per
    // CRLF-ended log line.
    const auto refuse = [&](const QString& line, const QString& reason) {
        log += cp1252::encode(QString(line + reason));
        log += "\r\n";
        ++report.refused;
    };
    // What the log says of a failure: a conflict with another workstation in plain words, any
    // other failure with its own message.
    const auto reasonOf = [](const UserError& e) {
        if (e.is(ErrorKind::Conflict))
            return QStringLiteral("lid wordt op een andere werkplek gewijzigd; lees het bestand "
                                  "later opnieuw in");
        return messages::resolve(e);
    };

    MemberWriter writer(db);
    // The total counts every line, blank ones included, matching the step per line below.
    progress.start(QStringLiteral("KNLTB import"), int(lines.size()), true);
    int n = 0;
    for (const QString& line : lines) {
        // Cancelling is checked before each line. Lines after the cancel are neither read nor
        // logged.
        if (progress.cancelled()) {
            report.cancelled = true;
            break;
        }
        progress.step(++n);
        if (TKNLTBImport::isBlank(line))
            continue;
        const auto record = TKNLTBImport::read(line);
        if (!record) {
            // A line that cannot be parsed is logged with the parser's message id as its reason.
            refuse(line, record.error().messageId);
            continue;
        }
        const auto member = findMember(db, *record);
        if (!member) {
            refuse(line, reasonOf(member.error()));
            continue;
        }
        if (!member->has_value()) {
            refuse(line, QStringLiteral("lid onbekend"));
            continue;
        }
        // Deref twice: once the Result, then the optional holding the RECORD_ID.
        const auto updated = updateMember(db, writer, **member, *record);
        if (!updated) {
            refuse(line, reasonOf(updated.error()));
            continue;
        }
        // A line whose data already matched the register counts as processed, although nothing was
        // written.
        ++report.processed;
    }
    progress.finish();

    // The log is written under a temporary name and renamed when complete. If that fails, the
    // members already updated stay updated, and the message reports the counts.
    QSaveFile out(report.logFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(log) != log.size() || !out.commit())
        return UserError::text(
                   QStringLiteral("Het logbestand %1 kan niet worden geschreven; %2 records zijn "
                                  "verwerkt, %3 afgekeurd.")
                       .arg(report.logFile)
                       .arg(report.processed)
                       .arg(report.refused),
                   out.errorString())
            .as(ErrorKind::File);
    return report;
}

// The text adds a line about the cancel only when the run was cancelled.
QString summary(const ImportReport& report)
{
    QString text = QStringLiteral("KNLTB import afgerond. \n%1 records verwerkt.\n%2 records "
                                  "afgekeurd.")
                       .arg(report.processed)
                       .arg(report.refused);
    if (report.cancelled)
        text += QStringLiteral("\nDe import is afgebroken; de regels daarna zijn niet gelezen.");
    return text;
}

} // namespace federation
