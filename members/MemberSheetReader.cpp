/*
 * Reads a member spreadsheet in two modes: a check without a database, which builds a preview
 * table of the acceptable rows, and an import, which stores each row in LEDEN. Row 0 headings are
 * matched to Column definitions by the program's own or the federation's heading. Each data row
 * goes through a RowReader, which converts values and collects remarks; complete fills defaults
 * and checks the row as a whole. In import mode, rows with no error are checked against the
 * register and inserted, each in a savepoint inside 250-row transactions. Households and missing
 * codes follow, and a log file is written next to the workbook.
 */
#include "members/MemberSheetReader.h"

#include "core/Clock.h"
#include "core/Database.h"
#include "core/DbError.h"
#include "core/Formats.h"
#include "core/Iban.h"
#include "core/Messages.h"
#include "core/Procedures.h"
#include "core/Windows1252.h"
#include "core/tpclsysteemvar.h"
#include "members/Bewoners.h"
#include "members/MemberColumns.h"
#include "members/MemberNumbering.h"
#include "members/MemberWriter.h"
#include "spreadsheet/XlsWorkbook.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <map>
#include <memory>
#include <optional>

namespace members {

namespace {

// The kind of a column decides how RowReader::read converts and checks its value.
enum class Kind {
    MemberNumber,
    Text,
    Required, // text that may not be empty
    HouseNumber,
    Postcode,
    Sex,
    BirthDate,
    Iban,
    Date,
    PaymentMethod,
    Email,
    Memo,
    Contribution,
    PaymentPeriod,
    SequenceType,
    CountryAbbreviation,
    Bic,
    ExtraText,
    ExtraNumber,
    ExtraAmount,
    ExtraDate,
    Ignored,
};

// One recognised heading and how its values go into the member record. An empty target means the
// column is read but ignored.
struct Column
{
    QString own;        // the program's own heading
    QString federation; // the federation's heading, if any
    QString target;     // the member column
    Kind kind;
    // The limit is chosen per column; 0 takes the size of the LEDEN column named by target.
    int length = 0;  // texts longer than this are cut (0: the LEDEN column's size)
    QString cutNote; // the note for a cut text
    QString error;   // the error for an empty or wrong value
};

QString extraName(int n)
{
    return QStringLiteral("EXTRA%1").arg(n);
}

const QList<Column>& columns()
{
    // Built once, on first use. Lookup walks the list in order and takes the first match.
    static const QList<Column> list = [] {
        const auto k = [](const char* own, const char* federation, const char* target, Kind kind,
                          const char* cutNote = "", const char* error = "", int length = 0) {
            return Column{QString::fromUtf8(own),
                          QString::fromUtf8(federation),
                          QString::fromLatin1(target),
                          kind,
                          length,
                          QString::fromUtf8(cutNote),
                          QString::fromUtf8(error)};
        };
        QList<Column> l = {
            k("LIDNR.", "LIDNUMMER BIJ VERENIGING", "LIDNR", Kind::MemberNumber,
              "Kolom LIDNR. afgekapt: "),
            k("NAAM", "ACHTERNAAM (LID)", "NAAM", Kind::Required,
              "Kolom NAAM afgekapt: ", "Kolom naam is leeg!"),
            k("VOORLETTERS", "VOORLETTERS (LID)", "VOORLETTERS", Kind::Text,
              "Kolom VOORLETTERS afgekapt: "),
            k("TUSSENVOEGSEL", "TUSSENVOEGSELS (LID)", "TUSSENVOEGSEL", Kind::Text,
              "Kolom TUSSENVOEGSEL afgekapt: "),
            k("STRAAT", "WOONADRES: STRAAT (LID)", "STRAAT", Kind::Required,
              "Kolom STRAAT afgekapt: ", "Kolom straat is leeg!"),
            k("HUISNUMMER", "WOONADRES: HUISNR. (LID)", "HUISNUMMER", Kind::HouseNumber),
            k("TOEVOEGING", "WOONADRES: TOEVOEGING (LID)", "TOEVOEGING", Kind::Text,
              "Kolom TOEVOEGING afgekapt: "),
            k("POSTCODE", "WOONADRES: POSTCODE (LID)", "POSTCODE", Kind::Postcode,
              "Kolom POSTCODE afgekapt: ", "Kolom postcode is leeg!"),
            k("PLAATS", "WOONADRES: PLAATS (LID)", "PLAATS", Kind::Text, "Kolom PLAATS afgekapt: "),
            k("TELEFOON", "TELEFOON OVERDAG (LID)", "TELEFOON", Kind::Text,
              "Kolom TELEFOON afgekapt: "),
            k("TELEFOON(MOBIEL)", "MOBIEL (LID)", "TELMOBIEL", Kind::Text,
              "Kolom TELEFOON(MOBIEL) afgekapt: "),
            k("GESLACHT", "GESLACHT (LID)", "GESLACHT", Kind::Sex),
            k("GEB. DATUM", "GEBOORTEDATUM (LID)", "GEBOREN", Kind::BirthDate),
            k("IBAN", "IBAN CODE (LID)", "BGNUMMER", Kind::Iban),
            k("LAND", "", "LAND", Kind::Text, "Kolom LAND afgekapt: "),
            k("INSCHR. DATUM", "", "LID_SINDS", Kind::Date, "", "Inschrijfdatum niet correct!"),
            k("BETAALWIJZE", "", "BETAALWIJZE", Kind::PaymentMethod),
            k("TITEL", "", "TITEL", Kind::Text, "Kolom TITEL afgekapt: "),
            k("E-MAIL", "E-MAILADRES MIJNKNLTB (LID)", "EMAIL", Kind::Email,
              "Kolom EMAIL afgekapt: "),
            k("MEMO", "", "MEMO", Kind::Memo, "Kolom MEMO afgekapt: ", "", 80),
            k("CONTRIBUTIE", "", "CONTRIBUTIE", Kind::Contribution),
            k("OPZEGDATUM", "", "OPZEGDATUM", Kind::Date, "", "Opzegdatum niet correct!"),
            k("BETAALPERIODE", "", "BETAALPER", Kind::PaymentPeriod),
            k("BEDRAGCODE", "", "BEDRAGCODE", Kind::Text, "Kolom BEDRAGCODE afgekapt: "),
            k("CATEGORIE", "", "CATEGORIE", Kind::Text, "Kolom CATEGORIE afgekapt: "),
            k("EXTRA NAAM", "ROEPNAAM (LID)", "EXTRANAAM", Kind::Text,
              "Kolom EXTRA NAAM afgekapt: "),
            k("MACHTIGINGSNR", "", "MANDATE_ID", Kind::Text, "Kolom MACHTIGINGSNR afgekapt: "),
            k("DATUM ONDERTEKENING", "", "DATE_SGN", Kind::Date, "",
              "Datum ondertekening machtiging niet correct!"),
            k("INCASSO TYPE", "", "SEQUENCE_TP", Kind::SequenceType),
            k("AFKORTING LAND", "", "LANDCODE_ID", Kind::CountryAbbreviation),
            k("BIC", "", "BICCODES_CODE", Kind::Bic),
            k("AFW NAAM", "", "AFWNAAM", Kind::Text, "Kolom AFW NAAM afgekapt: ", "", 28),
            k("AFW STRAAT", "", "AFWSTRAAT", Kind::Text, "Kolom AFW STRAAT afgekapt: ", "", 40),
            k("AFW HUISNUMMER", "", "AFWHUISNUMMER", Kind::Text,
              "Kolom AFW HUISNUMMER afgekapt: ", "", 10),
            k("AFW TOEVOEGING", "", "AFWTOEVOEGING", Kind::Text,
              "Kolom AFW TOEVOEGING afgekapt: ", "", 6),
            k("AFW POSTCODE", "", "AFWPOSTCODE", Kind::Text, "Kolom AFW POSTCODE afgekapt: ", "",
              7),
            k("AFW PLAATS", "", "AFWPLAATS", Kind::Text, "Kolom AFW PLAATS afgekapt: ", "", 19),
        };
        // Only these extra fields also accept a federation heading. The others get an empty
        // federation heading, which columnForHeading never matches.
        const QHash<int, QString> federationHeadings = {
            {1, QStringLiteral("WOONADRES: LANDCODE (LID)")},
            {3, QStringLiteral("SPEELSTERKTE ENKEL (LID)")},
            {4, QStringLiteral("SPEELSTERKTE DUBBEL (LID)")},
            {7, QStringLiteral("BONDSNUMMER")},
            {9, QStringLiteral("LIDMAATSCHAP VANAF")}};
        // EXTRA1 to EXTRA20 default to text cut at 24. Numbers 7 and 17 become integers and 8 and
        // 18 amounts, each limited to 10 characters. Numbers 9, 10, 19 and 20 become dates, which
        // are never cut.
        for (int n = 1; n <= 20; ++n) {
            Column e{extraName(n),
                     federationHeadings.value(n),
                     extraName(n),
                     Kind::ExtraText,
                     24,
                     QStringLiteral("Kolom EXTRA %1 afgekapt: ").arg(n),
                     {}};
            if (n == 7 || n == 17) {
                e.kind = Kind::ExtraNumber;
                e.length = 10;
                e.error = QStringLiteral("Waarde in kolom EXTRA %1 te groot: ").arg(n);
            } else if (n == 8 || n == 18) {
                e.kind = Kind::ExtraAmount;
                e.length = 10;
            } else if (n == 9 || n == 10 || n == 19 || n == 20) {
                e.kind = Kind::ExtraDate;
                e.cutNote.clear();
                e.error = n == 10
                              ? QStringLiteral("Datum in veld EXTRA 10 niet correct!")
                              : QStringLiteral("Datum in veld EXTRA %1 is niet correct!").arg(n);
            }
            l << e;
        }
        // Known headings whose values are skipped. Listing them keeps them from being reported as
        // unknown, which would stop the run.
        for (const char* ignored :
             {"LIDMAATSCHAP", "VERENIGING", "LID", "JUNIOR / SENIOR (LID)",
              "TELEFOON \xE2\x80\x99S AVONDS (LID)", "DATUM OPGEZEGD", "RATING ENKEL (LID)",
              "RATING DUBBEL (LID)", "SOORT LIDMAATSCHAP", "PASTYPE", "TONEN VERENIGING"})
            l << k(ignored, "", "", Kind::Ignored);
        return l;
    }();
    return list;
}

const Column* columnForHeading(const QString& heading)
{
    // Matching is on the trimmed upper-case heading, so "naam " finds the NAAM column.
    const QString k = heading.trimmed().toUpper();
    for (const Column& c : columns())
        if (c.own == k || (!c.federation.isEmpty() && c.federation == k))
            return &c;
    return nullptr;
}

// Only digits, separators and a leading minus: the amount parser reads past other characters.
bool looksLikeAmount(const QString& v)
{
    // Spaces are removed first. "1 250,50" matches, while "12 EUR" and "1-2" do not.
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9][0-9.,]*$"));
    return pattern.match(QString(v).remove(u' ')).hasMatch();
}

struct Remark
{
    // 1 is a note, 2 an error that keeps the row out, and 3 fatal, which stops the run.
    int level;
    QString text;
};

// What one row says about itself while it is read.
class RowReader
{
public:
    RowReader(const MemberSheetReader::Options& o) : m_options(o) {}

