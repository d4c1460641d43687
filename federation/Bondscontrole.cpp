/*
 * Compares a federation member list, read from the first sheet of a workbook, with the active
 * members of the register, and can write the outcome back as a coloured workbook. vergelijk reads
 * the workbook and has the member sheet reader check it. vergelijkRijen then loads every active
 * member once into three hash indexes and matches each list row by federation number, then member
 * number, then name and address. Each row ends as OK, Verschil or Onbekend, with a flag for every
 * column that differs, and exporteerVergelijking turns those flags into cell fills. Column index c
 * means the same value in the list, the register query and the headings.
 */
#include "federation/Bondscontrole.h"

#include "core/Formats.h"
#include "members/ExtraFields.h"
#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsWriter.h"

#include <QHash>

namespace {

// Column 0 holds the status text written into each row after matching, so every loop over values
// starts at 1.
constexpr int kKolommen = 22; // 0 the status, 1..21 the values

// The register's value of each comparison column, in the order of the table.
const char* const kVelden[kKolommen] = {
    nullptr,     "EXTRA7",    "LIDNR",      "NAAM",       "VOORLETTERS", "TUSSENVOEGSEL",
    "EXTRANAAM", "STRAAT",    "HUISNUMMER", "TOEVOEGING", "POSTCODE",    "PLAATS",
    "TELEFOON",  "TELMOBIEL", "GESLACHT",   "GEBOREN",    "BGNUMMER",    "EXTRA1",
    "EMAIL",     "EXTRA9",    "EXTRA3",     "EXTRA4"};

// Null becomes empty, and a date goes through formats::date so that it can equal the list's date
// text; anything else is its plain string.
QString tekstVan(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return formats::date(v.toDate());
    return v.toString();
}

// One active member kept in memory; the hash indexes store positions in the list of these.
struct Lid
{
    qint32 recordId;
    QString waarden; // columns 0 to 21, trimmed, joined by the unit separator
};

} // namespace

