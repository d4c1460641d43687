/*
 * Manages the stored layouts of printed lists and labels for three sources: Lijsten, Etiketten and
 * SysLijst. Each source is read from its own view and written through stored procedures named by a
 * source prefix and a verb. TdmReport holds one cached dataset per source for editing. setup gives
 * each dataset its SQL, key fields, order and hooks; before the dataset posts or deletes, the
 * hooks turn the current record into a LayoutRow and hand it to writeRow or deleteRow. The free
 * functions in reports read layouts straight from the views, check names, and add, change, copy or
 * delete layouts, keeping multi-step changes in one transaction.
 */
#include "reports/TdmReport.h"

#include "core/Money.h"
#include "core/Procedures.h"

#include <cmath>

using reports::LayoutRow;
using reports::LayoutSource;

namespace {

// Holds the most recently constructed TdmReport, which instance() gives out; only that object's
// destructor clears it.
TdmReport* g_instance = nullptr;

// Builds a field definition for the datasets: the name is read as Latin-1 and the label as UTF-8.
// The field has no size and is visible unless told otherwise.
FieldDef def(const char* name, const char* label, FieldType type = FieldType::Text, int size = 0,
             bool visible = true)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.label = QString::fromUtf8(label);
    f.type = type;
    f.size = size;
    f.visible = visible;
    return f;
}

// Measurements travel to the procedures as Money, one cent per hundredth of a centimetre, rounded
// to the nearest. For example, 3.5 cm becomes 350 cents and 1.234 cm becomes 123 cents, so only
// two decimals survive.
QVariant centimeters(double cm)
{
    return QVariant::fromValue(Money::fromCents(std::llround(cm * 100.0)));
}

// Builds the parameter list of an ADD or UPD procedure call, in the order given here for each
// source. The report name is trimmed and upper-cased, an empty attrib is sent as null, and
// booleans pass through db::fromBool. SysLijst has no veldnaam. Etiketten sends regel in place of
// kop and total, followed by the label sheet.
QVariantList values(LayoutSource source, const LayoutRow& r)
{
    const QString report = r.report.trimmed().toUpper();
    const QVariant attrib = r.attrib.isEmpty() ? QVariant() : QVariant(r.attrib);
    switch (source) {
    case LayoutSource::Lijsten:
        return {report,
                r.volgnr,
                r.veldnaam,
                r.letters,
                r.kop,
                r.expressie,
                r.veldtype,
                db::fromBool(r.total),
                db::fromBool(r.isbedrag),
                attrib};
    case LayoutSource::SysLijst:
        return {report,
                r.volgnr,
                r.letters,
                r.kop,
                r.expressie,
                r.veldtype,
                db::fromBool(r.total),
                db::fromBool(r.isbedrag),
                attrib};
    case LayoutSource::Etiketten:
        return {report,
                r.volgnr,
                r.veldnaam,
                r.letters,
                r.regel,
                r.expressie,
                r.veldtype,
                r.sheet.banen,
                r.sheet.rijen,
                centimeters(r.sheet.baanbreed),
                centimeters(r.sheet.tussenvert),
                centimeters(r.sheet.tussenhori),
                centimeters(r.sheet.rijhoogte),
                centimeters(r.sheet.leftmarge),
                centimeters(r.sheet.topmarge),
                db::fromBool(r.sheet.landscape),
                db::fromBool(r.isbedrag),
                attrib};
    }
    // Reached only for a source value outside the three cases.
    return {};
}

// Any source that is neither Lijsten nor Etiketten gets the SysLijst prefix. For example,
// Etiketten with "DEL" names SP_ETIKET_DEL.
QString procedure(LayoutSource source, const char* verb)
{
    const char* table = source == LayoutSource::Lijsten     ? "SP_LIJSTEN_"
                        : source == LayoutSource::Etiketten ? "SP_ETIKET_"
                                                            : "SP_SYSLIJST_";
    return QString::fromLatin1(table) + QString::fromLatin1(verb);
}

// Only success or the call's error is kept; whatever the procedure returns is dropped.
Status call(Database& db, const QString& name, const QVariantList& values)
{
    auto r = procedures::call(db, name, values);
    if (!r)
        return r.error();
    return {};
}

