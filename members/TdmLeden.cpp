/*
 * Sets up the member datasets and the code-table, group and extra-field datasets of the member
 * module, and gives them their field rules, record rules and write hooks. Posting or deleting a
 * member row goes through a MemberWriter, and the row then takes the values as stored. m_selects
 * keeps the member select each dataset was opened with, so later refreshes, re-reads and index
 * changes can rebuild its SQL. m_inRegel is set while this code writes a field itself, so the
 * field rules do not run again for that write. The list of NOT NULL columns and the period letters
 * are read once and kept for the rules to use.
 */
#include "members/TdmLeden.h"

#include "core/Clock.h"
#include "core/Formats.h"
#include "core/Messages.h"
#include "core/ProcedureTable.h"
#include "core/Procedures.h"
#include "core/tpclsysteemvar.h"
#include "members/Groepen.h"
#include "members/MemberColumns.h"
#include "members/MemberNumbering.h"
#include "members/MemberWriter.h"
#include "members/Zoekframe.h"

#include <utility>

namespace {

// The most recently constructed TdmLeden, returned by instance(). It is null before the first
// construction, and after the destructor of the instance that still holds it.
TdmLeden* g_instance = nullptr;

// Key of the member datasets. It is also the value of a bookmark and the column that herleesleden
// matches rows on.
const QString kRecordId = QStringLiteral("RECORD_ID");

// Blank text, or no value at all; numbers, amounts and dates are never blank.
bool leeg(const QVariant& v)
{
    // An invalid or null variant is empty whatever its type.
    if (!v.isValid() || v.isNull())
        return true;
    // Only text is trimmed: "   " is empty, while an integer 0 or a zero amount is not.
    return v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty();
}

// A date that the old program wrote for "no date" counts as empty as well.
bool isDatum(const QDate& d)
{
    // The cut-off is strict: 1899-12-30 itself is not a date, and 1899-12-31 is.
    return d.isValid() && d > QDate(1899, 12, 30);
}

QDate toDate(const QVariant& v)
{
    // Empty input gives an invalid QDate, which isDatum and the record rules treat as no date.
    if (leeg(v))
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    // Text is tried as an ISO date first, then with formats::parseDate. When neither accepts it,
    // the invalid date is returned and the caller's rule reports it.
    QDate d = QDate::fromString(v.toString().trimmed(), Qt::ISODate);
    if (!d.isValid())
        if (const auto parsed = formats::parseDate(v.toString()))
            d = *parsed;
    return d;
}

// Short form of fieldDef: plain text of no set size, visible, unless the caller says otherwise.
FieldDef def(const char* name, const char* label, FieldType type = FieldType::Text, int size = 0,
             bool visible = true)
{
    return fieldDef(name, label, type, size, visible);
}

// Declared fields for the columns of a member select.
QList<FieldDef> ledenFields(const MemberSelect& select)
{
    // Gives one FieldDef per select item, in select order. Extra fields are described by their
    // definitions, ordinary columns by memberFieldDef, and GROEPSCODE by a fixed definition.
    QList<FieldDef> fields;
    for (const MemberSelect::Item& item : select.items()) {
        bool extra = false;
        // The item is matched against every extra-field definition by name, and each match adds a
        // field built from that definition.
        for (const members::ExtraVeld& v : select.extraVelden) {
            if (v.veldnaam != item.name)
                continue;
            FieldDef f;
            f.name = v.veldnaam;
            // A definition without its own description is labelled with the standard description
            // of that extra field.
            f.label = v.omschrijving.isEmpty() ? members::standaardomschrijving(v.veldnaam)
                                               : v.omschrijving;
            f.type = v.fieldType();
            // These four extra fields ignore the type in their definition: EXTRA7/EXTRA17 are
            // shown as whole numbers of up to nine digits, EXTRA8/EXTRA18 as amounts with two
            // decimals.
            if (f.name == u"EXTRA7" || f.name == u"EXTRA17") {
                f.type = FieldType::Integer;
                f.displayFormat = QStringLiteral("#########");
            }
            if (f.name == u"EXTRA8" || f.name == u"EXTRA18") {
                f.type = FieldType::Money;
                f.displayFormat = QStringLiteral("0.00");
            }
            f.size = v.maxLengte;
            f.displayWidth = v.weergavebreedte();
            f.visible = v.zichtbaar;
            fields << f;
            extra = true;
        }
        // A name that matched an extra field is not also looked up as an ordinary column.
        if (extra)
            continue;
        // A name that is neither a known column nor GROEPSCODE gets no declared field.
        if (auto f = members::memberFieldDef(item.name)) {
            fields << *f;
        } else if (item.name == u"GROEPSCODE") {
            fields << def("GROEPSCODE", "Groepscode", FieldType::Text, 10);
        }
    }
    return fields;
}

} // namespace

// Each dataset gets the name its data is read and cached under. The hooks and SQL set below decide
// which of them can be written.
TdmLeden::TdmLeden(Database& db, tpclsysteemvar& settings, QObject* parent)
    : QObject(parent), m_db(db), m_settings(settings),
      m_leden(std::make_unique<CachedDataset>(db, QStringLiteral("Leden"))),
      m_mutatieLeden(std::make_unique<CachedDataset>(db, QStringLiteral("MutatieLeden"))),
      m_ledenEnGroepscode(std::make_unique<CachedDataset>(db, QStringLiteral("LedenEnGroepscode"))),
      m_gewijzigdeLeden(
          std::make_unique<CachedDataset>(db, QStringLiteral("ibcdsGewijzigdeLeden"))),
      m_wijzigingen(std::make_unique<CachedDataset>(db, QStringLiteral("Wijzigingen"))),
      m_afwAdres(std::make_unique<CachedDataset>(db, QStringLiteral("AfwAdres"))),
      m_bedragCode(std::make_unique<CachedDataset>(db, QStringLiteral("BedragCode"))),
      m_cats(std::make_unique<CachedDataset>(db, QStringLiteral("Cats"))),
      m_titels(std::make_unique<CachedDataset>(db, QStringLiteral("Titels"))),
      m_pcTabel(std::make_unique<CachedDataset>(db, QStringLiteral("PCTabel"))),
      m_lftGroep(std::make_unique<CachedDataset>(db, QStringLiteral("LftGroep"))),
      m_bicCode(std::make_unique<CachedDataset>(db, QStringLiteral("BICcode"))),
      m_bicCode2(std::make_unique<CachedDataset>(db, QStringLiteral("BICcode2"))),
      m_landcode(std::make_unique<CachedDataset>(db, QStringLiteral("Landcode"))),
      m_extInst(std::make_unique<CachedDataset>(db, QStringLiteral("ExtInst"))),
      m_groepen(std::make_unique<CachedDataset>(db, QStringLiteral("Groepen"))),
      m_groepRel(std::make_unique<CachedDataset>(db, QStringLiteral("GroepRel"))),
      m_groepenPerLid(std::make_unique<CachedDataset>(db, QStringLiteral("GroepenPerLid"))),
      m_ledenPerGroep(std::make_unique<CachedDataset>(db, QStringLiteral("LedenPerGroep")))
{
    // Registers this object as the instance for code that has no reference to it.
    g_instance = this;
    // The three member lists share the RECORD_ID key and the same post and delete hooks, so a
    // member saved or deleted in any of them goes through MemberWriter.
    setupMemberDataset(*m_leden);
    setupMemberDataset(*m_mutatieLeden);
    setupMemberDataset(*m_gewijzigdeLeden);
    // The changed-records exchange never deletes through its dataset.
    m_gewijzigdeLeden->beforeDelete = {};
    // Only this dataset fills in defaults (next member number, today, settings) for a new row.
    m_mutatieLeden->onNewRecord = [this](CachedDataset& d) { LedenNewRecord(d); };
    // The card and the member list show this one: their first page comes before the rest.
    m_mutatieLeden->setLoadInBackground(true);
    // A member appears once per group in this list, so RECORD_ID alone would not identify a row.
    m_ledenEnGroepscode->setKeyFields({kRecordId, QStringLiteral("GROEPSCODE")});
    // Lists only: a change made in them would reach no table.
    for (CachedDataset* d : {m_ledenEnGroepscode.get(), m_wijzigingen.get()}) {
        // Both hooks refuse any post or delete with a message that names the dataset.
        d->beforePost = [](CachedDataset& ds) -> Status {
            return UserError::text(
                QStringLiteral("De gegevens van %1 kunnen niet worden gewijzigd.").arg(ds.name()));
        };
        d->beforeDelete = d->beforePost;
    }

    // A read-only copy of every LEDEN column. Each name from ledenColumnNames must have a
    // definition, because the lookup result is dereferenced.
    QList<FieldDef> wijzigingen;
    for (const QString& name : members::ledenColumnNames())
        wijzigingen << *members::memberFieldDef(name);
    for (FieldDef& f : wijzigingen)
        f.readOnly = true;
    m_wijzigingen->setFields(wijzigingen);
    m_wijzigingen->setSql({"select * from V_GEWIJZIGDELEDEN"});
    m_wijzigingen->setKeyFields({kRecordId});

    // The code tables and groups are set up after the member datasets. herleesperiodeletters fills
    // the letters that betaalpervalidate checks against.
    setupCodetabellen();
    setupGroepen();
    herleesperiodeletters();
}

