/*
 * Exchanges member changes through an XML file. writeFile exports the changed or all members of a
 * selection, with their group memberships, to a free time-stamped name in a folder. readFile
 * parses a whole file first, then either returns the rows for printing or stores groups, members,
 * payer addresses and group memberships. After storing, it recalculates the households of every
 * touched address and adds codes the tables lack. fileRecords and refusalRecords turn the read
 * rows and the refusals into tables for printing.
 */
#include "members/ChangedRecords.h"

#include "core/CachedDataset.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/Formats.h"
#include "core/Messages.h"
#include "core/Money.h"
#include "core/Procedures.h"
#include "members/Bewoners.h"
#include "members/ExportWriter.h"
#include "members/ExtraFields.h"
#include "members/MemberColumns.h"
#include "members/MemberRules.h"
#include "members/MemberSelect.h"
#include "members/MemberSelections.h"
#include "members/MemberSheetReader.h"
#include "members/MemberWriter.h"
#include "members/TdmLeden.h"
#include "reports/ReportRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace members::exchange {

namespace {

// The member fields a file may carry, in the order they are taken over.
const QStringList& memberFields()
{
    // Built once, on the first call: the fixed names, then EXTRA1 to EXTRA20, then GEWIJZIGD.
    static const QStringList list = [] {
        QStringList l;
        for (const char* f :
             {"LIDNR",      "NAAM",        "VOORLETTERS", "TUSSENVOEGSEL", "STRAAT",
              "NUMMER",     "HUISNUMMER",  "TOEVOEGING",  "POSTCODE",      "PLAATS",
              "TELEFOON",   "TELMOBIEL",   "GESLACHT",    "GEBOREN",       "BGNUMMER",
              "LAND",       "LID_SINDS",   "BETAALWIJZE", "TITEL",         "EMAIL",
              "MEMO",       "CONTRIBUTIE", "OPZEGDATUM",  "GEMERKT",       "BETAALPER",
              "BEDRAGCODE", "HOOFDBEW",    "MEDEBEW",     "CATEGORIE",     "EXTRANAAM",
              "PB_STATUS",  "HISTORIE",    "BONDSLID",    "BONDSNUMMER",   "MANDATE_ID",
              "DATE_SGN",   "SEQUENCE_TP", "LANDCODE_ID", "BICCODES_CODE"})
            l << QString::fromLatin1(f);
        for (int n = 1; n <= 20; ++n)
            l << QStringLiteral("EXTRA%1").arg(n);
        l << QStringLiteral("GEWIJZIGD");
        return l;
    }();
    return list;
}

// A known member column gives its own type. An extra field is matched by name regardless of case:
// a date field gives Date, a numeric one with decimals gives Money and without decimals gives
// Integer. Every other name is treated as text.
FieldType typeOfField(const QString& name, const QList<ExtraVeld>& extras)
{
    if (const MemberColumn* c = ledenColumn(name))
        return c->type;
    for (const ExtraVeld& v : extras)
        if (v.veldnaam.compare(name, Qt::CaseInsensitive) == 0) {
            if (v.isDatum())
                return FieldType::Date;
            if (v.isNumeriek())
                return v.maxDecimalen > 0 ? FieldType::Money : FieldType::Integer;
            return FieldType::Text;
        }
    return FieldType::Text;
}

// The text of an element converted by the field's type, as the writer wrote it.
Result<QVariant> convert(const QString& name, FieldType type, const QString& text)
{
    // An empty element clears the field instead of being refused: text and memo get an empty
    // string, other types a null value. An error's message is "FIELD|reason", which readFile
    // splits at the first '|' into the refused field and the reason.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return type == FieldType::Text || type == FieldType::Memo ? QVariant(QString())
                                                                  : QVariant();
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt: {
        const auto n = formats::parseInteger(t);
        if (!n)
            return UserError::text(name + QStringLiteral("|'%1' is geen geheel getal.").arg(t));
        return type == FieldType::BigInt ? QVariant(*n) : QVariant(int(*n));
    }
    case FieldType::Money:
    case FieldType::Float: {
        const auto m = Money::parse(t);
        if (!m)
            return UserError::text(name + QStringLiteral("|'%1' is geen bedrag.").arg(t));
        return QVariant::fromValue(*m);
    }
    case FieldType::Date: {
        const auto d = formats::parseDate(t);
        if (!d)
            return UserError::text(name + QStringLiteral("|'%1' is geen geldige datum.").arg(t));
        return QVariant(*d);
    }
    // Text keeps the untrimmed element text.
    default:
        return QVariant(text);
    }
}