// Compares the key fields that setup declares: the report name (trimmed, without regard to case),
// volgnr, and regel only for Etiketten.
bool sameKey(LayoutSource source, const LayoutRow& a, const LayoutRow& b)
{
    return a.report.trimmed().compare(b.report.trimmed(), Qt::CaseInsensitive) == 0 &&
           a.volgnr == b.volgnr && (source != LayoutSource::Etiketten || a.regel == b.regel);
}

QString viewOf(LayoutSource source)
{
    return source == LayoutSource::Lijsten     ? QStringLiteral("V_LIJSTEN")
           : source == LayoutSource::Etiketten ? QStringLiteral("V_ETIKET")
                                               : QStringLiteral("V_SYSLIJST");
}

// Label lines sort by REGEL before VOLGNR, which is the same order that layoutRows asks the
// database for.
QString orderOf(LayoutSource source)
{
    return source == LayoutSource::Etiketten ? QStringLiteral("REPORT;REGEL;VOLGNR")
                                             : QStringLiteral("REPORT;VOLGNR");
}

// Reverses centimeters: 350 cents reads as 3.5. A value that is not Money falls back to a
// default-constructed Money.
double cmOf(const QVariant& v)
{
    return Money::fromVariant(v).value_or(Money()).cents() / 100.0;
}

} // namespace

TdmReport::TdmReport(Database& db, QObject* parent)
    : QObject(parent), m_db(db),
      m_lijsten(std::make_unique<CachedDataset>(db, QStringLiteral("Lijsten"))),
      m_labels(std::make_unique<CachedDataset>(db, QStringLiteral("Etiketten"))),
      m_syslijst(std::make_unique<CachedDataset>(db, QStringLiteral("SysLijst")))
{
    g_instance = this;
    // Lijsten and Etiketten show only their first four fields and carry the rest hidden; every
    // SysLijst field is visible.
    m_lijsten->setFields({def("VELDNAAM", "Veldnaam", FieldType::Text, 40),
                          def("VOLGNR", "trlayout", FieldType::Integer),
                          def("LETTERS", "Letters", FieldType::Integer),
                          def("KOP", "Koptekst", FieldType::Text, 60),
                          def("REPORT", "Lijst", FieldType::Text, 60, false),
                          def("EXPRESSIE", "LayoutExpression", FieldType::Text, 255, false),
                          def("VELDTYPE", "Type", FieldType::Text, 1, false),
                          def("TOTAL", "Totaal", FieldType::SmallInt, 0, false),
                          def("ISBEDRAG", "Bedrag", FieldType::SmallInt, 0, false),
                          def("ATTRIB", "Attributen", FieldType::Text, 20, false)});
    m_labels->setFields({def("VELDNAAM", "Veldnaam", FieldType::Text, 40),
                         def("REGEL", "Regel", FieldType::SmallInt),
                         def("VOLGNR", "Volgnr", FieldType::SmallInt),
                         def("LETTERS", "Letters", FieldType::Integer),
                         def("REPORT", "Etiket", FieldType::Text, 60, false),
                         def("EXPRESSIE", "LayoutExpression", FieldType::Text, 255, false),
                         def("VELDTYPE", "Type", FieldType::Text, 1, false),
                         def("BANEN", "Banen", FieldType::SmallInt, 0, false),
                         def("RIJEN", "Rijen", FieldType::SmallInt, 0, false),
                         def("BAANBREED", "Breedte", FieldType::Float, 0, false),
                         def("TUSSENVERT", "Ruimte tussen de rijen", FieldType::Float, 0, false),
                         def("TUSSENHORI", "Ruimte tussen de banen", FieldType::Float, 0, false),
                         def("RIJHOOGTE", "Hoogte", FieldType::Float, 0, false),
                         def("LEFTMARGE", "Linker marge", FieldType::Float, 0, false),
                         def("TOPMARGE", "Boven marge", FieldType::Float, 0, false),
                         def("LANDSCAPE", "Landscape", FieldType::SmallInt, 0, false),
                         def("ISBEDRAG", "Bedrag", FieldType::SmallInt, 0, false),
                         def("ATTRIB", "Attributen", FieldType::Text, 20, false)});
    m_syslijst->setFields(
        {def("REPORT", "Lijst", FieldType::Text, 60), def("VOLGNR", "trlayout", FieldType::Integer),
         def("LETTERS", "Letters", FieldType::Integer), def("KOP", "Koptekst", FieldType::Text, 60),
         def("EXPRESSIE", "LayoutExpression", FieldType::Text, 255),
         def("VELDTYPE", "Type", FieldType::Text, 1), def("TOTAL", "Totaal", FieldType::SmallInt),
         def("ISBEDRAG", "Bedrag", FieldType::SmallInt),
         def("ATTRIB", "Attributen", FieldType::Text, 20)});
    setup(*m_lijsten, LayoutSource::Lijsten);
    setup(*m_labels, LayoutSource::Etiketten);
    setup(*m_syslijst, LayoutSource::SysLijst);
}