    void read(const Column& k, const QString& value, MemberRecord& member)
    {
        // Most kinds work on the trimmed value; Sex uses the value as given.
        QString v = value.trimmed();
        switch (k.kind) {
        case Kind::Ignored:
            return;
        case Kind::MemberNumber:
            // The value is cut first, then normalised. In numeric mode only its digits remain,
            // right-aligned in ten positions.
            member.setValue(k.target, normaliseerlidnummer(cut(k, v), m_options.memberNumbers));
            return;
        case Kind::Required:
            // An empty required text is an error but is still set, so the check table shows what
            // was read.
            if (v.isEmpty())
                error(k.error);
            member.setValue(k.target, cut(k, v));
            return;
        case Kind::Text:
        case Kind::Memo:
            member.setValue(k.target, cut(k, v));
            return;
        case Kind::HouseNumber: {
            if (v.isEmpty()) {
                error(QStringLiteral("Kolom huisnummer is leeg!"));
                return;
            }
            // Checked before parsing, so "012" is refused even though it reads as 12.
            if (v.startsWith(u'0')) {
                error(QStringLiteral("Eerste positie van huisnummer mag geen 0 zijn."));
                return;
            }
            const auto number = formats::parseInteger(v);
            // Kept within the int range because the value is stored as an int.
            if (!number || *number <= 0 || *number > 2147483647) {
                error(QStringLiteral("Huisnummer is geen getal: ") + v);
                return;
            }
            member.setValue(k.target, int(*number));
            return;
        }
        case Kind::Postcode:
            if (v.isEmpty()) {
                error(k.error);
                return;
            }
            // A foreign postcode stays as written; a Dutch one gets its stored form.
            v = postcodeVoorOpslag(v);
            // The check looks at the stored form and notes only when the PostcodeCheck setting is
            // on. The value is stored either way.
            if (!isgeldigepostcode(v) && m_options.postcodeCheck)
                note(QStringLiteral("Geen Nederlandse postcode."));
            member.setValue(k.target, cut(k, v));
            return;
        case Kind::Sex: {
            // Only the first character counts: "Man" is M.
            const QChar first = value.isEmpty() ? QChar(u' ') : value[0];
            if (first != u' ' && first != u'M' && first != u'V') {
                error(QStringLiteral("Alleen (M)an, (V)rouw of spatie voor geslacht."));
                return;
            }
            member.setValue(k.target, value.isEmpty() ? QString() : QString(first));
            return;
        }
        case Kind::BirthDate: {
            if (v.isEmpty())
                return;
            const auto d = formats::parseDate(v);
            // An unreadable date gets the same message as a future date.
            if (!d || *d > Clock::today()) {
                error(QStringLiteral("Geboortedatum ligt in de toekomst!"));
                return;
            }
            member.setValue(k.target, *d);
            return;
        }
        case Kind::Iban: {
            if (v.isEmpty())
                return;
            // Spaces are only for reading; the stored form has none.
            v.remove(u' ');
            // Fewer than 18 characters without spaces gets only a note and is stored as typed.
            // Longer values are upper-cased and must pass the IBAN check.
            if (v.size() < 18) {
                note(QStringLiteral("Rekeningnummer is geen IBAN, correct?"));
            } else {
                v = v.toUpper();
                if (!iban::isValid(v))
                    error(QStringLiteral("IBAN niet correct!"));
            }
            member.setValue(k.target, cut(k, v));
            return;
        }
        case Kind::Date:
        case Kind::ExtraDate: {
            if (v.isEmpty())
                return;
            const auto d = formats::parseDate(v);
            if (!d) {
                error(k.error);
                return;
            }
            member.setValue(k.target, *d);
            return;
        }
        case Kind::PaymentMethod:
            // Compared exactly after trimming, so "k" is refused. The value is set anyway; the
            // error level keeps the row from being stored.
            if (!v.isEmpty() && v != u"K" && v != u"A" && v != u"I")
                error(QStringLiteral("De betaalwijze moet K, A of I zijn."));
            member.setValue(k.target, v);
            return;
        case Kind::Email:
            if (!isgeldigemail(v))
                error(QStringLiteral("Ongeldig emailadres."));
            member.setValue(k.target, cut(k, v));
            return;
        case Kind::Contribution: {
            if (v.isEmpty())
                return;
            // Money::parse runs only on text that looks like an amount.
            const auto m = looksLikeAmount(v) ? Money::parse(v) : std::nullopt;
            if (!m) {
                error(QStringLiteral("Contributie onjuist gevuld: ") + v);
                return;
            }
            // An amount outside the range is an error but is still set on the record.
            if (!contributieregel(*m))
                error(QStringLiteral("Contributie moet tussen 0 en 999999.99 liggen"));
            member.setValue(k.target, QVariant::fromValue(*m));
            return;
        }
        case Kind::PaymentPeriod:
            // Blank is allowed here; complete later fills in the configured default period.
            if (!v.isEmpty() && !QStringLiteral("JHKM").contains(v))
                error(QStringLiteral("De betaalperiode moet J, H, K of M zijn."));
            member.setValue(k.target, v);
            return;
        case Kind::SequenceType:
            // Only the first character is checked and stored, so "First" gives F.
            if (!v.isEmpty() && v[0] != u'F' && v[0] != u'R')
                error(QStringLiteral("Alleen (F)irst of (R)ecurring voor incasso type."));
            member.setValue(k.target, v.left(1));
            return;
        case Kind::CountryAbbreviation:
            // An empty code list skips the check. Values are not upper-cased, while the list holds
            // upper-case codes, so "nl" is refused when the list has NL.
            if (!v.isEmpty() && !m_options.countryCodes.isEmpty() &&
                !m_options.countryCodes.contains(v))
                error(QStringLiteral("Afkorting land niet gevonden in codelijst!"));
            member.setValue(k.target, v);
            return;
        case Kind::Bic:
            // A BIC is upper-cased before the lookup and stored that way.
            v = v.toUpper();
            if (!v.isEmpty() && !m_options.bicCodes.isEmpty() && !m_options.bicCodes.contains(v))
                error(QStringLiteral("BIC niet gevonden in codelijst!"));
            member.setValue(k.target, v);
            return;
        case Kind::ExtraText:
            member.setValue(k.target, cut(k, v));
            return;
        case Kind::ExtraNumber: {
            // The number is cut to 10 characters, with the cut note, before it is parsed.
            v = cut(k, v);
            if (v.isEmpty())
                return;
            const auto n = formats::parseInteger(v);
            if (!n || *n < -2147483647 || *n > 2147483647) {
                error(k.error + v);
                return;
            }
            member.setValue(k.target, int(*n));
            return;
        }
        case Kind::ExtraAmount: {
            if (v.isEmpty())
                return;
            // Cutting an amount would store another amount: too long is refused.
            const auto m = looksLikeAmount(v) ? Money::parse(v) : std::nullopt;
            if (!m) {
                error(QStringLiteral("Waarde in kolom %1 is geen bedrag: ").arg(k.target) + v);
                return;
            }
            // Both the text length and the size are limited. "12345678,90" has 11 characters and
            // is refused; a billion cents or more is refused as well.
            if (v.size() > k.length || m->cents() >= 1000000000 || m->cents() <= -1000000000) {
                // Drops the "EXTRA" prefix, so EXTRA8 is reported as "EXTRA 8".
                error(QStringLiteral("Waarde in kolom EXTRA %1 te groot: ").arg(k.target.mid(5)) +
                      v);
                return;
            }
            member.setValue(k.target, QVariant::fromValue(*m));
            return;
        }
        }
    }