TdmLeden::~TdmLeden()
{
    // Only the registered instance clears the pointer, so a newer instance stays registered when
    // an older one is destroyed.
    if (g_instance == this)
        g_instance = nullptr;
}

TdmLeden* TdmLeden::instance()
{
    return g_instance;
}

void TdmLeden::setupMemberDataset(CachedDataset& d)
{
    // RECORD_ID is the key that locate, refreshRows and the bookmarks use.
    d.setKeyFields({kRecordId});
    d.beforePost = [this](CachedDataset& ds) { return LedenBeforePost(ds); };
    d.beforeDelete = [this](CachedDataset& ds) { return ledenbeforedelete(ds); };
    // m_oldlidnr records the member number a row had when editing began, or "0" for a new row. It
    // is shared by all three member datasets, so the latest state change of any of them decides
    // it.
    connect(&d, &CachedDataset::stateChanged, this, [this, &d](CachedDataset::State s) {
        if (s == CachedDataset::State::Edit)
            m_oldlidnr = d.value(QStringLiteral("LIDNR")).toString();
        else if (s == CachedDataset::State::Insert)
            m_oldlidnr = QStringLiteral("0");
    });
}

// ---------------------------------------------------------------------------------------------
// Code tables

void TdmLeden::setupCodetabellen()
{
    // Zero amounts as defaults of a new row of the tables that have contribution and registration
    // fee columns.
    const QList<std::pair<QString, QVariant>> bedragenNul = {
        {QStringLiteral("CONTRIB"), QVariant::fromValue(Money())},
        {QStringLiteral("INSCHRIJFG"), QVariant::fromValue(Money())}};

    // Each ProcedureTable gives the select, the declared fields, the key and the stored procedures
    // for add, update and remove with their argument lists. In the update lists, old(...) passes
    // the value the key had before the edit, next to arg(...) for the new one.
    ProcedureTable bc;
    bc.select = QStringLiteral("Select * from V_BEDRAGCODES\norder by BEDRAGCODE");
    bc.fields = {def("BEDRAGCODE", "Bedragcode", FieldType::Text, 10),
                 def("CONTRIB", "Contributie", FieldType::Money),
                 def("INSCHRIJFG", "Inschrijfgeld", FieldType::Money)};
    bc.keyFields = {QStringLiteral("BEDRAGCODE")};
    // Renaming or deleting a code changes the members that use it.
    bc.tables = {QStringLiteral("BEDRAGCODES"), QStringLiteral("LEDEN")};
    bc.add = {QStringLiteral("SP_BEDRCODE_ADD"),
              {arg("BEDRAGCODE"), arg("CONTRIB"), arg("INSCHRIJFG")}};
    bc.update = {QStringLiteral("SP_BEDRCODE_UPD"),
                 {arg("BEDRAGCODE"), arg("CONTRIB"), arg("INSCHRIJFG"), old("BEDRAGCODE")}};
    bc.remove = {QStringLiteral("SP_BEDRCODE_DEL"), {arg("BEDRAGCODE")}};
    bc.defaults = bedragenNul;
    bindProcedureTable(*m_bedragCode, bc);

    ProcedureTable cats;
    cats.select = QStringLiteral("Select * from V_CATEGORIEEN\norder by CAT");
    cats.fields = {def("CAT", "Categorie", FieldType::Text, 8)};
    cats.keyFields = {QStringLiteral("CAT")};
    cats.tables = {QStringLiteral("CATEGORIEEN")};
    cats.add = {QStringLiteral("SP_CATS_ADD"), {arg("CAT")}};
    cats.update = {QStringLiteral("SP_CATS_UPD"), {arg("CAT"), old("CAT")}};
    cats.remove = {QStringLiteral("SP_CATS_DEL"), {arg("CAT")}};
    bindProcedureTable(*m_cats, cats);

    ProcedureTable titels;
    titels.select = QStringLiteral("Select * from V_TITELS\norder by TITEL");
    titels.fields = {def("TITEL", "Titel", FieldType::Text, 26)};
    titels.keyFields = {QStringLiteral("TITEL")};
    titels.tables = {QStringLiteral("TITELS")};
    titels.add = {QStringLiteral("SP_TITELS_ADD"), {arg("TITEL")}};
    titels.update = {QStringLiteral("SP_TITELS_UPD"), {arg("TITEL"), old("TITEL")}};
    titels.remove = {QStringLiteral("SP_TITELS_DEL"), {arg("TITEL")}};
    bindProcedureTable(*m_titels, titels);

    ProcedureTable pc;
    pc.select = QStringLiteral("Select * from V_PCTABEL\norder by ITEM");
    pc.fields = {def("ITEM", "Postcode", FieldType::SmallInt),
                 def("NAAM", "Plaatsnaam", FieldType::Text, 24)};
    pc.keyFields = {QStringLiteral("ITEM")};
    pc.tables = {QStringLiteral("PCTABEL")};
    pc.add = {QStringLiteral("SP_PCTABEL_ADD"), {arg("ITEM"), arg("NAAM")}};
    pc.update = {QStringLiteral("SP_PCTABEL_UPD"), {arg("ITEM"), arg("NAAM"), old("ITEM")}};
    pc.remove = {QStringLiteral("SP_PCTABEL_DEL"), {arg("ITEM")}};
    bindProcedureTable(*m_pcTabel, pc);

    ProcedureTable lft;
    lft.select = QStringLiteral("select *  from V_LEEFTIJDGROEP\norder by VANAF");
    lft.fields = {def("VANAF", "Vanaf", FieldType::SmallInt),
                  def("CONTRIB", "Contributie", FieldType::Money),
                  def("INSCHRIJFG", "Inschrijfgeld", FieldType::Money)};
    lft.keyFields = {QStringLiteral("VANAF")};
    lft.tables = {QStringLiteral("LEEFTIJDGROEP")};
    // Arguments are passed in the order listed, which for add differs from the order update uses.
    lft.add = {QStringLiteral("SP_LFTGROEP_ADD"),
               {arg("INSCHRIJFG"), arg("CONTRIB"), arg("VANAF")}};
    lft.update = {QStringLiteral("SP_LFTGROEP_UPD"),
                  {arg("VANAF"), arg("CONTRIB"), arg("INSCHRIJFG"), old("VANAF")}};
    lft.remove = {QStringLiteral("SP_LFTGROEP_DEL"), {arg("VANAF")}};
    lft.defaults = bedragenNul;
    bindProcedureTable(*m_lftGroep, lft);

    ProcedureTable bic;
    bic.select = QStringLiteral("Select * from V_BICCODES\norder by OMSCHRIJVING");
    bic.fields = {def("CODE", "BIC", FieldType::Text, 11),
                  def("OMSCHRIJVING", "Omschrijving", FieldType::Text, 100)};
    bic.keyFields = {QStringLiteral("CODE")};
    bic.tables = {QStringLiteral("BICCODES")};
    bic.add = {QStringLiteral("SP_BICCODES_ADD"), {arg("CODE"), arg("OMSCHRIJVING")}};
    bic.update = {QStringLiteral("SP_BICCODES_UPD"),
                  {arg("CODE"), old("CODE"), arg("OMSCHRIJVING")}};
    bic.remove = {QStringLiteral("SP_BICCODES_DEL"), {arg("CODE")}};
    // A new BIC row starts with empty text in both fields instead of null.
    bic.defaults = {{QStringLiteral("CODE"), QStringLiteral("")},
                    {QStringLiteral("OMSCHRIJVING"), QStringLiteral("")}};
    // The same definition is bound to two datasets, giving two separate copies of the BIC list,
    // each with its own current row.
    bindProcedureTable(*m_bicCode, bic);
    bindProcedureTable(*m_bicCode2, bic);

    ProcedureTable land;
    land.select = QStringLiteral("Select * from V_LANDCODES\norder by OMSCHRIJVING");
    land.fields = {def("ID", "Afkorting land", FieldType::Text, 2),
                   def("OMSCHRIJVING", "Omschrijving", FieldType::Text, 75)};
    land.keyFields = {QStringLiteral("ID")};
    land.tables = {QStringLiteral("LANDCODES")};
    land.add = {QStringLiteral("SP_LANDCODE_ADD"), {arg("ID"), arg("OMSCHRIJVING")}};
    land.update = {QStringLiteral("SP_LANDCODE_UPD"), {arg("ID"), old("ID"), arg("OMSCHRIJVING")}};
    land.remove = {QStringLiteral("SP_LANDCODE_DEL"), {arg("ID")}};
    // Country codes reuse the empty-text defaults of the BIC table, as both have OMSCHRIJVING and
    // a text key.
    land.defaults = bic.defaults;
    bindProcedureTable(*m_landcode, land);

    // The lists show their rows as a Dutch reader expects them (the database orders by code
    // point): without regard to case, accented letters beside their base letters.
    for (const auto& [cache, order] : std::initializer_list<std::pair<CachedDataset*, const char*>>{
             {m_bedragCode.get(), "BEDRAGCODE"},
             {m_cats.get(), "CAT"},
             {m_titels.get(), "TITEL"},
             {m_pcTabel.get(), "ITEM"},
             {m_lftGroep.get(), "VANAF"},
             {m_bicCode.get(), "OMSCHRIJVING"},
             {m_bicCode2.get(), "OMSCHRIJVING"},
             {m_landcode.get(), "OMSCHRIJVING"}})
        cache->setIndexFieldNames(QString::fromLatin1(order));

    // Another workstation's or window's change of a code table reaches every open copy.
    m_codeRefresher = new CacheRefresher(m_db, this);
    // Each code cache is watched for the first table of its definition, so a change to BEDRAGCODES
    // refreshes the amount codes but not, say, the titles.
    for (const auto& [cache, t] :
         std::initializer_list<std::pair<CachedDataset*, const ProcedureTable*>>{
             {m_bedragCode.get(), &bc},
             {m_cats.get(), &cats},
             {m_titels.get(), &titels},
             {m_pcTabel.get(), &pc},
             {m_lftGroep.get(), &lft},
             {m_bicCode.get(), &bic},
             {m_bicCode2.get(), &bic},
             {m_landcode.get(), &land}})
        m_codeRefresher->watch(*cache, {t->tables.first()});

    ProcedureTable afw;
    afw.select = QStringLiteral("select * from V_AFWADRES");
    afw.fields = {def("BGNUMMER", "IBAN", FieldType::Text, 34),
                  def("STRAAT", "Straat", FieldType::Text, 40),
                  def("HUISNUMMER", "Huisnummer", FieldType::Integer),
                  def("TOEVOEGING", "Toevoeging", FieldType::Text, 6),
                  def("NUMMER", "Huisnr. + Toev.", FieldType::Text, 12),
                  def("POSTCODE", "Postcode", FieldType::Text, 7),
                  def("PLAATS", "Plaats", FieldType::Text, 40),
                  def("NAAM", "Naam", FieldType::Text, 28)};
    afw.keyFields = {QStringLiteral("BGNUMMER")};
    afw.tables = {QStringLiteral("AFWADRES")};
    // The suffix of an address without one is stored as empty text.
    const QList<ProcedureTable::Arg> adres = {
        arg("BGNUMMER"), arg("STRAAT"),   arg("HUISNUMMER"), textArg("TOEVOEGING"),
        arg("NUMMER"),   arg("POSTCODE"), arg("PLAATS"),     arg("NAAM")};
    afw.add = {QStringLiteral("SP_AFWADRES_ADD"), adres};
    afw.update = {QStringLiteral("SP_AFWADRES_UPD"), adres};
    afw.remove = {QStringLiteral("SP_AFWADRES_DEL"), {arg("BGNUMMER")}};
    bindProcedureTable(*m_afwAdres, afw);
    // Field rules of the deviating address. While m_inRegel is set, a value written by this code
    // (the place that postcodechange fills in) passes unchecked.
    m_afwAdres->onValidate = [this](CachedDataset& d, const QString& field,
                                    QVariant& value) -> Status {
        if (m_inRegel)
            return {};
        if (field == u"NUMMER") {
            // The house number first gets the required check and then the house-number rule; the
            // postcode gets postcodechange, which also sets PLAATS.
            if (const Status s = algemeenvalidate(d, field, value); !s)
                return s;
            return huisnummervalidate(d, value);
        }
        if (field == u"POSTCODE")
            return postcodechange(d, value);
        return algemeenvalidate(d, field, value);
    };

    // Takes a copy, so the definition passed in is left as it is.
    auto ro = [](FieldDef f) {
        f.readOnly = true;
        return f;
    };
    ProcedureTable ext;
    // Sorting by length first keeps the numbering in order: EXTRA2 comes before EXTRA10, where
    // plain text order would put EXTRA10 first.
    ext.select =
        QStringLiteral("select * from \"V_EXTINST\" order by char_length(VELDNAAM), VELDNAAM");
    ext.fields = {ro(def("VELDNAAM", "Veldnaam", FieldType::Text, 10)),
                  def("VELDOMSCHR", "Omschrijving", FieldType::Text, 40),
                  ro(def("VELDTYPE", "Veldtype", FieldType::Text, 10)),
                  def("VELDLENGTE", "Lengte", FieldType::Integer),
                  ro(def("MAXLENGTE", "Max Lengte", FieldType::Integer)),
                  def("VELDDECIMALEN", "Decimalen", FieldType::Integer),
                  ro(def("MAXDECIMALEN", "Max Decimalen", FieldType::Integer)),
                  def("VELDVISIBLE", "Tonen", FieldType::SmallInt)};
    ext.keyFields = {QStringLiteral("VELDNAAM")};
    ext.tables = {QStringLiteral("EXTINST")};
    const QList<ProcedureTable::Arg> definitie = {
        arg("VELDNAAM"),  arg("VELDOMSCHR"),    arg("VELDTYPE"),     arg("VELDLENGTE"),
        arg("MAXLENGTE"), arg("VELDDECIMALEN"), arg("MAXDECIMALEN"), arg("VELDVISIBLE")};
    // The twenty definitions always exist: they are changed, never added or removed here.
    ext.add = {QStringLiteral("SP_EXTINST_ADD"), definitie};
    // No remove procedure is set, so the table offers no way to delete a definition.
    ext.update = {QStringLiteral("SP_EXTINST_UPD"), definitie};
    bindProcedureTable(*m_extInst, ext);
}