// Clears the shared pointer only when it still points here, so a later instance stays registered.
TdmReport::~TdmReport()
{
    if (g_instance == this)
        g_instance = nullptr;
}

// Null before any TdmReport is constructed and after the registered one is destroyed.
TdmReport* TdmReport::instance()
{
    return g_instance;
}

// Any source other than Lijsten or Etiketten yields the SysLijst dataset.
CachedDataset& TdmReport::dataset(LayoutSource source)
{
    return source == LayoutSource::Lijsten     ? *m_lijsten
           : source == LayoutSource::Etiketten ? *m_labels
                                               : *m_syslijst;
}

void TdmReport::setup(CachedDataset& d, LayoutSource source)
{
    // Until openLayout is called, the dataset reads the whole view. The key fields set here match
    // those used by sameKey and deleteRow.
    d.setSql({QStringLiteral("SELECT * FROM \"%1\"").arg(viewOf(source))});
    d.setKeyFields(source == LayoutSource::Etiketten
                       ? QStringList{QStringLiteral("REPORT"), QStringLiteral("REGEL"),
                                     QStringLiteral("VOLGNR")}
                       : QStringList{QStringLiteral("REPORT"), QStringLiteral("VOLGNR")});
    d.setIndexFieldNames(orderOf(source));
    // Runs before the dataset posts. The record as edited is read with currentRow and written
    // through writeRow, with the Insert state meaning a new row.
    d.beforePost = [this, source](CachedDataset& ds) -> Status {
        const LayoutRow row = currentRow(source);
        std::optional<LayoutRow> oud;
        // When an existing row is edited, oud is a copy of the new row whose key fields are taken
        // from rowAt at the current index. This lets writeRow see a changed report, volgnr or
        // regel and replace the row instead of updating it.
        if (ds.state() == CachedDataset::State::Edit && ds.currentIndex() >= 0) {
            const CachedDataset::Row& stored = ds.rowAt(ds.currentIndex());
            LayoutRow o = row;
            o.report = stored.value(ds.fieldIndex(QStringLiteral("REPORT"))).toString();
            o.volgnr = stored.value(ds.fieldIndex(QStringLiteral("VOLGNR"))).toInt();
            if (source == LayoutSource::Etiketten)
                o.regel = stored.value(ds.fieldIndex(QStringLiteral("REGEL"))).toInt();
            oud = o;
        }
        return reports::writeRow(m_db, source, row, ds.state() == CachedDataset::State::Insert,
                                 oud);
    };
    // Deletes by the key of the current record as read by currentRow.
    d.beforeDelete = [this, source](CachedDataset&) {
        return reports::deleteRow(m_db, source, currentRow(source));
    };
}

// Reopens the dataset on a single layout. The name is trimmed and upper-cased as stored, and the
// order is set again after the SQL changes. The result of open is returned.
Status TdmReport::openLayout(LayoutSource source, const QString& name)
{
    CachedDataset& d = dataset(source);
    d.close();
    d.setSql({QStringLiteral("SELECT * FROM \"%1\" WHERE REPORT = ?").arg(viewOf(source)),
              {name.trimmed().toUpper()}});
    d.setIndexFieldNames(orderOf(source));
    return d.open();
}