using Element = QHash<QString, QString>;

// The element children of an element, by upper-case name, with their text.
Element readChildren(QXmlStreamReader& xml)
{
    Element e;
    // Each child's text goes under its upper-case name, so a repeated child keeps only the last
    // one. A child that has elements of its own makes readElementText set an error, which
    // readFile's hasError check reports.
    while (xml.readNextStartElement())
        e.insert(xml.name().toString().toUpper(), xml.readElementText());
    return e;
}

// A row without a group code is ignored. The stored values are six text fields, the contribution,
// VRIJVELD and CHECKED. A contribution that does not parse becomes an empty Money, and a CHECKED
// that is not a number becomes 0.
void importGroup(Database& db, const Element& e)
{
    const QString code = e.value(QStringLiteral("GROEPSCODE")).trimmed();
    if (code.isEmpty())
        return;
    // Contributions come with two decimals; older files wrote whole numbers.
    const Money contribution =
        Money::parse(e.value(QStringLiteral("CONTRIB")).trimmed()).value_or(Money());
    const int checked =
        int(formats::parseInteger(e.value(QStringLiteral("CHECKED")).trimmed()).value_or(0));
    QVariantList values;
    for (const char* f : {"CONTACTPRS", "TRAINER", "TELEFOON", "LOCATIE1", "LOCATIE2", "TIJDEN"})
        values << e.value(QString::fromLatin1(f));
    values << QVariant::fromValue(contribution) << e.value(QStringLiteral("VRIJVELD")) << checked;
    // If the count query fails, the add procedure is tried.
    auto exists = db.selectValue({"select count(*) from GROEPEN where GROEPSCODE = ?", {code}});
    // A group that cannot be stored leaves its members without that membership; nothing else.
    if (exists && exists->toInt() > 0)
        (void)procedures::call(db, QStringLiteral("SP_GROEPEN_UPD"),
                               QVariantList{code, code} + values);
    else
        (void)procedures::call(db, QStringLiteral("SP_GROEPEN_ADD"), QVariantList{code} + values);
}

// The payer's address is keyed by its IBAN, so a row without AFWBGNUMMER stores none. A house
// number that is not a whole number is stored as null.
void storeDeviatingAddress(Database& db, const Element& e)
{
    const QString iban = e.value(QStringLiteral("AFWBGNUMMER")).trimmed();
    if (iban.isEmpty())
        return;
    QVariant house;
    if (const auto n = formats::parseInteger(e.value(QStringLiteral("AFWHUISNUMMER")).trimmed()))
        house = int(*n);
    const QVariantList values{iban,
                              e.value(QStringLiteral("AFWSTRAAT")),
                              house,
                              e.value(QStringLiteral("AFWTOEVOEGING")),
                              e.value(QStringLiteral("AFWNUMMER")),
                              e.value(QStringLiteral("AFWPOSTCODE")),
                              e.value(QStringLiteral("AFWPLAATS")),
                              e.value(QStringLiteral("AFWNAAM"))};
    auto exists = db.selectValue({"select count(*) from AFWADRES where BGNUMMER = ?", {iban}});
    // The payer's address is a convenience: a refusal keeps the one stored.
    if (exists && exists->toInt() > 0)
        (void)procedures::call(db, QStringLiteral("SP_AFWADRES_UPD"), values);
    else
        (void)procedures::call(db, QStringLiteral("SP_AFWADRES_ADD"), values);
}

} // namespace