void TdmLeden::setupGroepen()
{
    ProcedureTable groepen;
    groepen.select = QStringLiteral("SELECT * FROM V_GROEPEN ORDER BY GROEPSCODE");
    groepen.fields = {def("GROEPSCODE", "Groepscode", FieldType::Text, 10),
                      def("CONTACTPRS", "Contactpersoon", FieldType::Text, 40),
                      def("TRAINER", "Trainer", FieldType::Text, 40),
                      def("TELEFOON", "Telefoon", FieldType::Text, 20),
                      def("LOCATIE1", "Locatie 1", FieldType::Text, 40),
                      def("LOCATIE2", "Locatie 2", FieldType::Text, 40),
                      def("TIJDEN", "Tijden", FieldType::Text, 40),
                      def("CONTRIB", "Contributie", FieldType::Money),
                      def("VRIJVELD", "Vrij veld", FieldType::Text, 40),
                      def("CHECKED", "Ja/Nee", FieldType::SmallInt, 0, false)};
    groepen.keyFields = {QStringLiteral("GROEPSCODE")};
    // A renamed or removed group takes its memberships along.
    groepen.tables = {QStringLiteral("GROEPEN"), QStringLiteral("GROEPREL")};
    const QList<ProcedureTable::Arg> waarden = {
        arg("GROEPSCODE"), arg("CONTACTPRS"), arg("TRAINER"), arg("TELEFOON"), arg("LOCATIE1"),
        arg("LOCATIE2"),   arg("TIJDEN"),     arg("CONTRIB"), arg("VRIJVELD"), arg("CHECKED")};
    groepen.add = {QStringLiteral("SP_GROEPEN_ADD"), waarden};
    // The update procedure takes the group code as it was before the edit first, then the new
    // values, so a renamed group can be found.
    groepen.update = {QStringLiteral("SP_GROEPEN_UPD"), QList{old("GROEPSCODE")} + waarden};
    groepen.remove = {QStringLiteral("SP_GROEPEN_DEL"), {arg("GROEPSCODE")}};
    // The scratch mark of the assignment is no longer used; a stored group keeps it cleared.
    groepen.defaults = {{QStringLiteral("CONTRIB"), QVariant::fromValue(Money())},
                        {QStringLiteral("CHECKED"), 0}};
    // Builds a Groep from the current code and contribution and applies groepregels. A
    // contribution that cannot be read as money is checked as zero.
    groepen.check = [](const CachedDataset& d) {
        members::Groep g;
        g.code = d.value(QStringLiteral("GROEPSCODE")).toString();
        g.contributie = Money::fromVariant(d.value(QStringLiteral("CONTRIB"))).value_or(Money());
        return members::groepregels(g);
    };
    bindProcedureTable(*m_groepen, groepen);
    // Group codes are stored trimmed and in upper case: " jeugd " becomes "JEUGD". A null value is
    // left null, so the required check still sees it.
    m_groepen->onValidate = [](CachedDataset&, const QString& field, QVariant& value) -> Status {
        if (field == u"GROEPSCODE" && !value.isNull())
            value = value.toString().trimmed().toUpper();
        return {};
    };

    ProcedureTable rel;
    rel.select = QStringLiteral("select * from GROEPREL");
    rel.fields = {def("RECORD_ID", "RECORD_ID", FieldType::Integer),
                  def("GROEPSCODE", "Groepscode", FieldType::Text, 10)};
    // A membership is identified by member and group together, as one member can be in several
    // groups.
    rel.keyFields = {kRecordId, QStringLiteral("GROEPSCODE")};
    rel.tables = {QStringLiteral("GROEPREL")};
    // A membership is added or removed, never changed.
    rel.add = {QStringLiteral("SP_GROEPREL_ADD"), {arg("RECORD_ID"), arg("GROEPSCODE")}};
    rel.remove = {QStringLiteral("SP_GROEPREL_DEL"), {arg("RECORD_ID"), arg("GROEPSCODE")}};
    bindProcedureTable(*m_groepRel, rel);

    // These two datasets get their SQL only when opened for one member or one group. The hooks
    // below keep them read-only.
    CachedDataset& perLid = *m_groepenPerLid;
    perLid.setFields({def("GROEPSCODE", "Groepscode", FieldType::Text, 10),
                      def("CONTRIB", "Contributie", FieldType::Money)});
    perLid.setKeyFields({QStringLiteral("GROEPSCODE")});
    CachedDataset& perGroep = *m_ledenPerGroep;
    perGroep.setKeyFields({kRecordId});
    for (CachedDataset* d : {&perLid, &perGroep}) {
        d->beforePost = [](CachedDataset& ds) -> Status {
            return UserError::text(
                QStringLiteral("De gegevens van %1 kunnen niet worden gewijzigd.").arg(ds.name()));
        };
        d->beforeDelete = d->beforePost;
    }
}