LayoutRow TdmReport::currentRow(LayoutSource source) const
{
    // Picks the dataset inline rather than through dataset(), because dataset() is not const.
    const CachedDataset& d = source == LayoutSource::Lijsten     ? *m_lijsten
                             : source == LayoutSource::Etiketten ? *m_labels
                                                                 : *m_syslijst;
    // Reads the current record's fields by name. Text is trimmed except for kop and expressie, and
    // fields the source lacks keep the LayoutRow defaults.
    auto v = [&d](const char* field) { return d.value(QString::fromLatin1(field)); };
    LayoutRow r;
    r.report = v("REPORT").toString().trimmed();
    r.volgnr = v("VOLGNR").toInt();
    r.letters = v("LETTERS").toInt();
    r.expressie = v("EXPRESSIE").toString();
    r.veldtype = v("VELDTYPE").toString().trimmed();
    r.isbedrag = db::toBool(v("ISBEDRAG"));
    r.attrib = v("ATTRIB").toString().trimmed();
    if (source != LayoutSource::Etiketten) {
        r.kop = v("KOP").toString();
        r.total = db::toBool(v("TOTAL"));
    }
    if (source != LayoutSource::SysLijst)
        r.veldnaam = v("VELDNAAM").toString().trimmed();
    if (source == LayoutSource::Etiketten) {
        r.regel = v("REGEL").toInt();
        r.sheet.banen = v("BANEN").toInt();
        r.sheet.rijen = v("RIJEN").toInt();
        // Sheet measurements are stored as Money cents and come back as centimetres through cmOf.
        r.sheet.baanbreed = cmOf(v("BAANBREED"));
        r.sheet.tussenvert = cmOf(v("TUSSENVERT"));
        r.sheet.tussenhori = cmOf(v("TUSSENHORI"));
        r.sheet.rijhoogte = cmOf(v("RIJHOOGTE"));
        r.sheet.leftmarge = cmOf(v("LEFTMARGE"));
        r.sheet.topmarge = cmOf(v("TOPMARGE"));
        r.sheet.landscape = db::toBool(v("LANDSCAPE"));
    }
    return r;
}

// Writes a LayoutRow into the current record field by field, setting only the fields its source
// has. The report name is upper-cased and an empty attrib becomes null.
Status TdmReport::setRow(LayoutSource source, const LayoutRow& r)
{
    CachedDataset& d = dataset(source);
    QList<std::pair<const char*, QVariant>> fields = {
        {"REPORT", r.report.trimmed().toUpper()},
        {"VOLGNR", r.volgnr},
        {"LETTERS", r.letters},
        {"EXPRESSIE", r.expressie},
        {"VELDTYPE", r.veldtype},
        {"ISBEDRAG", db::fromBool(r.isbedrag)},
        {"ATTRIB", r.attrib.isEmpty() ? QVariant() : QVariant(r.attrib)}};
    if (source != LayoutSource::Etiketten) {
        fields.append({"KOP", r.kop});
        fields.append({"TOTAL", db::fromBool(r.total)});
    }
    if (source != LayoutSource::SysLijst)
        fields.append({"VELDNAAM", r.veldnaam});
    if (source == LayoutSource::Etiketten) {
        fields.append({"REGEL", r.regel});
        fields.append({"BANEN", r.sheet.banen});
        fields.append({"RIJEN", r.sheet.rijen});
        fields.append({"BAANBREED", r.sheet.baanbreed});
        fields.append({"TUSSENVERT", r.sheet.tussenvert});
        fields.append({"TUSSENHORI", r.sheet.tussenhori});
        fields.append({"RIJHOOGTE", r.sheet.rijhoogte});
        fields.append({"LEFTMARGE", r.sheet.leftmarge});
        fields.append({"TOPMARGE", r.sheet.topmarge});
        fields.append({"LANDSCAPE", db::fromBool(r.sheet.landscape)});
    }
    // Stops at the first field that cannot be set; fields set before it keep their new values.
    for (const auto& [name, value] : fields)
        if (const Status s = d.setValue(QString::fromLatin1(name), value); !s)
            return s;
    return {};
}