    void note(const QString& text) { m_remarks.append({1, text}); }
    void error(const QString& text) { m_remarks.append({2, text}); }
    void fatal(const QString& text) { m_remarks.append({3, text}); }

    int level() const
    {
        // The highest remark level, or 0 without remarks. Below 2 a row can be stored; 3 or higher
        // ends the run.
        int n = 0;
        for (const Remark& m : m_remarks)
            n = std::max(n, m.level);
        return n;
    }
    const QList<Remark>& remarks() const { return m_remarks; }

private:
    // Cut to the column, with the column's note.
    QString cut(const Column& k, const QString& v)
    {
        // The column's own limit wins; without one, the LEDEN column size is used when that column
        // is known. With neither, the value is not cut.
        int length = k.length;
        if (length == 0)
            if (const MemberColumn* c = ledenColumn(k.target))
                length = c->size;
        if (length > 0 && v.size() > length) {
            note(k.cutNote + v);
            return v.left(length);
        }
        return v;
    }

    const MemberSheetReader::Options& m_options;
    QList<Remark> m_remarks;
};

// The member column of each column of the check table; none for the status.
const char* const kTableFields[] = {
    nullptr,     "EXTRA7",    "LIDNR",      "NAAM",       "VOORLETTERS", "TUSSENVOEGSEL",
    "EXTRANAAM", "STRAAT",    "HUISNUMMER", "TOEVOEGING", "POSTCODE",    "PLAATS",
    "TELEFOON",  "TELMOBIEL", "GESLACHT",   "GEBOREN",    "BGNUMMER",    "EXTRA1",
    "EMAIL",     "EXTRA9",    "EXTRA3",     "EXTRA4"};

QString textOf(const QVariant& v)
{
    // Dates are shown in the program's date format; every other value uses its plain text form.
    if (v.typeId() == QMetaType::QDate)
        return formats::date(v.toDate());
    return v.toString();
}

} // namespace