// The stem has minute precision. When "<stem>.xml" exists, "-2", "-3" and so on are tried until a
// name is free.
QString fileNameFor(const QString& folder, const QDateTime& moment)
{
    const QDir dir(folder);
    const QString stem = moment.toString(QStringLiteral("yyyyMMddhhmm"));
    QString path = dir.filePath(stem + QStringLiteral(".xml"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(stem + QStringLiteral("-%1.xml").arg(n));
    return path;
}

Result<WriteOutcome> writeFile(TdmLeden& leden, const WriteOptions& options, Progress& progress)
{
    // Trailing separators are stripped, but a one-character folder such as "/" is kept whole.
    QString folder = options.folder;
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return UserError::text(QStringLiteral("Directory bestaat niet.")).as(ErrorKind::File);
    Database& db = leden.database();
    // All members or only the changed ones, narrowed to the selection and ordered by name and then
    // RECORD_ID.
    MemberSelect select =
        options.allRecords ? MaakLedenSelectSQL(db, true) : MaakGewijzigdSelectSQL(db, true);
    beperk(select, options.selection);
    if (const Status s = select.setOrder(QStringLiteral("NAAM;RECORD_ID")); !s)
        return s.error();
    CachedDataset dataset(db, QStringLiteral("GewijzigdeLeden"));
    if (const Status s = leden.openLedenset(dataset, select); !s)
        return s.error();

    QList<dataexport::Field> fields;
    if (options.personFields) {
        // RECORD_ID comes first, followed by the columns marked for export in their export order
        // without duplicates, with AFWBGNUMMER last. A name the dataset lacks is skipped.
        QStringList names{QStringLiteral("RECORD_ID")};
        if (const Status s = db.forEachRow(
                {"select VELDNAAM from V_INSTELKOLOM where VOOREXPORT <> 0 order by SORTEXPORT"},
                [&](const QSqlRecord& r) {
                    const QString n = r.value(0).toString().trimmed().toUpper();
                    if (!names.contains(n))
                        names << n;
                    return true;
                });
            !s)
            return s.error();
        names << QStringLiteral("AFWBGNUMMER");
        for (const QString& n : names)
            if (const FieldDef* f = dataset.field(n))
                fields << dataexport::Field{f->name, f->label, f->type, 10};
    } else {
        // The receiving side finds its members by RECORD_ID and keeps the change status.
        fields = dataexport::fieldsOf(dataset, {},
                                      {QStringLiteral("RECORD_ID"), QStringLiteral("GEWIJZIGD"),
                                       QStringLiteral("AFWBGNUMMER")});
        // Fields of the deviating address the select brings travel along.
    }
    dataexport::Table table = dataexport::tableOf(dataset, fields);
    // The member keys in row order, for addGroups to add the group membership columns.
    QList<qint32> ids;
    const int idColumn = dataset.fieldIndex(QStringLiteral("RECORD_ID"));
    for (int r = 0; r < dataset.recordCount(); ++r)
        ids << dataset.valueAt(r, idColumn).toInt();
    if (const Status s = dataexport::addGroups(db, table, ids); !s)
        return s.error();

    const QDateTime moment = options.moment.isValid() ? options.moment : Clock::now();
    WriteOutcome outcome;
    outcome.path = fileNameFor(folder, moment);
    // One progress step per member.
    progress.start(QStringLiteral("Aanmaken bestand met gewijzigde records"), int(ids.size()),
                   false);
    // Written under a temporary name and moved into place only when the name is still free:
    // another workstation may have written a file of the same minute meanwhile.
    QString temporary = outcome.path + QStringLiteral(".tmp");
    {
        QFile f(temporary);
        const bool written = f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                             dataexport::writeXml(f, table, progress);
        // Finished on failure as well, so the progress display closes.
        progress.finish();
        // The error text is taken before close, and the partial temporary file is removed.
        if (!written) {
            const QString why = f.errorString();
            f.close();
            QFile::remove(temporary);
            return UserError::text(QStringLiteral("Het bestand %1 kan niet worden geschreven.")
                                       .arg(outcome.path),
                                   why)
                .as(ErrorKind::File);
        }
    }
    // QFile::rename does not overwrite an existing file. If the target exists, the next free name
    // is taken and the rename retried. If the rename fails while the target does not exist, the
    // cause is something else and the file is reported as unwritable.
    while (!QFile::rename(temporary, outcome.path)) {
        if (!QFileInfo::exists(outcome.path)) {
            QFile::remove(temporary);
            return UserError::text(QStringLiteral("Het bestand %1 kan niet worden geschreven.")
                                       .arg(outcome.path))
                .as(ErrorKind::File);
        }
        outcome.path = fileNameFor(folder, moment);
    }
    outcome.count = int(table.rows.size());
    return outcome;
}

Result<ReadOutcome> readFile(Database& db, const QString& path, bool process, Progress& progress)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return UserError::text(QStringLiteral("Het bestand %1 kan niet worden gelezen.").arg(path),
                               f.errorString())
            .as(ErrorKind::File);
    QXmlStreamReader xml(&f);
    // The root element must carry a versie attribute starting with '7'. A missing attribute reads
    // as empty and is refused.
    if (!xml.readNextStartElement())
        return UserError::text(QStringLiteral("Probleem bij importeren, \rimporteren wordt "
                                              "afgebroken\n\r") +
                               xml.errorString())
            .as(ErrorKind::File);
    if (!xml.attributes().value(QStringLiteral("versie")).startsWith(u'7'))
        return UserError::text(QStringLiteral("Import-bestand is niet van versie 7, \rimporteren "
                                              "wordt afgebroken"))
            .as(ErrorKind::Validation);

    // The whole document first: a file that breaks off halfway changes nothing.
    QList<Element> groups;
    QList<Element> rows;
    int maxGroups = 0;
    // Top-level names are compared in upper case. Only member rows, groups and MAXGROEP are read,
    // and any other element is skipped with its content.
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString().toUpper();
        if (name == u"LEDENREGEL")
            rows << readChildren(xml);
        else if (name == u"GROEPEN")
            groups << readChildren(xml);
        else if (name == u"MAXGROEP")
            maxGroups = int(formats::parseInteger(xml.readElementText().trimmed()).value_or(0));
        else
            xml.skipCurrentElement();
    }
    if (xml.hasError())
        return UserError::text(QStringLiteral("Probleem bij importeren, \rimporteren wordt "
                                              "afgebroken\n\r") +
                               xml.errorString())
            .as(ErrorKind::File);

    MemberWriter writer(db);
    const QList<ExtraVeld> extras = writer.extraVelden();
    // A stored WAARDE of "1" means alphanumeric member numbers. Any other value, or a failing
    // query, means numeric.
    auto mode = db.selectValue({"select WAARDE from INSTELLINGEN where upper(CATEGORIE) = "
                                "'BASIS' and upper(VELD) = 'LIDNUMMERS'"});
    const Lidnummers numbering = mode && mode->toString().trimmed() == u"1"
                                     ? Lidnummers::Alfanumeriek
                                     : Lidnummers::Numeriek;

    ReadOutcome outcome;
    progress.start(QStringLiteral("Inlezen bestand gewijzigde records"),
                   int(groups.size() + rows.size()), false);
    int step = 0;
    // Groups are stored before the members, so the memberships added per member can refer to them.
    if (process)
        for (const Element& g : groups) {
            progress.step(++step);
            importGroup(db, g);
            ++outcome.groups;
        }

    QList<Bewonersadres> touched;
    QSet<QString> titles, amountCodes, categories;
    for (const Element& e : rows) {
        progress.step(++step);
        const QString idText = e.value(QStringLiteral("RECORD_ID")).trimmed();
        const QString name = e.value(QStringLiteral("NAAM"));
        const auto refuse = [&](const QString& field, const QString& why) {
            outcome.refused << Refusal{idText, name, field, why};
        };
        const auto id = formats::parseInteger(idText);
        // The key must be positive and fit in a 32-bit int (at most 2147483647).
        const bool validId = !idText.isEmpty() && id && *id > 0 && *id <= 2147483647;
        // Printing shows whatever the file holds; storing needs the member's key.
        if (process && !validId) {
            refuse(QStringLiteral("RECORD_ID"),
                   QStringLiteral("Probleem bij importeren, \rimporteren wordt afgebroken"));
            continue;
        }
        MemberRecord record;
        if (validId)
            record.setValue(QStringLiteral("RECORD_ID"), int(*id));
        bool bad = false;
        // Only fields present in the row are set, so an update keeps the stored value of every
        // absent field. The first field that does not convert refuses the whole member.
        for (const QString& field : memberFields()) {
            if (!e.contains(field))
                continue;
            auto v = convert(field, typeOfField(field, extras), e.value(field));
            if (!v) {
                const QString text = v.error().messageId;
                refuse(text.section(u'|', 0, 0), text.section(u'|', 1));
                bad = true;
                break;
            }
            record.setValue(field, *v);
        }
        if (bad)
            continue;
        if (record.contains(QStringLiteral("LIDNR")))
            record.setValue(QStringLiteral("LIDNR"),
                            normaliseerlidnummer(record.text(QStringLiteral("LIDNR")), numbering));
        // A payment period that is not exactly one of J, H, K or M, the empty value included,
        // becomes J. For example, "Q" becomes "J".
        if (record.contains(QStringLiteral("BETAALPER"))) {
            const QString p = record.text(QStringLiteral("BETAALPER"));
            if (p.size() != 1 || !QStringLiteral("JHKM").contains(p))
                record.setValue(QStringLiteral("BETAALPER"), QStringLiteral("J"));
        }
        // Preview: the converted records are returned, and nothing is read or stored.
        if (!process) {
            outcome.rows << record;
            continue;
        }

        // An empty optional means no member with this key exists here, so the row is inserted.
        auto stored = writer.read(int(*id));
        if (!stored) {
            refuse(QStringLiteral("RECORD_ID"), messages::resolve(stored.error()));
            continue;
        }
        // The change is handled by reading it here; a pending federation change stays.
        const int status =
            record.contains(QStringLiteral("GEWIJZIGD"))
                ? record.integer(QStringLiteral("GEWIJZIGD"))
                : (stored->has_value() ? (*stored)->integer(QStringLiteral("GEWIJZIGD")) : 0);
        // The pending ten is taken off, so a file status of 12 is stored as 2, and 3 stays 3.
        record.setValue(QStringLiteral("GEWIJZIGD"), status >= 10 ? status - 10 : status);
        MemberSaveOptions saveOptions;
        // The households are recalculated once at the end for all touched addresses, not per
        // member.
        saveOptions.households = HouseholdUpdate::LeaveToCaller;
        // A placeholder error, because each branch below assigns the real result.
        Result<MemberSaveOutcome> saved = UserError::text(QString());
        if (stored->has_value()) {
            const MemberRecord& here = **stored;
            // The same key with another number or name is another member: never overwritten.
            if (record.contains(QStringLiteral("LIDNR")) &&
                here.text(QStringLiteral("LIDNR")).trimmed() !=
                    record.text(QStringLiteral("LIDNR")).trimmed()) {
                refuse(QStringLiteral("LIDNR"),
                       QStringLiteral("Het lid met deze RECORD_ID heeft hier lidnummer %1.")
                           .arg(here.text(QStringLiteral("LIDNR")).trimmed()));
                continue;
            }
            if (record.contains(QStringLiteral("NAAM")) &&
                here.text(QStringLiteral("NAAM"))
                        .trimmed()
                        .compare(record.text(QStringLiteral("NAAM")).trimmed(),
                                 Qt::CaseInsensitive) != 0) {
                refuse(QStringLiteral("NAAM"),
                       QStringLiteral("Het lid met deze RECORD_ID heet hier %1.")
                           .arg(here.text(QStringLiteral("NAAM")).trimmed()));
                continue;
            }
            // The stored record is passed along as the original for the writer to compare against.
            saveOptions.original = here;
            saved = writer.update(record, saveOptions);
        } else {
            // The new member keeps the file's key. Its mark is cleared, and a missing name is
            // stored empty.
            saveOptions.keepRecordId = true;
            // Read after the ten was taken off, so a file status of 11 becomes 1 here.
            const int arrived = record.integer(QStringLiteral("GEWIJZIGD"));
            record.setValue(QStringLiteral("GEMERKT"), 0);
            if (!record.contains(QStringLiteral("NAAM")))
                record.setValue(QStringLiteral("NAAM"), QString());
            saved = writer.insert(record, saveOptions);
            // A new member gets its pending status from the writer; the file's is kept.
            if (saved)
                (void)db.execute(
                    {"update LEDEN set GEWIJZIGD = ? where RECORD_ID = ?", {arrived, int(*id)}});
        }
        if (!saved) {
            // A literal message in the "FIELD|reason" form is used as it stands. Any other error
            // is resolved to its text. Without a '|', the refusal names no field.
            const QString text = saved.error().messageId.contains(u'|') && saved.error().literal
                                     ? saved.error().messageId
                                     : messages::resolve(saved.error());
            refuse(text.contains(u'|') ? text.section(u'|', 0, 0) : QString(),
                   text.contains(u'|') ? text.section(u'|', 1) : text);
            continue;
        }
        ++outcome.members;
        // Addresses are gathered once each across all members for the recalculation below.
        for (const Bewonersadres& a : saved->touchedAddresses)
            if (!touched.contains(a))
                touched << a;
        // Non-empty titles, amount codes and categories of the stored members are gathered for
        // addMissingCodes after the loop.
        for (const auto& [set, field] :
             {std::pair{&titles, "TITEL"}, std::pair{&amountCodes, "BEDRAGCODE"},
              std::pair{&categories, "CATEGORIE"}})
            if (const QString v = record.text(QString::fromLatin1(field)).trimmed(); !v.isEmpty())
                set->insert(v);
        storeDeviatingAddress(db, e);
        // Memberships are only added here, never removed, and a failure is ignored.
        for (int j = 1; j <= maxGroups; ++j) {
            const QString code = e.value(QStringLiteral("GROEP%1").arg(j)).trimmed();
            // A membership of a group the file did not bring is left out; the rest stays.
            if (!code.isEmpty())
                (void)procedures::call(db, QStringLiteral("SP_GROEPREL_ADD"), {int(*id), code});
        }
    }
    // The households of what was stored are settled also when the run stopped part-way.
    for (const Bewonersadres& a : touched)
        (void)herberekenbewoners(db, a); // a failure leaves the statuses as they were
    if (process)
        (void)addMissingCodes(db, titles, amountCodes, categories);
    progress.finish();
    return outcome;
}

