/*
 * Checks a federation member list from a workbook against the register's active members and saves
 * the outcome as a marked workbook. compareWorkbook reads the first sheet through the member sheet
 * reader. compareRows then builds three hash indexes over the active members and matches each list
 * row by federation number, member number, or name and address, in that order. Every row gets the
 * status OK, Different or Unknown plus a differs flag for each column, which saveComparison turns
 * into cell fills. Column index c means the same value in the list, the register select and the
 * headings.
 */
#include "federation/FederationControl.h"

#include "core/Formats.h"
#include "members/ExtraFields.h"
#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsWriter.h"

#include <QHash>

namespace {

// Index 0 is the status column, filled after matching, and values sit at 1 to 21 in kFields order.
constexpr int kColumns = 22; // 0 the status, 1..21 the values

// The register's value of each comparison column, in the order of the table.
const char* const kFields[kColumns] = {
    nullptr,     "EXTRA7",    "LIDNR",      "NAAM",       "VOORLETTERS", "TUSSENVOEGSEL",
    "EXTRANAAM", "STRAAT",    "HUISNUMMER", "TOEVOEGING", "POSTCODE",    "PLAATS",
    "TELEFOON",  "TELMOBIEL", "GESLACHT",   "GEBOREN",    "BGNUMMER",    "EXTRA1",
    "EMAIL",     "EXTRA9",    "EXTRA3",     "EXTRA4"};

// Null gives empty text, and a date is formatted by formats::date so that it can equal the list's
// date text; any other value is its plain string.
QString textOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return formats::date(v.toDate());
    return v.toString();
}

// One active member held in memory; the hash indexes map keys to positions in the list of these.
struct Member
{
    qint32 recordId;
    QString values; // columns 0 to 21, trimmed, joined by the unit separator
};

} // namespace