Status TdmLeden::openGroepenPerLid(qint32 recordId)
{
    // Each call replaces the SQL with the selectable procedure for this member and opens it again.
    m_groepenPerLid->setSql({"SELECT * FROM SP_GROEPEN_PER_LID(?)", {recordId}});
    return m_groepenPerLid->open();
}

Status TdmLeden::openLedenPerGroep(const QString& groepscode)
{
    m_ledenPerGroep->setSql({"SELECT * FROM SP_LEDEN_PER_GROEP(?)", {groepscode}});
    return m_ledenPerGroep->open();
}

Zoekframe& TdmLeden::ledenzoeker()
{
    // Created on first use and kept for the life of this object.
    if (!m_ledenzoeker)
        m_ledenzoeker = std::make_unique<Zoekframe>(m_settings, this);
    return *m_ledenzoeker;
}

Status TdmLeden::openCodetabellen()
{
    // Opened in this order; the first failure is returned and the tables after it stay closed.
    for (CachedDataset* d : {m_bedragCode.get(), m_cats.get(), m_titels.get(), m_pcTabel.get(),
                             m_lftGroep.get(), m_bicCode.get(), m_bicCode2.get(), m_landcode.get()})
        if (const Status s = d->open(); !s)
            return s;
    return {};
}

// ---------------------------------------------------------------------------------------------
// Selects

MemberSelect TdmLeden::MaakLedenSelectSQL(bool exclusiefHistorie,
                                          const QList<MemberSelect::Item>& extraSelectFields,
                                          bool includeBetaald)
{
    // The flags ask for a select without the history members, without extra columns, and with the
    // paid amounts when all three are true, as openLeden passes them.
    return members::MaakLedenSelectSQL(m_db, exclusiefHistorie, extraSelectFields, includeBetaald);
}

MemberSelect TdmLeden::MaakLedenEnGroepSelectSQL()
{
    return members::MaakLedenEnGroepSelectSQL(m_db);
}

MemberSelect TdmLeden::MaakGewijzigdSelectSQL(bool afwAdres)
{
    return members::MaakGewijzigdSelectSQL(m_db, afwAdres);
}

Status TdmLeden::openLedenset(CachedDataset& dataset, const MemberSelect& select)
{
    // The select is remembered per dataset, replacing any earlier one. heropen, refreshtable,
    // herleesleden and zetledenset rebuild the SQL from it.
    m_selects.insert(&dataset, select);
    if (dataset.isOpen())
        dataset.close();
    // The fields are declared again from the select on each open, so a select with other extra
    // fields gives other columns.
    dataset.setFields(ledenFields(select));
    // Ordered from the first rows on, in the order the search bar will set (the last one used).
    if (dataset.loadsInBackground() && dataset.indexFieldNames().isEmpty())
        dataset.setIndexFieldNames(laatsteVolgorde());
    // The SQL comes from leesopdracht, which may order it by the dataset's index.
    dataset.setSql(leesopdracht(dataset, select));
    return dataset.open();
}

QString TdmLeden::laatsteVolgorde() const
{
    const QString volgorde =
        m_settings.readsysstring(QStringLiteral("Index"), QStringLiteral("LAATSTELEDENSORTERING"));
    // Without a stored choice the list is ordered by surname, then initials.
    return volgorde.isEmpty() ? QStringLiteral("NAAM;VOORLETTERS") : volgorde;
}

SqlStatement TdmLeden::leesopdracht(const CachedDataset& dataset, const MemberSelect& select) const
{
    // Only a background-loaded dataset whose select sets no order of its own is given an order
    // here.
    if (!dataset.loadsInBackground() || !select.order().isEmpty())
        return select.statement();
    // Only the first index field is used: an index "naam;VOORLETTERS" orders the SQL by NAAM, so
    // the first page to arrive is already the start of the list as shown.
    const QString eerste = dataset.indexFieldNames().section(u';', 0, 0).trimmed().toUpper();
    // A copy is ordered, so the select kept in m_selects stays without an order.
    MemberSelect geordend = select;
    // When the select refuses that field as an order, the statement is left unordered.
    if (eerste.isEmpty() || !geordend.setOrder(eerste))
        return select.statement();
    return geordend.statement();
}

MemberSelect& TdmLeden::select(CachedDataset& dataset)
{
    // operator[] adds an empty select for a dataset that has none yet.
    return m_selects[&dataset];
}