Status markAllHandled(Database& db)
{
    // The procedure takes no arguments, and its failure is returned as the status.
    auto r = procedures::call(db, QStringLiteral("SP_LEDEN_GEWIJZIGD_AFGEHANDELD"), {});
    if (!r)
        return r.error();
    return {};
}

TableRecords fileRecords(const QList<MemberRecord>& rows)
{
    // The columns are every field of every record in the order first seen, so rows carrying
    // different fields share one table.
    QStringList names;
    for (const MemberRecord& r : rows)
        for (const QString& c : r.columns())
            if (!names.contains(c))
                names << c;
    TableRecords t(names);
    for (const MemberRecord& r : rows) {
        QVariantList values;
        for (const QString& n : std::as_const(names))
            values << r.value(n);
        t.append(values);
    }
    return t;
}

TableRecords refusalRecords(const QList<Refusal>& refused)
{
    // FOUT holds "FIELD: reason", or only the reason when no field is named.
    TableRecords t({QStringLiteral("RECORD_ID"), QStringLiteral("NAAM"), QStringLiteral("FOUT")});
    for (const Refusal& r : refused)
        t.append(
            {r.recordId, r.name,
             r.field.isEmpty() ? r.description : r.field + QStringLiteral(": ") + r.description});
    return t;
}

} // namespace members::exchange