namespace reports {

// Each source's query puts the same ten columns at positions 0 to 9, casting a null or zero where
// its view lacks VELDNAAM, KOP or TOTAL. This lets one loop read them by position. Etiketten adds
// its line and sheet columns at positions 10 to 19.
Result<QList<LayoutRow>> layoutRows(Database& db, LayoutSource source, const QString& name)
{
    QString sql;
    switch (source) {
    case LayoutSource::Lijsten:
        sql = QStringLiteral(
            "select REPORT, VOLGNR, VELDNAAM, LETTERS, KOP, EXPRESSIE, VELDTYPE, "
            "TOTAL, ISBEDRAG, ATTRIB from V_LIJSTEN where REPORT = ? order by VOLGNR");
        break;
    case LayoutSource::SysLijst:
        sql =
            QStringLiteral("select REPORT, VOLGNR, cast(null as varchar(40)) as VELDNAAM, LETTERS, "
                           "KOP, EXPRESSIE, VELDTYPE, TOTAL, ISBEDRAG, ATTRIB from V_SYSLIJST "
                           "where REPORT = ? order by VOLGNR");
        break;
    case LayoutSource::Etiketten:
        sql = QStringLiteral(
            "select REPORT, VOLGNR, VELDNAAM, LETTERS, cast(null as varchar(60)) as KOP, "
            "EXPRESSIE, VELDTYPE, cast(0 as smallint) as TOTAL, ISBEDRAG, ATTRIB, "
            "REGEL, BANEN, RIJEN, BAANBREED, TUSSENVERT, TUSSENHORI, RIJHOOGTE, "
            "LEFTMARGE, TOPMARGE, LANDSCAPE from V_ETIKET where REPORT = ? "
            "order by REGEL, VOLGNR");
        break;
    }
    // The name is trimmed and upper-cased as the views store it; an unknown name gives an empty
    // list.
    auto rows = db.select({sql, {name.trimmed().toUpper()}});
    if (!rows)
        return rows.error();
    QList<LayoutRow> result;
    for (const QSqlRecord& r : *rows) {
        LayoutRow l;
        l.report = r.value(0).toString().trimmed();
        l.volgnr = r.value(1).toInt();
        l.veldnaam = r.value(2).toString().trimmed();
        l.letters = r.value(3).toInt();
        l.kop = r.value(4).toString();
        l.expressie = r.value(5).toString();
        l.veldtype = r.value(6).toString().trimmed();
        l.total = db::toBool(r.value(7));
        l.isbedrag = db::toBool(r.value(8));
        l.attrib = r.value(9).toString().trimmed();
        if (source == LayoutSource::Etiketten) {
            l.regel = r.value(10).toInt();
            l.sheet.banen = r.value(11).toInt();
            l.sheet.rijen = r.value(12).toInt();
            l.sheet.baanbreed = cmOf(r.value(13));
            l.sheet.tussenvert = cmOf(r.value(14));
            l.sheet.tussenhori = cmOf(r.value(15));
            l.sheet.rijhoogte = cmOf(r.value(16));
            l.sheet.leftmarge = cmOf(r.value(17));
            l.sheet.topmarge = cmOf(r.value(18));
            l.sheet.landscape = db::toBool(r.value(19));
        }
        result << l;
    }
    return result;
}

Result<QStringList> layoutNames(Database& db, LayoutSource source)
{
    // Returns the distinct names, sorted by the database, each trimmed.
    auto rows = db.select(
        {QStringLiteral("select distinct REPORT from %1 order by 1").arg(viewOf(source))});
    if (!rows)
        return rows.error();
    QStringList names;
    for (const QSqlRecord& r : *rows)
        names << r.value(0).toString().trimmed();
    return names;
}

// Normalises a name typed by a user: "  kast " becomes "KAST". A blank name, or one longer than 60
// characters (the width of the REPORT field), is refused with a message.
Result<QString> layoutName(const QString& typed)
{
    const QString name = typed.trimmed().toUpper();
    if (name.isEmpty())
        return UserError::text(QStringLiteral("Geef een naam op."));
    if (name.size() > 60)
        return UserError::text(QStringLiteral("Een naam heeft ten hoogste 60 tekens."));
    return name;
}

Status writeRow(Database& db, LayoutSource source, const LayoutRow& row, bool nieuw,
                const std::optional<LayoutRow>& oud)
{
    // Etiketten rows whose regel or volgnr lies outside 0 to 255 are refused before any database
    // call.
    if (source == LayoutSource::Etiketten &&
        (row.volgnr < 0 || row.volgnr > 255 || row.regel < 0 || row.regel > 255))
        return UserError::text(
            QStringLiteral("Regel en volgnummer van een etiketveld liggen tussen 0 en 255."));
    if (const auto name = layoutName(row.report); !name)
        return name.error();
    // New rows go to ADD. Existing rows go to UPD when their key is unchanged or no old key is
    // given.
    if (nieuw)
        return call(db, procedure(source, "ADD"), values(source, row));
    // When the key has changed, the row under the old key is deleted and a row under the new key
    // is added. The commit is reached only when both calls succeed.
    if (oud && !sameKey(source, *oud, row)) {
        Transaction tx(db);
        if (const Status s = deleteRow(db, source, *oud); !s)
            return s;
        if (const Status s = call(db, procedure(source, "ADD"), values(source, row)); !s)
            return s;
        return tx.commit();
    }
    return call(db, procedure(source, "UPD"), values(source, row));
}

Status deleteRow(Database& db, LayoutSource source, const LayoutRow& row)
{
    // Only the key is sent: the normalised report name, then regel for Etiketten, then volgnr.
    const QString report = row.report.trimmed().toUpper();
    if (source == LayoutSource::Etiketten)
        return call(db, procedure(source, "DEL"), {report, row.regel, row.volgnr});
    return call(db, procedure(source, "DEL"), {report, row.volgnr});
}

Status deleteLayout(Database& db, LayoutSource source, const QString& name)
{
    // SysLijst layouts are refused; other layouts are removed whole by DELREPORT, using the
    // normalised name.
    if (source == LayoutSource::SysLijst)
        return UserError::text(
            QStringLiteral("Een lijst van het programma kan niet worden verwijderd."));
    return call(db, procedure(source, "DELREPORT"), {name.trimmed().toUpper()});
}

Status copyLayout(Database& db, LayoutSource source, const QString& from, const QString& to)
{
    // SysLijst layouts are refused. The new name is checked by layoutName, while the source name
    // is only trimmed and upper-cased.
    if (source == LayoutSource::SysLijst)
        return UserError::text(
            QStringLiteral("Een lijst van het programma kan niet worden gekopieerd."));
    auto target = layoutName(to);
    if (!target)
        return target.error();
    const QString old = from.trimmed().toUpper();
    const QString table =
        source == LayoutSource::Lijsten ? QStringLiteral("LIJSTEN") : QStringLiteral("ETIKET");
    // Reads the table rather than the view, and refuses a target name that already has rows there.
    auto exists = db.selectValue(
        {QStringLiteral("select count(*) from \"%1\" where \"REPORT\" = ?").arg(table), {*target}});
    if (!exists)
        return exists.error();
    if (exists->toInt() > 0)
        return UserError::text(
            QStringLiteral("Er bestaat al een indeling met de naam %1.").arg(*target));
    const QString columns =
        source == LayoutSource::Lijsten
            ? QStringLiteral("\"VOLGNR\", \"VELDNAAM\", \"LETTERS\", \"KOP\", \"EXPRESSIE\", "
                             "\"VELDTYPE\", \"TOTAL\", \"ISBEDRAG\", \"ATTRIB\"")
            : QStringLiteral("\"VOLGNR\", \"VELDNAAM\", \"LETTERS\", \"REGEL\", \"EXPRESSIE\", "
                             "\"VELDTYPE\", \"BANEN\", \"RIJEN\", \"BAANBREED\", \"TUSSENVERT\", "
                             "\"TUSSENHORI\", \"RIJHOOGTE\", \"LEFTMARGE\", \"TOPMARGE\", "
                             "\"LANDSCAPE\", \"ISBEDRAG\", \"ATTRIB\"");
    // A single insert-select copies every listed column of the source rows under the new name. If
    // zero rows are copied, the source layout does not exist.
    auto copied =
        db.execute({QStringLiteral("insert into \"%1\" (\"REPORT\", %2) select ?, %2 from "
                                   "\"%1\" where \"REPORT\" = ?")
                        .arg(table, columns),
                    {*target, old}});
    if (!copied)
        return copied.error();
    if (*copied == 0)
        return UserError::text(QStringLiteral("Er is geen indeling met de naam %1.").arg(old));
    return {};
}

// Gives every line of a label layout the same sheet. All rows are read, each row's sheet is
// replaced by vel, and each row is sent to UPD within one transaction, which is committed only
// after the last call succeeds. A layout with no rows commits an empty transaction.
Status writeLabelSheet(Database& db, const QString& name, const LabelSheet& vel)
{
    auto rows = layoutRows(db, LayoutSource::Etiketten, name);
    if (!rows)
        return rows.error();
    Transaction tx(db);
    for (LayoutRow r : *rows) {
        r.sheet = vel;
        if (const Status s = call(db, procedure(LayoutSource::Etiketten, "UPD"),
                                  values(LayoutSource::Etiketten, r));
            !s)
            return s;
    }
    return tx.commit();
}

} // namespace reports