Status TdmLeden::heropen(CachedDataset& dataset)
{
    const auto it = m_selects.constFind(&dataset);
    // A dataset opened without openLedenset is opened on its current SQL.
    if (it == m_selects.constEnd())
        return dataset.open();
    dataset.setSql(leesopdracht(dataset, *it));
    // An open dataset is refreshed and a closed one opened, both with the rebuilt SQL.
    return dataset.isOpen() ? dataset.refresh() : dataset.open();
}

Status TdmLeden::openLeden()
{
    return openLedenset(*m_leden, MaakLedenSelectSQL(true, {}, true));
}

Status TdmLeden::openMutatieLeden()
{
    return openLedenset(*m_mutatieLeden, MaakLedenSelectSQL(true, {}, true));
}

Status TdmLeden::openGewijzigdeLeden()
{
    return openLedenset(*m_gewijzigdeLeden, MaakGewijzigdSelectSQL(false));
}

Status TdmLeden::openLedenEnGroepscode()
{
    return openLedenset(*m_ledenEnGroepscode, MaakLedenEnGroepSelectSQL());
}

Status TdmLeden::zetledenset(CachedDataset& dataset, bool uniek, const QString& index)
{
    // Only datasets opened through openLedenset have a select whose index can change.
    if (!m_selects.contains(&dataset))
        return UserError::text(QStringLiteral("Deze gegevens hebben geen ledenselectie."));
    MemberSelect& s = m_selects[&dataset];
    // The semicolons are replaced only for the emptiness test; the index is passed on as given. An
    // index of just ";" counts as none.
    const QString trimmed = QString(index).replace(u';', u' ').trimmed();
    if (uniek && !trimmed.isEmpty()) {
        if (const Status st = s.setUniqueIndex(index); !st)
            return st;
        // Closing first makes heropen open the dataset instead of refreshing it, so the new select
        // is read from the start.
        dataset.close();
        return heropen(dataset);
    }
    // Asking for no unique index undoes an earlier one and rereads everything; when there is none,
    // nothing happens.
    if (s.hasUniqueIndex()) {
        s.clearUniqueIndex();
        dataset.close();
        return heropen(dataset);
    }
    return {};
}

Status TdmLeden::refreshtable(CachedDataset& dataset)
{
    // A closed dataset has nothing to refresh and counts as success.
    if (!dataset.isOpen())
        return {};
    // Unposted changes of the current row are discarded, not saved, before the rows are read
    // again.
    if (dataset.isEditing())
        dataset.cancel();
    const auto it = m_selects.constFind(&dataset);
    // The SQL is rebuilt so a changed index also changes the order the rows arrive in.
    if (it != m_selects.constEnd())
        dataset.setSql(leesopdracht(dataset, *it));
    return dataset.refresh();
}

Status TdmLeden::refreshleden()
{
    // Stops at the first dataset that fails; the ones after it are not refreshed.
    for (CachedDataset* d : {m_leden.get(), m_mutatieLeden.get(), m_gewijzigdeLeden.get()})
        if (const Status s = refreshtable(*d); !s)
            return s;
    return {};
}

Status TdmLeden::refreshalles()
{
    if (const Status s = refreshleden(); !s)
        return s;
    for (CachedDataset* d : {m_bedragCode.get(), m_cats.get(), m_titels.get(), m_pcTabel.get(),
                             m_lftGroep.get(), m_bicCode.get(), m_bicCode2.get(), m_landcode.get()})
        if (const Status s = refreshtable(*d); !s)
            return s;
    // The period letters are read again because their settings may have changed elsewhere.
    herleesperiodeletters();
    return {};
}

Status TdmLeden::refreshdatasetmutatieleden()
{
    return refreshtable(*m_mutatieLeden);
}

Status TdmLeden::herleesleden(CachedDataset& dataset, const QList<qint32>& ids)
{
    if (!dataset.isOpen())
        return {};
    if (dataset.isEditing())
        dataset.cancel();
    const auto it = m_selects.constFind(&dataset);
    // With the selection block one member's change can decide which other member of its group
    // is shown: then every member is read again.
    if (it == m_selects.constEnd() || it->hasUniqueIndex() || ids.isEmpty())
        return refreshtable(dataset);
    // A copy of the select is narrowed to the given members, so the stored select stays as it was.
    MemberSelect s = *it;
    QVariantList sleutels;
    for (const qint32 id : ids)
        sleutels << id;
    // One placeholder per id: ids {12, 40} give "in (?,?)" with those two values.
    s.addCondition(QStringLiteral("L.\"RECORD_ID\" in (%1)")
                       .arg(QStringList(sleutels.size(), QStringLiteral("?")).join(u',')),
                   sleutels);
    (void)s.setOrder(QList<MemberSelect::Order>());
    return dataset.refreshRows(kRecordId, sleutels, s.statement());
}

QString TdmLeden::GetCloseBookMarkString(const CachedDataset& dataset) const
{
    // A closed or empty dataset gives an empty bookmark.
    if (!dataset.isOpen() || dataset.isEmpty())
        return {};
    return dataset.value(kRecordId).toString();
}

bool TdmLeden::GotoCloseBookMarkString(CachedDataset& dataset, const QString& bookmark)
{
    bool ok = false;
    // A bookmark that is not a number returns false without moving the dataset.
    const int id = bookmark.trimmed().toInt(&ok);
    return ok && dataset.locate(kRecordId, id);
}

// ---------------------------------------------------------------------------------------------
// Field rules

const QStringList& TdmLeden::verplichteVelden()
{
    // Read once from the database's system tables: the LEDEN columns declared NOT NULL. A failed
    // query leaves the list empty, and that empty list is then kept.
    if (!m_verplicht) {
        QStringList names;
        auto rows = m_db.select({"select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS "
                                 "where RDB$RELATION_NAME = ? and RDB$NULL_FLAG = 1",
                                 {QStringLiteral("LEDEN")}});
        if (rows)
            for (const QSqlRecord& r : *rows)
                names << r.value(0).toString();
        m_verplicht = names;
    }
    return *m_verplicht;
}

Status TdmLeden::algemeenvalidate(const CachedDataset& dataset, const QString& field,
                                  const QVariant& value)
{
    // Only an empty value during an edit can break a required rule; any filled value passes here.
    if (!bewerkt(dataset) || !leeg(value))
        return {};
    bool required = false;
    // The deviating address has its own rule instead of the NOT NULL list of LEDEN.
    if (&dataset == m_afwAdres.get())
        // Every field of the deviating address but the suffix must be filled in.
        required = field.compare(QStringLiteral("TOEVOEGING"), Qt::CaseInsensitive) != 0;
    else
        required = verplichteVelden().contains(field.toUpper()) && field.toUpper() != kRecordId;
    if (!required)
        return {};
    const FieldDef* f = dataset.field(field);
    // The message names the field's label where the dataset declares the field, and otherwise its
    // name.
    return members::verplichtVeld(f ? f->label : field);
}

Status TdmLeden::lidnrvalidate(const CachedDataset& dataset, QVariant& value)
{
    if (!bewerkt(dataset))
        return {};
    if (const Status s = algemeenvalidate(dataset, QStringLiteral("LIDNR"), value); !s)
        return s;
    // An empty number that passed the required check is accepted as it is.
    if (value.toString().trimmed().isEmpty())
        return {};
    // The number is normalised before the duplicate check, so the check sees the number as it will
    // be stored.
    value = normaliseerlidnummer(value.toString());
    // A new member, or one that had no number, is checked as well as one whose number changes.
    const QString before = dataset.state() == CachedDataset::State::Insert
                               ? QString()
                               : dataset.storedValue(QStringLiteral("LIDNR")).toString().trimmed();
    // The lookup runs only when the number differs from the stored one: an edit that keeps "12" as
    // "12" does not find itself as a duplicate.
    if (value.toString().trimmed() != before && dubbellidnummer(value.toString()))
        return UserError::text(QStringLiteral("Lidnummer komt al voor."));
    return {};
}