const QStringList& MemberSheetReader::tableHeadings()
{
    // Parallel to kTableFields, entry for entry: STATUS has no field, BONDSNR shows EXTRA7, and so
    // on.
    static const QStringList koppen = {
        QStringLiteral("STATUS"),         QStringLiteral("BONDSNR"),
        QStringLiteral("LIDNR"),          QStringLiteral("NAAM"),
        QStringLiteral("VOORL."),         QStringLiteral("TUSSENV."),
        QStringLiteral("EXTRA NAAM"),     QStringLiteral("STRAAT"),
        QStringLiteral("HUISNR."),        QStringLiteral("TOEVOEGING"),
        QStringLiteral("POSTCODE"),       QStringLiteral("PLAATS"),
        QStringLiteral("TELEFOON"),       QStringLiteral("MOBIEL"),
        QStringLiteral("GESLACHT"),       QStringLiteral("GEBOREN"),
        QStringLiteral("IBAN"),           QStringLiteral("LANDCODE"),
        QStringLiteral("E-MAIL"),         QStringLiteral("LIDM. VANAF"),
        QStringLiteral("SPEELST. ENKEL"), QStringLiteral("SPEELST. DUBBEL")};
    return koppen;
}

Result<MemberSheetReader::Options> MemberSheetReader::options(Database& db,
                                                              const tpclsysteemvar& settings)
{
    Options o;
    // Only the value 1 selects alphanumeric member numbers; any other value means numeric.
    o.memberNumbers =
        settings.readsysinteger(QStringLiteral("Basis"), QStringLiteral("Lidnummers"), 0) == 1
            ? Lidnummers::Alfanumeriek
            : Lidnummers::Numeriek;
    const QString standaard = QStringLiteral("Standaardwaarden");
    o.defaultPaymentMethod =
        settings.readsysstring(standaard, QStringLiteral("betaalwijze"), QStringLiteral("A"));
    o.defaultPaymentPeriod =
        settings.readsysstring(standaard, QStringLiteral("betaalperiode"), QStringLiteral("J"));
    o.defaultAmountCode = settings.readsysstring(standaard, QStringLiteral("bedragcode"), {});
    o.defaultCategory = settings.readsysstring(standaard, QStringLiteral("cat"), {});
    o.postcodeCheck =
        settings.readsysbool(QStringLiteral("Basis"), QStringLiteral("PostcodeControle"));
    const struct
    {
        const char* sql;
        QSet<QString>* target;
    } lists[] = {{"select CODE from V_BICCODES", &o.bicCodes},
                 {"select ID from V_LANDCODES", &o.countryCodes}};
    // Both code lists are stored trimmed and upper-cased. A failed read returns the error and no
    // options.
    for (const auto& l : lists) {
        const Status s = db.forEachRow({l.sql}, [&](const QSqlRecord& r) {
            l.target->insert(r.value(0).toString().trimmed().toUpper());
            return true;
        });
        if (!s)
            return s.error();
    }
    return o;
}

QString MemberSheetReader::logFileFor(const QString& workbook)
{
    const QFileInfo f(workbook);
    // For example, .../leden.nieuw.xls gives .../leden.nieuw.log: only the last suffix is
    // replaced.
    return f.dir().filePath(f.completeBaseName() + QStringLiteral(".log"));
}

namespace {

// What one read of the sheet gives, in either mode.
struct SheetRun
{
    // -1 when the run stopped before the last row; otherwise the number of data rows.
    int rowsInSheet = -1;
    bool stopped = false;
    bool federationFile = false;
    QString logFile;
    QList<QStringList> table;
    // The sheet row of each table line, and per kTableFields entry whether some column fills it.
    QList<qint32> sheetRows;
    QList<bool> present;
    int imported = 0;
    QList<qint32> recordIds;
};

// The signing date set when the sheet gives none.
const QDate kDefaultSigningDate(2009, 11, 1);

bool afwValue(const MemberRecord& m)
{
    // True when any of the six deviating-address fields has text.
    for (const char* f :
         {"AFWNAAM", "AFWSTRAAT", "AFWHUISNUMMER", "AFWTOEVOEGING", "AFWPOSTCODE", "AFWPLAATS"})
        if (!m.text(QString::fromLatin1(f)).isEmpty())
            return true;
    return false;
}

// The register as an import consults it row after row: each statement prepared once (again
// after a commit), the place of each postcode looked up once, and the member numbers it hands
// out counted on from the highest, which is read once.
class Register
{
public:
    Register(Database& db, Lidnummers numbering) : db(db), m_numbering(numbering) {}

    // The rows of a select, prepared once per transaction (the driver ties a prepared
    // statement to the transaction it first ran in).
    Result<QList<QSqlRecord>> select(const char* sql, const QVariantList& params)
    {
        // Keyed by the address of the SQL text. Each call site must therefore pass a string
        // literal, which is prepared on its own.
        Prepared& p = m_prepared[sql];
        // A commit changes the transaction serial, so the statement is prepared again for the new
        // transaction.
        if (!p.query || p.serial != db.transactionSerial()) {
            p.query = std::make_unique<QSqlQuery>(db.connection());
            p.query->setForwardOnly(true);
            if (!p.query->prepare(QString::fromLatin1(sql))) {
                const UserError e = DbError::fromSqlError(p.query->lastError()).toUserError();
                // The query is dropped on failure, so the next call tries to prepare it again.
                p.query.reset();
                return e;
            }
            p.serial = db.transactionSerial();
        }
        for (int i = 0; i < params.size(); ++i)
            p.query->bindValue(i, params[i]);
        if (!p.query->exec())
            return DbError::fromSqlError(p.query->lastError()).toUserError();
        QList<QSqlRecord> rows;
        while (p.query->next())
            rows << p.query->record();
        // Releases the result so the same prepared query can run again for the next row.
        p.query->finish();
        return rows;
    }

    QString placeFor(const QString& postcode)
    {
        // Uses the four digits of the postcode: 1234 AB looks up 1234. The PCTABEL row with the
        // smallest ITEM of 1234 or more gives the place.
        const auto digits = postcodeCijfers(postcode);
        if (!digits)
            return {};
        if (const auto it = m_places.constFind(*digits); it != m_places.constEnd())
            return *it;
        auto rows =
            select("select first 1 NAAM from PCTABEL where ITEM >= ? order by ITEM", {*digits});
        const QString place =
            rows.ok() && !rows->isEmpty() ? rows->first().value(0).toString().trimmed() : QString();
        // Misses and failed reads are cached as an empty place, so the same digits are not queried
        // again.
        m_places.insert(*digits, place);
        return place;
    }