namespace federation {

QString statusText(ControlStatus status)
{
    switch (status) {
    case ControlStatus::OK:
        return QStringLiteral("OK");
    case ControlStatus::Different:
        return QStringLiteral("Verschil");
    case ControlStatus::Unknown:
        break;
    }
    return QStringLiteral("Onbekend");
}

int Comparison::count(ControlStatus status) const
{
    int n = 0;
    for (const ComparisonRow& r : rows)
        n += r.status == status ? 1 : 0;
    return n;
}

QString notAWorkbookText()
{
    return QStringLiteral("Het opgegeven bestand is geen geldig Excel bestand!");
}

QString stoppedText()
{
    return QStringLiteral("Ophalen afgebroken, zie logbestand voor meer informatie!");
}

Result<QList<ComparisonRow>> compareRows(Database& db, const QList<QStringList>& table,
                                         const QList<bool>& present, Progress& progress)
{
    // A column counts only when the reader marked it present; indexes beyond the end of present
    // count as absent.
    const auto has = [&present](int c) { return present.value(c, false); };
    // Name, initials, postcode, house number, suffix, sex and date of birth, as far as the list
    // has them.
    const auto nameAddressKey = [&has](const QStringList& values) {
        // Absent columns still take an empty slot, so both sides build seven-part keys the same
        // way. For example, a list without column 9 gives keys with an empty fifth part.
        QStringList parts;
        for (int c : {3, 4, 10, 8, 9, 14, 15})
            parts << (has(c) ? values[c] : QString());
        return parts.join(QChar(0x1F));
    };
    // The active members, read once; each search below takes the first member it finds. A
    // member is kept as one text of its values, split again only when a row matches him: an
    // association of 100,000 members then fits in a few tens of MiB.
    const QChar separator(0x1F);
    QList<Member> registered;
    QHash<QString, int> byFederationNumber;
    QHash<QString, int> byMemberNumber;
    QHash<QString, int> byNameAddress;
    // Rows arrive ordered by RECORD_ID, so a shared key keeps the lowest one. Empty keys are
    // skipped, so an empty number matches nobody.
    const auto firstStays = [](QHash<QString, int>& index, const QString& key, int i) {
        if (!key.isEmpty() && !index.contains(key))
            index.insert(key, i);
    };
    // Extra fields are read from EXTLEDEN and the rest from LEDEN, which keeps record column c
    // aligned with table column c and RECORD_ID at 0.
    QString select = QStringLiteral("select L.RECORD_ID");
    for (int c = 1; c < kColumns; ++c)
        select +=
            (members::isExtraVeldnaam(QString::fromLatin1(kFields[c])) ? QStringLiteral(", E.")
                                                                       : QStringLiteral(", L.")) +
            QString::fromLatin1(kFields[c]);
    select += QStringLiteral("\nfrom LEDEN L left join EXTLEDEN E on E.RECORD_ID = L.RECORD_ID\n"
                             "where coalesce(L.HISTORIE, 0) = 0\norder by L.RECORD_ID");
    // Shared across members; index 0 stays empty, so the stored text has the same 22 positions as
    // a list row.
    QStringList values(kColumns);
    const Status read = db.forEachRow({select}, [&](const QSqlRecord& r) {
        const int i = int(registered.size());
        for (int c = 1; c < kColumns; ++c)
            values[c] = textOf(r.value(c)).trimmed();
        firstStays(byFederationNumber, values[1], i);
        firstStays(byMemberNumber, values[2], i);
        // Only a member with a name gets a name-and-address key, just as the search below needs
        // column 3.
        if (!values[3].isEmpty())
            firstStays(byNameAddress, nameAddressKey(values), i);
        registered.append({r.value(0).toInt(), values.join(separator)});
        return true;
    });
    if (!read)
        return read.error();

    QList<ComparisonRow> result;
    result.reserve(table.size());
    progress.start(QStringLiteral("Controleren leden"), int(table.size()), false);
    int n = 0;
    for (const QStringList& line : table) {
        // Progress steps every 500 rows, so 1,234 rows report at 500 and 1000; cancel is not
        // checked.
        if (++n % 500 == 0)
            progress.step(n);
        ComparisonRow row;
        // value() fills missing trailing cells with empty strings, so every row has 22 entries.
        for (int c = 0; c < kColumns; ++c)
            row.federation << line.value(c);
        QStringList trimmed;
        for (const QString& s : row.federation)
            trimmed << s.trimmed();
        // Each later search runs only when nothing was found yet, and only when its column is
        // present and non-empty.
        int found = -1;
        if (has(1) && !trimmed[1].isEmpty())
            found = byFederationNumber.value(trimmed[1], -1);
        if (found < 0 && has(2) && !trimmed[2].isEmpty())
            found = byMemberNumber.value(trimmed[2], -1);
        if (found < 0 && has(3) && !trimmed[3].isEmpty())
            found = byNameAddress.value(nameAddressKey(trimmed), -1);

        row.differs = QList<bool>(kColumns, false);
        if (found < 0) {
            row.status = ControlStatus::Unknown;
        } else {
            const Member& member = registered[found];
            row.recordId = member.recordId;
            const QStringList own = member.values.split(separator);
            bool differs = false;
            for (int c = 1; c < kColumns; ++c) {
                // Only present columns can differ, and both values are trimmed first; dates
                // compare as their formatted text.
                row.differs[c] = has(c) && trimmed[c] != own[c];
                differs = differs || row.differs[c];
            }
            row.status = differs ? ControlStatus::Different : ControlStatus::OK;
            // The register's values are stored only when some column differs.
            if (differs)
                row.own = own;
        }
        // The status text replaces the list's column 0, which saveComparison writes as the first
        // cell.
        row.federation[0] = statusText(row.status);
        result << row;
    }
    progress.finish();
    return result;
}

Result<Comparison> compareWorkbook(Database& db, const QString& workbook,
                                   const members::MemberSheetReader::Options& options,
                                   Progress& progress)
{
    auto book = XlsReader::read(workbook);
    // A file that cannot be read, or that has no sheet, is reported as a file error, with the
    // reader's detail when there is one.
    if (!book || book->sheets.isEmpty())
        return UserError::text(notAWorkbookText(), book ? QString() : book.error().detail)
            .as(ErrorKind::File);
    auto read =
        members::MemberSheetReader::check(book->sheets.first(), workbook, options, progress);
    if (!read)
        return read.error();
    Comparison comparison;
    comparison.logFile = read->logFile;
    comparison.rowsInSheet = read->rowsInSheet;
    comparison.rowsRead = int(read->table.size());
    // A negative row count from the reader means reading stopped; only the log and the counts are
    // returned, with no rows.
    if (read->rowsInSheet < 0) {
        comparison.stopped = true;
        return comparison;
    }
    auto rows = compareRows(db, read->table, read->present, progress);
    if (!rows)
        return rows.error();
    comparison.rows = std::move(*rows);
    return comparison;
}

Status saveComparison(const Comparison& comparison, const QString& path)
{
    XlsWriter book;
    XlsWriter::Sheet& sheet = book.addSheet(QStringLiteral("Controle KNLTB leden"));
    const QStringList& headings = members::MemberSheetReader::tableHeadings();
    // The headings come from the reader by the same index, and the status column is narrower.
    for (int c = 0; c < kColumns; ++c) {
        sheet.setText(0, c, headings.value(c), {.bold = true});
        sheet.setColumnWidth(c, c == 0 ? 10 : 14);
    }
    sheet.setRepeatedRows(1);
    int r = 1;
    for (const ComparisonRow& row : comparison.rows) {
        // Green for OK, yellow for Different, red for Unknown.
        const int statusFill = row.status == ControlStatus::OK          ? xls::palette::green
                               : row.status == ControlStatus::Different ? xls::palette::yellow
                                                                        : xls::palette::red;
        sheet.setText(r, 0, row.federation.value(0), {.fill = statusFill});
        for (int c = 1; c < kColumns; ++c) {
            XlsStyle style;
            // Only the differing value cells of a Different row get a yellow fill; every other
            // value cell keeps the default style.
            if (row.status == ControlStatus::Different && row.differs.value(c))
                style.fill = xls::palette::yellow;
            sheet.setText(r, c, row.federation.value(c), style);
        }
        ++r;
    }
    return book.save(path);
}

} // namespace federation