Status TdmLeden::bgnummervalidate(const CachedDataset& dataset, QVariant& value)
{
    if (!bewerkt(dataset))
        return {};
    if (const Status s = algemeenvalidate(dataset, QStringLiteral("BGNUMMER"), value); !s)
        return s;
    if (leeg(value))
        return {};
    // The account number is upper-cased and loses its spaces before the rule checks it: "ab 12 cd"
    // becomes "AB12CD".
    QString t = value.toString().toUpper();
    t.remove(u' ');
    value = t;
    return members::bgnummerregel(t);
}

Status TdmLeden::huisnummervalidate(const CachedDataset& dataset, const QVariant& value)
{
    // An empty house number is not checked here; the required checks handle it.
    if (!bewerkt(dataset) || leeg(value))
        return {};
    return members::huisnummerregel(value.toString().trimmed());
}

Status TdmLeden::postcodevalidate(const CachedDataset& dataset, QVariant& value)
{
    if (!bewerkt(dataset))
        return {};
    if (const Status s = algemeenvalidate(dataset, QStringLiteral("POSTCODE"), value); !s)
        return s;
    if (leeg(value))
        return {};
    // The postcode is put in its stored form first, and that form is checked.
    value = members::postcodeVoorOpslag(value.toString());
    // A valid postcode, or any postcode when the check is switched off in the settings, is
    // accepted.
    if (members::isgeldigepostcode(value.toString()) || !postcodecontrole())
        return {};
    // When the user chooses to continue, the invalid postcode is kept.
    if (messages::ask(QStringLiteral("Ongeldige Nederlandse postcode ingegeven. Doorgaan")))
        return {};
    return UserError::text(QStringLiteral("Postcode ongeldig."));
}

Status TdmLeden::postcodechange(CachedDataset& dataset, QVariant& value)
{
    if (!bewerkt(dataset))
        return {};
    if (const Status s = algemeenvalidate(dataset, QStringLiteral("POSTCODE"), value); !s)
        return s;
    // The normalised postcode is used only when valid; an invalid one is kept as typed.
    const QString normal = members::normaliseerpostcode(value.toString());
    if (members::isgeldigepostcode(normal)) {
        value = normal;
        // The place is looked up in the postcode table, and is emptied when the table has no
        // match.
        const QString plaats = plaatsbijpostcode(normal);
        if (dataset.value(QStringLiteral("PLAATS")).toString() != plaats) {
            // The place follows the postcode, also when the table knows none.
            m_inRegel = true;
            const Status s = dataset.setValue(QStringLiteral("PLAATS"), plaats);
            m_inRegel = false;
            if (!s)
                return s;
        }
        return {};
    }
    // With the check switched off in the settings, an invalid postcode is accepted without a
    // question.
    if (!postcodecontrole())
        return {};
    // A yes answer accepts this postcode; a no refuses it.
    if (MessageService::instance().askYesNo(
            QStringLiteral("De postcode is ongeldig, wilt u voor de postcode\n\rin dit venster de "
                           "controle uitschakelen?")))
        return {};
    return UserError::text(QStringLiteral("Postcode ongeldig."));
}

Status TdmLeden::geslachtvalidate(const CachedDataset& dataset, const QVariant& value)
{
    if (!bewerkt(dataset))
        return {};
    if (const Status s = algemeenvalidate(dataset, QStringLiteral("GESLACHT"), value); !s)
        return s;
    // A null value is checked as empty text.
    return members::geslachtregel(value.isNull() ? QString() : value.toString());
}

Status TdmLeden::geborenvalidate(const CachedDataset& dataset, const QVariant& value)
{
    if (!bewerkt(dataset))
        return {};
    if (const Status s = algemeenvalidate(dataset, QStringLiteral("GEBOREN"), value); !s)
        return s;
    // Text is turned into a date first; text that cannot be read reaches the rule as an invalid
    // date.
    return members::geborenregel(toDate(value));
}

Status TdmLeden::emailvalidate(const CachedDataset& dataset, const QVariant& value)
{
    if (!bewerkt(dataset))
        return {};
    if (const Status s = algemeenvalidate(dataset, QStringLiteral("EMAIL"), value); !s)
        return s;
    return members::emailregel(value.isNull() ? QString() : value.toString());
}

Status TdmLeden::contributievalidate(const CachedDataset& dataset, const QVariant& value)
{
    if (!bewerkt(dataset))
        return {};
    if (const Status s = algemeenvalidate(dataset, QStringLiteral("CONTRIBUTIE"), value); !s)
        return s;
    if (leeg(value))
        return {};
    // Text is read with Money::parse and any other type with Money::fromVariant. A value neither
    // accepts is reported as FloatFout with the text as given.
    std::optional<Money> m = value.typeId() == QMetaType::QString ? Money::parse(value.toString())
                                                                  : Money::fromVariant(value);
    if (!m)
        return UserError(QStringLiteral("FloatFout"), value.toString());
    return members::contributieregel(m);
}

Status TdmLeden::betaalwijzevalidate(const CachedDataset& dataset, const QVariant& value)
{
    if (!bewerkt(dataset))
        return {};
    if (const Status s = algemeenvalidate(dataset, QStringLiteral("BETAALWIJZE"), value); !s)
        return s;
    return members::betaalwijzeregel(value.isNull() ? QString() : value.toString());
}

Status TdmLeden::betaalpervalidate(const CachedDataset& dataset, const QVariant& value)
{
    if (!bewerkt(dataset))
        return {};
    if (const Status s = algemeenvalidate(dataset, QStringLiteral("BETAALPER"), value); !s)
        return s;
    // The allowed letters are the four period letters read by herleesperiodeletters.
    return members::betaalperregel(value.isNull() ? QString() : value.toString(), m_periodeletters);
}

Status TdmLeden::zetZonderRegels(CachedDataset& dataset, const QString& field,
                                 const QVariant& value)
{
    // Writes a value with the field rules suppressed, the flag being cleared again whatever
    // setValue returns.
    m_inRegel = true;
    const Status s = dataset.setValue(field, value);
    m_inRegel = false;
    return s;
}

Status TdmLeden::veldregel(const CachedDataset& dataset, const QString& field, QVariant& value)
{
    // Dispatch is by upper-case name, so "lidnr" and "LIDNR" get the same rule.
    const QString f = field.toUpper();
    if (f == u"LIDNR")
        return lidnrvalidate(dataset, value);
    if (f == u"BGNUMMER")
        return bgnummervalidate(dataset, value);
    // Only the house number gets its required check here; each of the other specific rules runs it
    // itself.
    if (f == u"HUISNUMMER") {
        if (const Status s = algemeenvalidate(dataset, f, value); !s)
            return s;
        return huisnummervalidate(dataset, value);
    }
    if (f == u"POSTCODE")
        return postcodevalidate(dataset, value);
    if (f == u"GESLACHT")
        return geslachtvalidate(dataset, value);
    if (f == u"GEBOREN")
        return geborenvalidate(dataset, value);
    if (f == u"EMAIL")
        return emailvalidate(dataset, value);
    if (f == u"CONTRIBUTIE")
        return contributievalidate(dataset, value);
    if (f == u"BETAALWIJZE")
        return betaalwijzevalidate(dataset, value);
    if (f == u"BETAALPER")
        return betaalpervalidate(dataset, value);
    // Any other field only gets the required check.
    return algemeenvalidate(dataset, f, value);
}

// ---------------------------------------------------------------------------------------------
// Record rules