    // The number for a row without one: the first free number after the last one stored (at
    // the start the first free after the highest). Stays the same until numberTaken().
    QString nextNumber()
    {
        // Alphanumeric numbering hands out nothing. normaliseerlidnummer then turns the empty text
        // into ten spaces.
        if (m_numbering == Lidnummers::Alfanumeriek)
            return {};
        // Read once. If volgendlidnummer gives 501, the last number is 500 and the search starts
        // at 501.
        if (!m_lastNumber)
            m_lastNumber = volgendlidnummer(db, m_numbering).toLongLong() - 1;
        m_candidate = *m_lastNumber;
        // Skips numbers already stored, such as ones another workstation took after the first
        // read. A failed lookup ends the search at the current candidate.
        for (int tries = 0; tries < 100000; ++tries) {
            ++m_candidate;
            auto taken = select("select first 1 1 from LEDEN where NULLIF(TRIM(LIDNR), '') = ?",
                                {QString::number(m_candidate)});
            if (!taken || taken->isEmpty())
                break;
        }
        return QString::number(m_candidate);
    }
    // Until this is called, nextNumber keeps returning the same candidate; afterwards the search
    // starts after it.
    void numberTaken() { m_lastNumber = m_candidate; }

    Database& db;

private:
    struct Prepared
    {
        std::unique_ptr<QSqlQuery> query;
        quint64 serial = 0;
    };

    Lidnummers m_numbering;
    std::map<const char*, Prepared> m_prepared;
    QHash<int, QString> m_places;
    std::optional<qint64> m_lastNumber;
    qint64 m_candidate = 0;
};

// The checks against the register that only an import makes.
void checkAgainstRegister(Register& db, const MemberRecord& m, RowReader& reader)
{
    const auto same = [](const QVariant& stored, const QString& value) {
        // Text values are compared trimmed and without regard to case.
        return stored.toString().trimmed().compare(value.trimmed(), Qt::CaseInsensitive) == 0;
    };
    const QString postcode = m.text(QStringLiteral("POSTCODE"));
    if (!postcode.isEmpty()) {
        // "is not distinct from" also matches a stored null house number against a null one.
        auto rows = db.select("select NAAM, VOORLETTERS, HUISNUMMER, TOEVOEGING, GEBOREN from "
                              "LEDEN where POSTCODE = ? and HUISNUMMER is not distinct from ?",
                              {postcode, m.value(QStringLiteral("HUISNUMMER"))});
        if (!rows) {
            // A failed lookup becomes an error remark, which keeps the row out.
            reader.error(messages::resolve(rows.error()));
        } else {
            const QDate born = m.date(QStringLiteral("GEBOREN"));
            for (const QSqlRecord& r : *rows)
                if (same(r.value(0), m.text(QStringLiteral("NAAM"))) &&
                    same(r.value(1), m.text(QStringLiteral("VOORLETTERS"))) &&
                    r.value(2).toString() == m.value(QStringLiteral("HUISNUMMER")).toString() &&
                    same(r.value(3), m.text(QStringLiteral("TOEVOEGING"))) &&
                    (!born.isValid() || r.value(4).toDate() == born)) {
                    reader.error(
                        QStringLiteral("Er is mogelijk al een lid aanwezig met deze gegevens"));
                    break;
                }
        }
    }
    // A blank number or mandate reference is no number: it may occur any number of times.
    // Compared as the unique indexes compare them (without surrounding spaces), through them.
    const QString lidnr = m.text(QStringLiteral("LIDNR")).trimmed();
    if (!lidnr.isEmpty()) {
        auto v =
            db.select("select first 1 1 from LEDEN where NULLIF(TRIM(LIDNR), '') = ?", {lidnr});
        // A failed lookup adds no remark.
        if (v && !v->isEmpty())
            reader.error(QStringLiteral("Het lidnummer moet uniek zijn."));
    }
    const QString mandate = m.text(QStringLiteral("MANDATE_ID")).trimmed();
    if (!mandate.isEmpty()) {
        auto v = db.select("select first 1 1 from LEDEN where NULLIF(TRIM(MANDATE_ID), '') = ?",
                           {mandate});
        if (v && !v->isEmpty())
            reader.error(QStringLiteral("Het machtigingsnr moet uniek zijn."));
    }
}

// Stores one checked member with its payer's deviating address, all or nothing, inside the
// import's open batch.
Status insertMember(Register& db, MemberWriter& writer, MemberRecord m)
{
    MemberRecord afw;
    // The AFW fields are not LEDEN columns. They are taken out of the member record and kept for
    // AFWADRES.
    for (const QString& c : m.columns())
        if (c.startsWith(QLatin1String("AFW"))) {
            afw.setValue(c, m.value(c));
            m.remove(c);
        }
    // A savepoint inside the batch transaction, so a refused row undoes only its own statements.
    Savepoint savepoint(db.db);
    if (!savepoint.isActive())
        return savepoint.startStatus();
    MemberSaveOptions options;
    // readSheet has already given the row its RECORD_ID and recalculates households itself after
    // all rows.
    options.keepRecordId = true;
    options.invoicingColumns = true;
    options.households = HouseholdUpdate::LeaveToCaller;
    if (auto r = writer.insert(m, options); !r)
        return r.error();
    const QString iban = m.text(QStringLiteral("BGNUMMER"));
    // A deviating address is stored only with an IBAN. An address already stored for that account
    // is kept as it is.
    if (!iban.isEmpty() && afwValue(afw)) {
        auto known = db.select("select first 1 1 from AFWADRES where BGNUMMER = ?", {iban});
        if (!known)
            return known.error();
        if (known->isEmpty()) {
            const QString number = afw.text(QStringLiteral("AFWHUISNUMMER"));
            const auto house = formats::parseInteger(number);
            if (!house || *house <= 0 || *house > 2147483647)
                return UserError::text(QStringLiteral("Huisnummer van het afwijkende adres is "
                                                      "geen getal: ") +
                                       number);
            const QString suffix = afw.text(QStringLiteral("AFWTOEVOEGING"));
            if (auto r = db.db.execute(
                    {"INSERT INTO AFWADRES (BGNUMMER, NAAM, STRAAT, HUISNUMMER, TOEVOEGING, "
                     "NUMMER, POSTCODE, PLAATS) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                     {iban, afw.text(QStringLiteral("AFWNAAM")),
                      afw.text(QStringLiteral("AFWSTRAAT")), int(*house), suffix,
                      huisnummertekst(int(*house), suffix),
                      postcodeVoorOpslag(afw.text(QStringLiteral("AFWPOSTCODE"))),
                      afw.text(QStringLiteral("AFWPLAATS"))}});
                !r)
                return r.error();
        }
    }
    // The row's changes stay pending until the batch commits.
    return savepoint.release();
}

} // namespace