namespace federation {

QString statustekst(Controlestatus status)
{
    switch (status) {
    case Controlestatus::OK:
        return QStringLiteral("OK");
    case Controlestatus::Verschil:
        return QStringLiteral("Verschil");
    case Controlestatus::Onbekend:
        break;
    }
    return QStringLiteral("Onbekend");
}

int Vergelijking::aantal(Controlestatus status) const
{
    int n = 0;
    for (const Vergelijkingsrij& r : rijen)
        n += r.status == status ? 1 : 0;
    return n;
}

QString geenWerkmapTekst()
{
    return QStringLiteral("Het opgegeven bestand is geen geldig Excel bestand!");
}

QString afgebrokenTekst()
{
    return QStringLiteral("Ophalen afgebroken, zie logbestand voor meer informatie!");
}

Result<QList<Vergelijkingsrij>> vergelijkRijen(Database& db, const QList<QStringList>& tabel,
                                               const QList<bool>& aanwezig, Progress& progress)
{
    // A column counts only when the reader reported it present; an index past the end of aanwezig
    // counts as absent.
    const auto heeft = [&aanwezig](int c) { return aanwezig.value(c, false); };
    // Name, initials, postcode, house number, suffix, sex and date of birth, as far as the list
    // has them.
    const auto naamAdresSleutel = [&heeft](const QStringList& w) {
        // A column the list lacks still takes an empty slot, so every key has seven parts and keys
        // from the list and the register are built alike. For example, without column 15 both keys
        // end in an empty part.
        QStringList delen;
        for (int c : {3, 4, 10, 8, 9, 14, 15})
            delen << (heeft(c) ? w[c] : QString());
        return delen.join(QChar(0x1F));
    };
    // The active members, read once; each search below takes the first member it finds. A
    // member is kept as one text of its values, split again only when a row matches him: an
    // association of 100,000 members then fits in a few tens of MiB.
    const QChar scheiding(0x1F);
    QList<Lid> leden;
    QHash<QString, int> opBondsnummer;
    QHash<QString, int> opLidnummer;
    QHash<QString, int> opNaamAdres;
    // Members are read in RECORD_ID order, so for a shared key the lowest RECORD_ID wins. An empty
    // key is never indexed, so an empty number never matches anyone.
    const auto eersteBlijft = [](QHash<QString, int>& index, const QString& sleutel, int i) {
        if (!sleutel.isEmpty() && !index.contains(sleutel))
            index.insert(sleutel, i);
    };
    // Extra fields are read from EXTLEDEN and the rest from LEDEN, so record column c holds table
    // column c, with RECORD_ID at 0.
    QString select = QStringLiteral("select L.RECORD_ID");
    for (int c = 1; c < kKolommen; ++c)
        select +=
            (members::isExtraVeldnaam(QString::fromLatin1(kVelden[c])) ? QStringLiteral(", E.")
                                                                       : QStringLiteral(", L.")) +
            QString::fromLatin1(kVelden[c]);
    // Active means HISTORIE is zero or null. The left join keeps members without an EXTLEDEN row,
    // and their extra values read as null and so as empty text.
    select += QStringLiteral("\nfrom LEDEN L left join EXTLEDEN E on E.RECORD_ID = L.RECORD_ID\n"
                             "where coalesce(L.HISTORIE, 0) = 0\norder by L.RECORD_ID");
    // Reused for every member; index 0 stays empty, so the joined text has the same 22 positions
    // as a list row.
    QStringList w(kKolommen);
    const Status gelezen = db.forEachRow({select}, [&](const QSqlRecord& r) {
        const int i = int(leden.size());
        for (int c = 1; c < kKolommen; ++c)
            w[c] = tekstVan(r.value(c)).trimmed();
        eersteBlijft(opBondsnummer, w[1], i);
        eersteBlijft(opLidnummer, w[2], i);
        if (!w[3].isEmpty())
            eersteBlijft(opNaamAdres, naamAdresSleutel(w), i);
        leden.append({r.value(0).toInt(), w.join(scheiding)});
        return true;
    });
    if (!gelezen)
        return gelezen.error();

    QList<Vergelijkingsrij> uit;
    uit.reserve(tabel.size());
    progress.start(QStringLiteral("Controleren leden"), int(tabel.size()), false);
    int n = 0;
    for (const QStringList& regel : tabel) {
        // Progress moves every 500 rows, so 1,234 rows step at 500 and 1000 only; no cancel is
        // checked here.
        if (++n % 500 == 0)
            progress.step(n);
        Vergelijkingsrij rij;
        // value() pads a short row with empty strings, so rij.bond always has 22 entries.
        for (int c = 0; c < kKolommen; ++c)
            rij.bond << regel.value(c);
        QStringList getrimd;
        for (const QString& s : rij.bond)
            getrimd << s.trimmed();
        // A later search runs only when the earlier ones found nothing, and each needs its column
        // present and non-empty.
        int gevonden = -1;
        if (heeft(1) && !getrimd[1].isEmpty())
            gevonden = opBondsnummer.value(getrimd[1], -1);
        if (gevonden < 0 && heeft(2) && !getrimd[2].isEmpty())
            gevonden = opLidnummer.value(getrimd[2], -1);
        if (gevonden < 0 && heeft(3) && !getrimd[3].isEmpty())
            gevonden = opNaamAdres.value(naamAdresSleutel(getrimd), -1);

        rij.verschil = QList<bool>(kKolommen, false);
        if (gevonden < 0) {
            rij.status = Controlestatus::Onbekend;
        } else {
            const Lid& lid = leden[gevonden];
            rij.recordId = lid.recordId;
            const QStringList eigen = lid.waarden.split(scheiding);
            bool verschil = false;
            for (int c = 1; c < kKolommen; ++c) {
                // Only columns the list has can differ. Both sides are trimmed, so surrounding
                // spaces never count as a difference.
                rij.verschil[c] = heeft(c) && getrimd[c] != eigen[c];
                verschil = verschil || rij.verschil[c];
            }
            rij.status = verschil ? Controlestatus::Verschil : Controlestatus::OK;
            // The register's values are kept only for a Verschil row.
            if (verschil)
                rij.eigen = eigen;
        }
        // The status text replaces the list's own column 0, and that is what the export puts in
        // the first column.
        rij.bond[0] = statustekst(rij.status);
        uit << rij;
    }
    progress.finish();
    return uit;
}

Result<Vergelijking> vergelijk(Database& db, const QString& werkmap,
                               const members::MemberSheetReader::Opties& opties, Progress& progress)
{
    auto boek = XlsReader::read(werkmap);
    if (!boek || boek->sheets.isEmpty())
        return UserError::text(geenWerkmapTekst(), boek ? QString() : boek.error().detail);
    auto gelezen =
        members::MemberSheetReader::controleer(boek->sheets.first(), werkmap, opties, progress);
    if (!gelezen)
        return gelezen.error();
    Vergelijking v;
    v.logbestand = gelezen->logbestand;
    v.rijenInBlad = gelezen->rijenInBlad;
    v.ingelezen = int(gelezen->tabel.size());
    // A negative row count from the reader means reading stopped; the result then carries only the
    // log and the counts, with no rows.
    if (gelezen->rijenInBlad < 0) {
        v.afgebroken = true;
        return v;
    }
    auto rijen = vergelijkRijen(db, gelezen->tabel, gelezen->aanwezig, progress);
    if (!rijen)
        return rijen.error();
    v.rijen = std::move(*rijen);
    return v;
}

Status exporteerVergelijking(const Vergelijking& vergelijking, const QString& pad)
{
    XlsWriter boek;
    XlsWriter::Sheet& blad = boek.addSheet(QStringLiteral("Controle KNLTB leden"));
    const QStringList& koppen = members::MemberSheetReader::tabelkoppen();
    for (int c = 0; c < kKolommen; ++c) {
        blad.setText(0, c, koppen.value(c), {.bold = true});
        blad.setColumnWidth(c, c == 0 ? 10 : 14);
    }
    // Repeats the heading row on each printed page.
    blad.setRepeatedRows(1);
    int r = 1;
    for (const Vergelijkingsrij& rij : vergelijking.rijen) {
        const int statuskleur = rij.status == Controlestatus::OK         ? xls::palette::green
                                : rij.status == Controlestatus::Verschil ? xls::palette::yellow
                                                                         : xls::palette::red;
        blad.setText(r, 0, rij.bond.value(0), {.fill = statuskleur});
        for (int c = 1; c < kKolommen; ++c) {
            XlsStyle stijl;
            // Only the differing value cells of a Verschil row are yellow; every other value cell
            // keeps the default style.
            if (rij.status == Controlestatus::Verschil && rij.verschil.value(c))
                stijl.fill = xls::palette::yellow;
            blad.setText(r, c, rij.bond.value(c), stijl);
        }
        ++r;
    }
    return boek.save(pad);
}

} // namespace federation