Status TdmLeden::recordregels(const MemberRecord& r, QString* field)
{
    // The checks run in this order and the first failure is returned. When asked, it also names
    // the field the form should move to.
    const auto fout = [field](UserError e, const char* veld) -> Status {
        if (field)
            *field = QString::fromLatin1(veld);
        return e;
    };
    const QString betaalwijze = r.text(QStringLiteral("BETAALWIJZE"));
    // Payment by direct debit ("I") needs an account number.
    if (betaalwijze == u"I" && r.text(QStringLiteral("BGNUMMER")).trimmed().isEmpty())
        return fout(UserError(QStringLiteral("BGNRVERPL")), "BGNUMMER");
    const QDate opzeg = r.date(QStringLiteral("OPZEGDATUM"));
    const QDate sinds = r.date(QStringLiteral("LID_SINDS"));
    // The check applies only when both dates are real; a member who joined after the cancellation
    // date is refused, and the message is shown at NAAM.
    if (isDatum(opzeg) && isDatum(sinds) && sinds > opzeg)
        return fout(
            UserError::text(QStringLiteral("Opzegdatum mag niet voor inschrijfdatum liggen.")),
            "NAAM");
    // The mandate checks below apply only to payment by direct debit.
    if (betaalwijze != u"I")
        return {};
    const QString kenmerk = r.text(QStringLiteral("MANDATE_ID"));
    if (kenmerk.trimmed().isEmpty())
        return fout(UserError::text(QStringLiteral("Het machtigingskenmerk mag niet leeg zijn.")),
                    "BGNUMMER");
    // A null or zero RECORD_ID means a new member, whose mandate must differ from the mandate of
    // every stored member.
    std::optional<qint32> id;
    if (!r.isNull(kRecordId) && r.integer(kRecordId) != 0)
        id = r.integer(kRecordId);
    if (!machtigingskenmerkuniek(kenmerk, id))
        return fout(UserError::text(QStringLiteral("Het machtigingskenmerk moet uniek zijn.")),
                    "BGNUMMER");
    // A sign date of 1899-12-30 or earlier counts as missing, the same as no date.
    if (!isDatum(r.date(QStringLiteral("DATE_SGN"))))
        return fout(UserError::text(QStringLiteral(
                        "De ondertekeningsdatum van de machtiging mag niet leeg zijn.")),
                    "BGNUMMER");
    return {};
}

bool TdmLeden::controlesrecordniveau(const CachedDataset& dataset)
{
    // Runs the record rules on the current row and shows the first failure. The result says
    // whether the row may be saved.
    const Status s = recordregels(MemberRecord::fromDataset(dataset));
    if (!s)
        messages::show(s.error());
    return s.ok();
}

Status TdmLeden::volledigheidsregel(const MemberRecord& r, QString* field)
{
    // Records the field for the caller and reports it by its column label where known.
    const auto incomplete = [field](const QString& name) {
        if (field)
            *field = name;
        const members::MemberColumn* c = members::ledenColumn(name);
        return UserError(QStringLiteral("NotEmpty"), c ? c->label : name);
    };
    // These five are always needed; the house number must also be above zero, so 0 counts as
    // missing.
    for (const char* name : {"NAAM", "STRAAT", "HUISNUMMER", "POSTCODE", "PLAATS"}) {
        const QString n = QString::fromLatin1(name);
        if (n == u"HUISNUMMER" ? r.isNull(n) || r.integer(n) <= 0 : leeg(r.value(n)))
            return incomplete(n);
    }
    // Then every NOT NULL column, except RECORD_ID, that the record actually holds.
    for (const QString& name : verplichteVelden())
        if (name != kRecordId && r.contains(name) && leeg(r.value(name)))
            return incomplete(name);
    // A federation member also needs initials, a birth date and a gender of exactly "M" or "V";
    // "m" fails.
    if (r.flag(QStringLiteral("BONDSLID"))) {
        if (leeg(r.value(QStringLiteral("VOORLETTERS"))))
            return incomplete(QStringLiteral("VOORLETTERS"));
        if (!r.date(QStringLiteral("GEBOREN")).isValid())
            return incomplete(QStringLiteral("GEBOREN"));
        const QString geslacht = r.text(QStringLiteral("GESLACHT"));
        if (geslacht != u"M" && geslacht != u"V")
            return incomplete(QStringLiteral("GESLACHT"));
    }
    return {};
}

Result<bool> TdmLeden::mogelijkdubbel(const MemberRecord& r)
{
    // An empty house number is compared as null; "is not distinct from" makes null match null.
    QVariant huisnummer = r.value(QStringLiteral("HUISNUMMER"));
    if (leeg(huisnummer))
        huisnummer = QVariant();
    // Name parts and street must match exactly; the suffix is compared in upper case, so "a"
    // matches "A". Any matching row counts, including the member itself when it is stored.
    auto row = m_db.selectFirst(
        {"select first 1 NAAM from LEDEN where NAAM = ? and TUSSENVOEGSEL = ? and VOORLETTERS = ? "
         "and STRAAT = ? and HUISNUMMER is not distinct from ? and upper(TOEVOEGING) = ?",
         {r.text(QStringLiteral("NAAM")), r.text(QStringLiteral("TUSSENVOEGSEL")),
          r.text(QStringLiteral("VOORLETTERS")), r.text(QStringLiteral("STRAAT")),
          huisnummer.isNull() ? QVariant() : QVariant(huisnummer.toInt()),
          r.text(QStringLiteral("TOEVOEGING")).toUpper()}});
    // A database error is passed on instead of being read as no duplicate.
    if (!row)
        return row.error();
    return row->has_value();
}

void TdmLeden::LedenNewRecord(CachedDataset& d)
{
    // A default is set only when the dataset has that field.
    auto set = [&d](const char* field, const QVariant& v) {
        if (d.fieldIndex(QString::fromLatin1(field)) >= 0)
            // A default the field refuses is left empty; the checks of the save name it.
            static_cast<void>(d.setValue(QString::fromLatin1(field), v));
    };
    // Defaults of a new member: the next member number in its stored form, today as join date, and
    // payment period, payment method, category and amount code from the settings (J, A and empty
    // text when not set), not in the history.
    const QString standaard = QStringLiteral("Standaardwaarden");
    set("LIDNR", normaliseerlidnummer(volgendlidnummer()));
    set("LID_SINDS", Clock::today());
    set("BETAALPER",
        m_settings.readsysstring(standaard, QStringLiteral("betaalperiode"), QStringLiteral("J")));
    set("BETAALWIJZE",
        m_settings.readsysstring(standaard, QStringLiteral("betaalwijze"), QStringLiteral("A")));
    set("CATEGORIE",
        m_settings.readsysstring(standaard, QStringLiteral("cat"), QStringLiteral("")));
    set("BEDRAGCODE",
        m_settings.readsysstring(standaard, QStringLiteral("bedragcode"), QStringLiteral("")));
    set("HISTORIE", 0);
}

// ---------------------------------------------------------------------------------------------
// Lookups

members::Lidnummers TdmLeden::lidnummermodus() const
{
    // Setting 1 selects alphanumeric numbers; 0, a missing setting or any other value selects
    // numeric ones.
    return m_settings.readsysinteger(QStringLiteral("Basis"), QStringLiteral("Lidnummers"), 0) == 1
               ? members::Lidnummers::Alfanumeriek
               : members::Lidnummers::Numeriek;
}

QString TdmLeden::normaliseerlidnummer(const QString& text) const
{
    return members::normaliseerlidnummer(text, lidnummermodus());
}

bool TdmLeden::dubbellidnummer(const QString& lidnr)
{
    return members::dubbellidnummer(m_db, lidnr);
}

QString TdmLeden::volgendlidnummer()
{
    return members::volgendlidnummer(m_db, lidnummermodus());
}

bool TdmLeden::postcodecontrole() const
{
    return m_settings.readsysbool(QStringLiteral("Basis"), QStringLiteral("PostcodeControle"));
}

QString TdmLeden::plaatsbijpostcode(const QString& postcode)
{
    // Empty text, or a postcode without the digits part, gives no place.
    if (postcode.trimmed().isEmpty())
        return {};
    const auto digits = members::postcodeCijfers(postcode);
    if (!digits)
        return {};
    // The first row whose ITEM is at or above the digits is used: with rows 1200 and 1299, the
    // digits 1234 give the name at 1299.
    auto v = m_db.selectValue(
        {"select first 1 NAAM from PCTABEL where ITEM >= ? order by ITEM", {*digits}});
    // A failed query, like a missing row, gives an empty place.
    return v.ok() ? v->toString() : QString();
}

QString TdmLeden::lidnaambijrecordid(qint32 recordId, int style)
{
    auto row = procedures::call(m_db, QStringLiteral("SP_LEDEN_GETNAAM"), {recordId});
    // An unknown member or a failed call gives an empty name.
    if (!row || row->value(QStringLiteral("VFOUND")).toInt() <= 0)
        return {};
    return members::maaknaam(style, row->value(QStringLiteral("VNAAM")).toString(),
                             row->value(QStringLiteral("VVOORLETTERS")).toString(), QString(),
                             row->value(QStringLiteral("VTUSSENVOEGSEL")).toString());
}