// Adds each title, amount code and category the import used that its table lacks, matching without
// regard to case. Amount codes get two zero amounts as extra arguments. A failure does not stop
// the loop; the last failure is returned.
Status addMissingCodes(Database& db, const QSet<QString>& titles, const QSet<QString>& amountCodes,
                       const QSet<QString>& categories)
{
    const struct
    {
        const QSet<QString>* values;
        const char* lookup;
        const char* procedure;
        bool amounts;
    } tables[] = {
        {&titles, "select count(*) from TITELS where upper(TITEL) = upper(?)", "SP_TITELS_ADD",
         false},
        {&amountCodes, "select count(*) from BEDRAGCODES where upper(BEDRAGCODE) = upper(?)",
         "SP_BEDRCODE_ADD", true},
        {&categories, "select count(*) from CATEGORIEEN where upper(CAT) = upper(?)", "SP_CATS_ADD",
         false},
    };
    Status outcome;
    for (const auto& t : tables)
        for (const QString& v : *t.values) {
            auto known = db.selectValue({t.lookup, {v}});
            if (!known) {
                outcome = known.error();
                continue;
            }
            if (known->toInt() > 0)
                continue;
            QVariantList args{v};
            if (t.amounts)
                args << QVariant::fromValue(Money()) << QVariant::fromValue(Money());
            if (auto r = procedures::call(db, QString::fromLatin1(t.procedure), args); !r)
                outcome = r.error();
        }
    return outcome;
}

