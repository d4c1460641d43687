/*
 * Owns the member database connection, a settings store built over it and a cached dataset over
 * the settings view, and registers itself as the instance that the free systeemvar() reaches. The
 * dataset writes nothing on its own: its beforePost and beforeDelete hooks turn every post and
 * delete into stored-procedure calls, and a post that reaches the database raises
 * fappinstellingengewijzigd, which openappinstellingen clears. connect hands the database to the
 * message table only when it opened, and disconnect closes the dataset before the database.
 * Organisation details other than name and town are read and written through the settings store
 * under category "Licentie".
 */
#include "core/TdmSysteem.h"

#include "core/Messages.h"
#include "core/Procedures.h"

namespace {
// Points at the most recently constructed instance; the destructor clears it only while it still
// points at the one being destroyed, so destroying an older instance leaves a newer one reachable.
TdmSysteem* g_instance = nullptr;
}

// m_settings is built from m_db, which relies on m_db being declared before it; m_appInstellingen
// is declared last, so it too is built over an already constructed m_db.
TdmSysteem::TdmSysteem(QObject* parent)
    : QObject(parent), m_db(QStringLiteral("dbleden")), m_settings(m_db),
      m_appInstellingen(
          std::make_unique<CachedDataset>(m_db, QStringLiteral("ibcdsAppInstellingen")))
{
    g_instance = this;
    CachedDataset& c = *m_appInstellingen;
    c.setSql({"select * from V_INSTELLINGEN"});
    c.setFields({{QStringLiteral("INSTELLINGEN_ID"), {}, FieldType::Integer, 0, false},
                 {QStringLiteral("CATEGORIE"), QStringLiteral("Categorie"), FieldType::Text, 25},
                 {QStringLiteral("VELD"), QStringLiteral("Veld"), FieldType::Text, 25},
                 {QStringLiteral("WAARDE"), QStringLiteral("Waarde"), FieldType::Text, 1024}});
    c.setKeyFields({QStringLiteral("INSTELLINGEN_ID")});
    // A post in Edit state updates the existing row by its INSTELLINGEN_ID; any other state is
    // taken as a new row and goes to SP_INSTELLINGEN_ADD without an ID. A failing procedure hands
    // its error back to the dataset. An edited BOEKHOUDING row returns success without any
    // procedure call and without raising fappinstellingengewijzigd.
    c.beforePost = [this](CachedDataset& d) -> Status {
        if (d.state() == CachedDataset::State::Edit) {
            // Bookkeeping settings change only through their own dialogs.
            if (d.value(QStringLiteral("CATEGORIE")).toString() == u"BOEKHOUDING")
                return {};
            auto r = procedures::call(
                m_db, QStringLiteral("SP_INSTELLINGEN_UPD2"),
                {d.value(QStringLiteral("INSTELLINGEN_ID")), d.value(QStringLiteral("CATEGORIE")),
                 d.value(QStringLiteral("VELD")), d.value(QStringLiteral("WAARDE"))});
            if (!r)
                return r.error();
        } else {
            auto r = procedures::call(m_db, QStringLiteral("SP_INSTELLINGEN_ADD"),
                                      {d.value(QStringLiteral("CATEGORIE")),
                                       d.value(QStringLiteral("VELD")),
                                       d.value(QStringLiteral("WAARDE"))});
            if (!r)
                return r.error();
        }
        // Reached only after the procedure succeeded, so the flag reports a change that reached
        // the database.
        fappinstellingengewijzigd = true;
        return {};
    };
    // The row is removed through SP_INSTELLINGEN_DEL by its ID alone, and any error goes back to
    // the dataset.
    c.beforeDelete = [this](CachedDataset& d) -> Status {
        auto r = procedures::call(m_db, QStringLiteral("SP_INSTELLINGEN_DEL"),
                                  {d.value(QStringLiteral("INSTELLINGEN_ID"))});
        if (!r)
            return r.error();
        return {};
    };
}

TdmSysteem::~TdmSysteem()
{
    disconnect();
    if (g_instance == this)
        g_instance = nullptr;
}

TdmSysteem* TdmSysteem::instance()
{
    return g_instance;
}

Status TdmSysteem::connect(const ConnectionString& where, const Credentials& credentials)
{
    const Status s = m_db.open(where, credentials);
    if (s)
        messages::setDatabase(&m_db);
    // The procedure cache is cleared whether or not the open succeeded, so no entry from an
    // earlier connection survives.
    procedures::clearCache();
    return s;
}

void TdmSysteem::disconnect()
{
    // The dataset is closed first, while the database it reads through is still open.
    m_appInstellingen->close();
    messages::setDatabase(nullptr);
    m_db.close();
}

void TdmSysteem::setVereniging(const QString& naam, const QString& plaats)
{
    m_naam = naam;
    m_plaats = plaats;
}

QString TdmSysteem::licentieVeld(Licentie item)
{
    switch (item) {
    case Licentie::Naam:
        return QStringLiteral("Naam");
    case Licentie::Plaats:
        return QStringLiteral("Plaats");
    case Licentie::RekNrLic:
        return QStringLiteral("RekNrLic");
    case Licentie::VerenigingsNr:
        return QStringLiteral("VerenigingsNr");
    case Licentie::RekNrLic1:
        return QStringLiteral("RekNrLic1");
    case Licentie::Postcode:
        return QStringLiteral("Postcode");
    case Licentie::Adres:
        return QStringLiteral("Adres");
    case Licentie::BTWnr:
        return QStringLiteral("BTWnr");
    case Licentie::Regnr:
        return QStringLiteral("Regnr");
    case Licentie::BIC1:
        return QStringLiteral("BIC1");
    case Licentie::BIC2:
        return QStringLiteral("BIC2");
    case Licentie::CredID:
        return QStringLiteral("credID");
    case Licentie::Straat:
        return QStringLiteral("Straat");
    case Licentie::Huisnummer:
        return QStringLiteral("Huisnummer");
    case Licentie::Huisnummertoevoeging:
        return QStringLiteral("Huisnummertoevoeging");
    }
    // Reached only for a value outside the enumerators, which then yields an empty field name.
    return {};
}

QString TdmSysteem::licentie(Licentie item) const
{
    if (item == Licentie::Naam)
        return m_naam;
    if (item == Licentie::Plaats)
        return m_plaats;
    // getsysvar upper-cases both names, so the mixed-case "credID" of Licentie::CredID is looked
    // up as LICENTIE/CREDID.
    return m_settings.getsysvar(QStringLiteral("Licentie"), licentieVeld(item));
}

bool TdmSysteem::setLicentie(Licentie item, const QString& value)
{
    return m_settings.writesysstring(QStringLiteral("Licentie"), licentieVeld(item), value);
}

Status TdmSysteem::openappinstellingen()
{
    // Cleared before the dataset opens, so the flag covers only posts made since this open.
    fappinstellingengewijzigd = false;
    return m_appInstellingen->open();
}

void TdmSysteem::closeappinstellingen()
{
    if (m_appInstellingen->isOpen())
        m_appInstellingen->close();
}

tpclsysteemvar& systeemvar()
{
    // Requires a TdmSysteem that has been constructed and not yet destroyed; the assertion checks
    // this in debug builds only.
    Q_ASSERT(TdmSysteem::instance());
    return TdmSysteem::instance()->systeemvar();
}