bool TdmLeden::machtigingskenmerkuniek(const QString& kenmerk, std::optional<qint32> recordId)
{
    // For a stored member its own row is excluded, so keeping its mandate is allowed.
    SqlStatement st(QStringLiteral("select MANDATE_ID from LEDEN where MANDATE_ID = ?"), {kenmerk});
    if (recordId) {
        st.text += QStringLiteral(" and RECORD_ID <> ?");
        st.params << *recordId;
    }
    auto row = m_db.selectFirst(st);
    // A failed query counts as not unique.
    return row.ok() && !row->has_value();
}

std::optional<members::Afwijkendadres> TdmLeden::afwijkendadres(const QString& iban)
{
    // The IBAN is trimmed before the lookup; empty text, no row or a failed query give no address.
    if (iban.trimmed().isEmpty())
        return std::nullopt;
    auto row = m_db.selectFirst({"select NAAM, STRAAT, NUMMER, POSTCODE, PLAATS from AFWADRES "
                                 "where BGNUMMER = ?",
                                 {iban.trimmed()}});
    if (!row || !row->has_value())
        return std::nullopt;
    const QSqlRecord& r = **row;
    return members::Afwijkendadres{r.value(0).toString(), r.value(1).toString(),
                                   r.value(2).toString(), r.value(3).toString(),
                                   r.value(4).toString()};
}

members::Correspondentieadres TdmLeden::correspondentieadres(const QString& iban,
                                                             const QString& naam)
{
    // The address comes from the current row of m_leden, so that dataset must be on the member
    // concerned.
    const CachedDataset& l = *m_leden;
    return members::correspondentieadres(naam, l.value(QStringLiteral("STRAAT")).toString(),
                                         l.value(QStringLiteral("NUMMER")).toString(),
                                         l.value(QStringLiteral("POSTCODE")).toString(),
                                         l.value(QStringLiteral("PLAATS")).toString(),
                                         afwijkendadres(iban));
}

Result<qint32> TdmLeden::nieuwrecordid()
{
    return MemberWriter::nieuwRecordId(m_db);
}

QString TdmLeden::periodegegevens(Periode wat, int nummer, const QString& nieuw)
{
    // Default letter, name and count of periods 1 to 4, in that order.
    static const char* letters[] = {"J", "H", "K", "M"};
    static const char* namen[] = {"Jaar", "Half jaar", "Kwartaal", "Maand"};
    static const char* aantallen[] = {"1", "2", "4", "12"};
    QString veld;
    QString standaard;
    // A number outside 1..4 has no default, only what the settings hold.
    const bool bekend = nummer >= 1 && nummer <= 4;
    switch (wat) {
    case Periode::Letter:
        veld = QStringLiteral("PeriodeLetter");
        standaard = bekend ? QString::fromLatin1(letters[nummer - 1]) : QString();
        break;
    case Periode::Naam:
        veld = QStringLiteral("PeriodeNaam");
        standaard = bekend ? QString::fromLatin1(namen[nummer - 1]) : QString();
        break;
    case Periode::Aantal:
        veld = QStringLiteral("PeriodeAant");
        standaard = bekend ? QString::fromLatin1(aantallen[nummer - 1]) : QString();
        break;
    }
    // The setting name is the field plus the number: Letter with 3 reads PeriodeLetter3, default
    // "K".
    veld += QString::number(nummer);
    // A non-empty new value is stored and returned; an empty one only reads.
    if (!nieuw.isEmpty()) {
        m_settings.writesysstring(QStringLiteral("Diversen"), veld, nieuw);
        return nieuw;
    }
    return m_settings.readsysstring(QStringLiteral("Diversen"), veld, standaard);
}

void TdmLeden::herleesperiodeletters()
{
    QString letters;
    // The letters of periods 1 to 4 joined; with the defaults that is "JHKM".
    for (int n = 1; n <= 4; ++n)
        letters += periodegegevens(Periode::Letter, n);
    m_periodeletters = letters;
}

// ---------------------------------------------------------------------------------------------
// Writes

Result<MemberSaveOutcome> TdmLeden::writeRow(CachedDataset& dataset, MemberSaveOptions options)
{
    // The state of the dataset decides between insert and update.
    const bool insert = dataset.state() == CachedDataset::State::Insert;
    MemberRecord record = MemberRecord::fromDataset(dataset);
    // An update without a given original compares against the row as it was read, so only changed
    // columns are written and a change another workstation made to one of them is reported as a
    // conflict.
    if (!insert && !options.original)
        options.original = MemberRecord::storedFromDataset(dataset);
    // A new writer per save, which reads the extra-field definitions again each time.
    MemberWriter writer(m_db);
    auto saved = insert ? writer.insert(record, options) : writer.update(record, options);
    // A failed save stops here: the row keeps the typed values and nothing follows.
    if (!saved)
        return saved;
    // The row shows the member as stored: its key, number, derived columns and statuses, and
    // what another workstation changed in columns this save left alone.
    // The member is stored: nothing here may fail the save any more.
    for (const FieldDef& f : dataset.fields())
        if (!f.calculated && saved->stored.contains(f.name))
            static_cast<void>(dataset.setValue(
                f.name, CachedDataset::fromDatabase(f, saved->stored.value(f.name))));
    return saved;
}

Result<MemberSaveOutcome> TdmLeden::saveMember(CachedDataset& dataset, MemberSaveOptions options)
{
    std::optional<MemberSaveOutcome> saved;
    // The save runs inside post. A failed save is returned as the post's error, so the row stays
    // in edit with the typed values.
    const Status posted = dataset.post([&](CachedDataset& d) -> Status {
        auto r = writeRow(d, options);
        if (!r)
            return r.error();
        // The outcome is kept outside the callback to be returned once post has finished.
        saved = std::move(*r);
        return {};
    });
    if (!posted)
        return posted.error();
    // A dataset that was not being edited has nothing to store.
    return saved.value_or(MemberSaveOutcome{});
}

Result<std::optional<MemberRecord>> TdmLeden::storedMember(qint32 recordId)
{
    // A new writer reads the stored member, with its extra fields as defined at this moment.
    MemberWriter writer(m_db);
    return writer.read(recordId);
}

Status TdmLeden::LedenBeforePost(CachedDataset& dataset)
{
    // Posts through the dataset's own hook recalculate the household statuses in the same
    // transaction. No original is set, so writeRow compares against the row as read.
    MemberSaveOptions options;
    options.households = HouseholdUpdate::Recalculate;
    auto saved = writeRow(dataset, options);
    if (!saved)
        return saved.error();
    return {};
}

Status TdmLeden::ledenbeforedelete(CachedDataset& dataset)
{
    // A row without RECORD_ID cannot be deleted, since the writer removes by key.
    const QVariant id = dataset.value(kRecordId);
    if (leeg(id))
        return UserError::text(QStringLiteral("Het lid heeft geen RECORD_ID."));
    MemberWriter writer(m_db);
    // The member, its extra fields and its household statuses are handled in one call; the row is
    // removed from the dataset only when this succeeds.
    return writer.remove(id.toInt(), HouseholdUpdate::Recalculate);
}

// ---------------------------------------------------------------------------------------------
// Extra fields

Status TdmLeden::extraveldenToepassen()
{
    // A pending edit of a definition is posted first, so the definitions read below include it.
    if (m_extInst->isEditing())
        if (const Status s = m_extInst->post(); !s)
            return s;
    // Closed member lists are opened first, so each of the three has fields the definitions can
    // apply to.
    if (!m_leden->isOpen())
        if (const Status s = openLeden(); !s)
            return s;
    if (!m_mutatieLeden->isOpen())
        if (const Status s = openMutatieLeden(); !s)
            return s;
    // The changed-members list is always opened again, as its select may carry extra fields.
    if (const Status s = openGewijzigdeLeden(); !s)
        return s;
    auto velden = members::leesExtraVelden(m_db);
    if (!velden)
        return velden.error();
    // The definitions are applied to all three member lists.
    for (CachedDataset* d : {m_leden.get(), m_mutatieLeden.get(), m_gewijzigdeLeden.get()})
        members::pasExtraVeldenToe(*d, *velden, true);
    return {};
}