namespace {

// Fills what the sheet left empty and makes the checks that look at the row as a whole.
void complete(MemberRecord& m, RowReader& reader, const MemberSheetReader::Options& o, Register* db,
              bool federationFile)
{
    // Both helpers name fields by Latin-1 literals.
    const auto empty = [&m](const char* f) { return m.text(QString::fromLatin1(f)).isEmpty(); };
    const auto set = [&m](const char* f, const QVariant& v) {
        m.setValue(QString::fromLatin1(f), v);
    };
    // Defaults for what the sheet left empty: membership starting today, the configured payment
    // method, period, amount code and category, and direct-debit defaults.
    if (!m.date(QStringLiteral("LID_SINDS")).isValid())
        set("LID_SINDS", Clock::today());
    if (empty("BETAALWIJZE"))
        set("BETAALWIJZE", o.defaultPaymentMethod);
    if (empty("BETAALPER"))
        set("BETAALPER", o.defaultPaymentPeriod);
    if (empty("BEDRAGCODE"))
        set("BEDRAGCODE", o.defaultAmountCode);
    if (empty("CATEGORIE"))
        set("CATEGORIE", o.defaultCategory);
    if (!m.date(QStringLiteral("DATE_SGN")).isValid())
        set("DATE_SGN", kDefaultSigningDate);
    if (empty("SEQUENCE_TP"))
        set("SEQUENCE_TP", QStringLiteral("F"));
    if (empty("LANDCODE_ID"))
        set("LANDCODE_ID", QStringLiteral("NL"));

    QString placeFromTable;
    // Only in import mode and for a valid Dutch postcode. A place found in the table replaces the
    // place from the sheet.
    if (db && isgeldigepostcode(m.text(QStringLiteral("POSTCODE"))) && !empty("POSTCODE")) {
        placeFromTable = db->placeFor(m.text(QStringLiteral("POSTCODE")));
        if (!placeFromTable.isEmpty())
            set("PLAATS", placeFromTable);
    }
    if (m.text(QStringLiteral("BETAALWIJZE")) != u"I")
        for (const char* f :
             {"MANDATE_ID", "DATE_SGN", "SEQUENCE_TP", "LANDCODE_ID", "BICCODES_CODE"})
            set(f, QVariant());
    set("BONDSLID", federationFile ? -1 : 0);
    // Status flags and amounts always start at zero, whatever the sheet held.
    for (const char* f : {"GEMERKT", "HOOFDBEW", "MEDEBEW", "HISTORIE"})
        set(f, 0);
    for (const char* f : {"DEBET", "NOTATOTAAL", "BETAALD"})
        set(f, QVariant::fromValue(Money()));
    // Check mode ends here, so the whole-row checks below are made only on import.
    if (!db)
        return;

    if (empty("PLAATS"))
        reader.error(QStringLiteral("Kolom plaats is leeg!"));
    if (empty("NAAM") || empty("STRAAT") || m.isNull(QStringLiteral("HUISNUMMER")) ||
        empty("POSTCODE") || empty("PLAATS"))
        reader.error(QStringLiteral("Een of meer verplichte velden zijn leeg of niet aanwezig!"));
    // A place from the table counts as a Dutch address, so LAND may be empty. Otherwise an empty
    // LAND is an error with the postcode check on and a note with it off.
    if (empty("LAND") && placeFromTable.isEmpty()) {
        if (o.postcodeCheck)
            reader.error(QStringLiteral("Kolom land is leeg!"));
        else
            reader.note(QStringLiteral("Kolom land is leeg, gaat het om een Nederlands adres?"));
    }
    if (m.text(QStringLiteral("BETAALWIJZE")) == u"I" && empty("BGNUMMER"))
        reader.error(QStringLiteral("Bij incasso is een IBAN verplicht"));
    if (afwValue(m) && empty("BGNUMMER"))
        reader.note(QStringLiteral("Afwijkende NAW gegevens alleen samen met IBAN vermelden"));
    // A federation file also needs initials, a birth date and a sex.
    if (federationFile &&
        (empty("VOORLETTERS") || !m.date(QStringLiteral("GEBOREN")).isValid() || empty("GESLACHT")))
        reader.error(QStringLiteral(
            "Bij bondslid zijn een of meer verplichte velden leeg of niet aanwezig!"));
}

Result<SheetRun> readSheet(const XlsSheet& sheet, const QString& workbook,
                           const MemberSheetReader::Options& options, Database* db,
                           Progress& progress)
{
    // A null database means check mode; nothing is written except the log.
    const bool checkMode = db == nullptr;
    SheetRun result;
    result.logFile = MemberSheetReader::logFileFor(workbook);
    result.present = QList<bool>(qsizetype(std::size(kTableFields)), false);
    QStringList log;
    log << QStringLiteral("Resultaat importeren leden vanuit ") + workbook +
               QStringLiteral(" op ") + formats::date(Clock::today())
        << QString();

    int total = 0;
    // The log is written in Windows-1252 with CRLF line ends. QSaveFile replaces the file only
    // when the whole text was written.
    const auto writeLog = [&]() -> Status {
        log << QString() << QStringLiteral("Totaal aantal regels: %1").arg(total)
            << QStringLiteral("Geimporteerde regels: %1")
                   .arg(checkMode ? int(result.table.size()) : result.imported);
        QByteArray bytes;
        for (const QString& line : log)
            bytes += cp1252::encode(line) + QByteArrayLiteral("\r\n");
        QSaveFile f(result.logFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            return UserError::text(QStringLiteral("Het logbestand %1 kan niet worden geschreven.")
                                       .arg(result.logFile),
                                   f.errorString())
                .as(ErrorKind::File);
        return {};
    };

    // An empty sheet, or one not starting at the first row and column, is logged and reported as
    // stopped, with no rows read.
    if (sheet.isEmpty()) {
        log << QStringLiteral("Dit Excel bestand bevat geen gegevens!");
        result.stopped = true;
        if (const Status s = writeLog(); !s)
            return s.error();
        return result;
    }
    if (sheet.firstRow() != 0 || sheet.firstColumn() != 0) {
        log << QStringLiteral("Dit Excel bestand is niet correct gevuld!");
        result.stopped = true;
        if (const Status s = writeLog(); !s)
            return s.error();
        return result;
    }

    // Row 0 holds the headings, so the data rows are 1 to n, and n is also the total in the log.
    const int n = sheet.lastRow();
    total = n;
    const int lastColumn = sheet.lastColumn();
    QList<const Column*> headings;
    QStringList unknown;
    QList<int> withoutHeading;
    bool memberNumberColumn = false;
    // headings is indexed by column and is null for an empty or unknown heading, whose values are
    // skipped.
    for (int c = 0; c <= lastColumn; ++c) {
        const QString text = sheet.value(0, c).toString().trimmed();
        const Column* k = text.isEmpty() ? nullptr : columnForHeading(text);
        if (text.isEmpty())
            withoutHeading << c;
        else if (!k)
            unknown << text;
        headings << k;
        if (k && k->kind == Kind::MemberNumber)
            memberNumberColumn = true;
        for (int t = 1; k && t < int(std::size(kTableFields)); ++t)
            if (k->target == QLatin1String(kTableFields[t]))
                result.present[t] = true;
        const QString heading = text.toUpper();
        // Any of these three headings makes it a federation file. That sets BONDSLID and adds the
        // federation's required fields.
        if (heading == u"LIDNUMMER BIJ VERENIGING" || heading == u"ACHTERNAAM (LID)" ||
            heading == u"VOORLETTERS (LID)")
            result.federationFile = true;
    }

    // The width of the row label, for example n = 250 gives "Rij   7".
    const int digitCount = int(QString::number(std::max(n, 1)).size());
    const auto rowLabel = [digitCount](int r) {
        return QStringLiteral("Rij ") + QString::number(r).rightJustified(digitCount, u' ');
    };

    std::optional<MemberWriter> writer;
    std::optional<Register> register_;
    // Only an import gets a writer and a register.
    if (db) {
        writer.emplace(*db);
        register_.emplace(*db, options.memberNumbers);
    }
    QSet<QString> titles, amountCodes, categories;
    QList<Bewonersadres> addresses;
    QSet<QString> addressKeys;

    // Rows are committed a batch at a time, each row in a savepoint of its own: a refused row
    // leaves nothing behind, while the commit (and the preparing of the statements that follows
    // each commit) is paid once per batch instead of once per row.
    struct StoredRow
    {
        int row = 0;
        qint32 recordId = 0;
        Bewonersadres address;
        QString title, amountCode, category;
    };
    std::optional<Transaction> batch;
    QList<StoredRow> inBatch;
    // On a failed commit, the range of rows is logged and the pending rows are dropped: they are
    // not counted, get no record id in the result and add no addresses or codes. On success they
    // are counted and their data gathered.
    const auto commitBatch = [&] {
        if (!batch)
            return;
        const Status s = batch->commit();
        batch.reset();
        if (!s) {
            if (!inBatch.isEmpty())
                log << QStringLiteral("Fout: rij %1 tot en met %2 niet opgeslagen: ")
                               .arg(inBatch.first().row)
                               .arg(inBatch.last().row) +
                           messages::resolve(s.error())
                    << QString();
            inBatch.clear();
            return;
        }
        for (const StoredRow& stored : std::as_const(inBatch)) {
            ++result.imported;
            result.recordIds << stored.recordId;
            const Bewonersadres& a = stored.address;
            // Joined with a separator, so house number 1 with suffix 23 and number 12 with suffix
            // 3 do not give the same key.
            const QString key = a.postcode + u'\x1f' + a.huisnummer.toString() + u'\x1f' +
                                a.toevoeging.toUpper() + u'\x1f' + QString::number(a.historie);
            // Each complete address is recalculated once, however many stored rows share it.
            if (a.isVolledig() && !addressKeys.contains(key)) {
                addressKeys.insert(key);
                addresses << a;
            }
            for (const auto& [set, value] :
                 {std::pair{&titles, &stored.title}, std::pair{&amountCodes, &stored.amountCode},
                  std::pair{&categories, &stored.category}})
                if (!value->isEmpty())
                    set->insert(*value);
        }
        inBatch.clear();
    };
    constexpr int kRowsPerBatch = 250;

    progress.start(checkMode ? QStringLiteral("Controleren leden")
                             : QStringLiteral("Importeren leden"),
                   n, !checkMode);
    for (int r = 1; r <= n; ++r) {
        progress.step(r);
        if (progress.cancelled()) {
            result.stopped = true;
            log << QStringLiteral("Importeren gestopt bij rij %1.").arg(r);
            break;
        }
        // Only stored rows fill a batch, so one batch can span more than 250 sheet rows.
        if (db && inBatch.size() >= kRowsPerBatch)
            commitBatch();
        if (db && !batch) {
            batch.emplace(*db);
            // A transaction that cannot start ends the run; rows already committed stay.
            if (!batch->isActive()) {
                log << QStringLiteral("Fout: ") + messages::resolve(batch->startStatus().error());
                batch.reset();
                result.stopped = true;
                break;
            }
        }
        RowReader reader(options);
        MemberRecord member;
        // Heading problems are reported once, among row 1's remarks. An unknown heading is fatal,
        // so the run stops before any row is read.
        if (r == 1) {
            for (int c : withoutHeading)
                reader.note(QStringLiteral("Kolom %1 bevat geen geldige velddefinitie en "
                                           "wordt niet verwerkt.")
                                .arg(c + 1));
            for (const QString& o : unknown)
                reader.fatal(QStringLiteral("Kolom ") + o + QStringLiteral(" wordt niet herkend!"));
        }
        if (reader.level() < 3) {
            for (int c = 0; c <= lastColumn; ++c)
                if (headings[c])
                    reader.read(*headings[c], sheet.value(r, c).toString(), member);
            complete(member, reader, options, register_ ? &*register_ : nullptr,
                     result.federationFile);
        }
        // The register checks run only for a row without errors so far.
        if (reader.level() < 2 && db)
            checkAgainstRegister(*register_, member, reader);
        if (reader.level() < 2 && db) {
            // The record id is taken before the insert because the mandate reference built below
            // uses it.
            auto key = MemberWriter::nieuwRecordId(*db);
            if (!key) {
                reader.error(messages::resolve(key.error()));
            } else {
                const qint32 recordId = *key;
                member.setValue(QStringLiteral("RECORD_ID"), recordId);
                // A direct debit without a mandate reference from the sheet gets one made by the
                // import.
                const bool ownMandate = member.text(QStringLiteral("BETAALWIJZE")) == u"I" &&
                                        member.text(QStringLiteral("MANDATE_ID")).isEmpty();
                Status stored;
                // A number the import hands out that another workstation took meanwhile: the
                // next free one.
                for (int attempt = 1; attempt <= 3; ++attempt) {
                    // The number is asked for on every attempt. After a clash, numberTaken moves
                    // the search on, so the next attempt gets another number.
                    if (!memberNumberColumn)
                        member.setValue(
                            QStringLiteral("LIDNR"),
                            normaliseerlidnummer(register_->nextNumber(), options.memberNumbers));
                    // Rebuilt on each attempt because the reference contains the member number.
                    if (ownMandate)
                        member.setValue(
                            QStringLiteral("MANDATE_ID"),
                            maakmachtigingskenmerk(member.text(QStringLiteral("LIDNR")),
                                                   QString::number(recordId),
                                                   member.date(QStringLiteral("DATE_SGN"))));
                    stored = insertMember(*register_, *writer, member);
                    // A retry happens only for a duplicate on UX_LEDEN_LIDNR when the import chose
                    // the number. A number from the sheet is never replaced.
                    const bool numberTaken = !stored && !memberNumberColumn &&
                                             stored.error().is(ErrorKind::Duplicate) &&
                                             stored.error().constraint == u"UX_LEDEN_LIDNR";
                    if (stored || numberTaken)
                        register_->numberTaken();
                    if (!numberTaken)
                        break;
                }
                if (!stored) {
                    // The resolved message and any database detail become the row's error.
                    reader.error(messages::resolve(stored.error()) +
                                 (stored.error().detail.isEmpty() ? QString()
                                                                  : u' ' + stored.error().detail));
                } else {
                    // Held until its batch commits, which decides whether the row counts as
                    // imported.
                    inBatch << StoredRow{r,
                                         recordId,
                                         bewonersadresVan(member),
                                         member.text(QStringLiteral("TITEL")).trimmed(),
                                         member.text(QStringLiteral("BEDRAGCODE")).trimmed(),
                                         member.text(QStringLiteral("CATEGORIE")).trimmed()};
                }
            }
        }
        // Notes are logged as "Opm." and errors and fatal remarks as "Fout". A row with remarks
        // also gets its raw cell values, separated by ";".
        for (const Remark& m : reader.remarks())
            log << rowLabel(r) +
                       (m.level == 1 ? QStringLiteral(" Opm.: ") : QStringLiteral(" Fout: ")) +
                       m.text;
        if (!reader.remarks().isEmpty()) {
            QString data;
            for (int c = 0; c <= lastColumn; ++c)
                data += sheet.value(r, c).toString() + u';';
            log << rowLabel(r) + QStringLiteral(" Data: ") + data << QString();
        }
        if (reader.level() >= 3) {
            result.stopped = true;
            break;
        }
        // In check mode only rows without errors reach the table; notes are allowed.
        if (reader.level() >= 2 || !checkMode)
            continue;
        QStringList line;
        for (const char* field : kTableFields)
            line << (field ? textOf(member.value(QString::fromLatin1(field))) : QString());
        result.table << line;
        result.sheetRows << r;
    }
    // Commits the last batch, also after a cancel or a fatal stop, so the rows stored before it
    // are kept.
    commitBatch();

    // The households of what was stored are settled also when the run stopped part-way: a batch
    // of addresses per transaction, each address in a savepoint so that one that fails (its
    // statuses then stay as they were) does not undo the others.
    if (db && !addresses.isEmpty()) {
        // Addresses are settled in batches of 250, each in a transaction, with a savepoint per
        // address.
        progress.start(QStringLiteral("Importeren leden, extra acties"), int(addresses.size()),
                       false);
        bool problem = false;
        for (qsizetype start = 0; start < addresses.size(); start += kRowsPerBatch) {
            const qsizetype end = std::min(addresses.size(), start + kRowsPerBatch);
            Transaction tx(*db);
            for (qsizetype i = start; i < end; ++i) {
                progress.step(int(i + 1));
                Savepoint savepoint(*db);
                if (!savepoint.isActive() || !herberekenbewoners(*db, addresses[i]) ||
                    !savepoint.release())
                    problem = true;
            }
            // When the batch commit fails, each address is recalculated again on its own, outside
            // the batch.
            if (!tx.commit()) {
                // Another workstation changed one of these addresses: each on its own, retried.
                for (qsizetype i = start; i < end; ++i)
                    if (!herberekenbewoners(*db, addresses[i]))
                        problem = true;
            }
        }
        if (problem)
            log << QStringLiteral("Opm.: Probleem bij bepalen hoofdbewoner.");
        // A failure here is only a note in the log.
        if (const Status s = addMissingCodes(*db, titles, amountCodes, categories); !s)
            log << QStringLiteral("Opm.: Probleem bij toevoegen titels, bedragcodes en "
                                  "categorien.");
    }
    progress.finish();
    // -1 signals a stopped run to the caller.
    result.rowsInSheet = result.stopped ? -1 : n;
    if (const Status s = writeLog(); !s)
        return s.error();
    return result;
}

} // namespace

Result<MemberSheetReader::CheckResult> MemberSheetReader::check(const XlsSheet& sheet,
                                                                const QString& workbook,
                                                                const Options& options,
                                                                Progress& progress)
{
    // Check mode: no database is passed, so the result carries the table of acceptable rows and no
    // record ids.
    auto run = readSheet(sheet, workbook, options, nullptr, progress);
    if (!run)
        return run.error();
    CheckResult result;
    result.rowsInSheet = run->rowsInSheet;
    result.table = std::move(run->table);
    result.sheetRows = std::move(run->sheetRows);
    result.present = std::move(run->present);
    result.logFile = run->logFile;
    result.federationFile = run->federationFile;
    return result;
}

Result<MemberSheetReader::ImportResult>
MemberSheetReader::import(Database& db, const XlsSheet& sheet, const QString& workbook,
                          const Options& options, Progress& progress)
{
    // Import mode: the result carries the count and record ids of committed rows only.
    auto run = readSheet(sheet, workbook, options, &db, progress);
    if (!run)
        return run.error();
    ImportResult result;
    result.rowsInSheet = run->rowsInSheet;
    result.imported = run->imported;
    result.recordIds = std::move(run->recordIds);
    result.logFile = run->logFile;
    result.federationFile = run->federationFile;
    return result;
}

} // namespace members
