/*
 * Keeps users, their rights and the login log, and records failed logins over the separate access
 * connection. The constructor sets up three cached datasets for the management lists and registers
 * itself as the instance that instance() returns. Reads are direct queries. Changes run stored
 * procedures on the main connection through call(), except the hash upgrade inside
 * wachtwoordcontrole and the failed-login record. Names pass through normalName before they reach
 * the tables. Deleting the administrator or changing its rights is refused after an
 * isAdministrator check. Passwords are hashed and checked with TBCrypt.
 */
#include "app/TdmGebruikers.h"

#include "app/TBCrypt.h"
#include "core/Procedures.h"

namespace {
// The instance built last. Its destructor clears this only while it is still the registered one,
// so destroying an older instance leaves a newer one in place.
TdmGebruikers* g_instance = nullptr;

// Stored and compared names are trimmed and upper case: " beheerder" becomes "BEHEERDER".
QString normalName(const QString& name)
{
    return name.trimmed().toUpper();
}

UserError administratorRightsFixed()
{
    return UserError::text(QStringLiteral("Rechten van beheerder kunnen niet gewijzigd worden."));
}
} // namespace

TdmGebruikers::TdmGebruikers(Database& main, Database& access, QObject* parent)
    : QObject(parent), m_main(main), m_access(access),
      m_gebruikers(std::make_unique<CachedDataset>(main, QStringLiteral("Gebruikers"))),
      m_rechten(std::make_unique<CachedDataset>(main, QStringLiteral("Rechten"))),
      m_logLogin(std::make_unique<CachedDataset>(main, QStringLiteral("LogLogin")))
{
    g_instance = this;
    m_gebruikers->setSql({"select *  from V_GEBRUIKERS"});
    FieldDef naam{QStringLiteral("NAAM"), QStringLiteral("Naam van de gebruiker")};
    FieldDef wachtwoord{QStringLiteral("WACHTWOORD")};
    wachtwoord.visible = false;
    FieldDef phash{QStringLiteral("PHASH")};
    phash.visible = false;
    // CHECKED is no column of the view: onCalcFields fills it for each row, so it is read-only.
    FieldDef checked{QStringLiteral("CHECKED"), QStringLiteral("Wachtwoord"), FieldType::Boolean};
    checked.calculated = true;
    checked.readOnly = true;
    m_gebruikers->setFields({naam, wachtwoord, phash, checked});
    m_gebruikers->setKeyFields({QStringLiteral("NAAM")});
    // True when the plain WACHTWOORD column holds text. Both fields are looked up by name for
    // every row, and the row is left alone when either one is missing.
    m_gebruikers->onCalcFields = [](const CachedDataset& ds, CachedDataset::Values& row) {
        const int w = ds.fieldIndex(QStringLiteral("WACHTWOORD"));
        const int c = ds.fieldIndex(QStringLiteral("CHECKED"));
        if (w >= 0 && c >= 0)
            row[c] = !row[w].toString().isEmpty();
    };

    m_rechten->setSql({"select * from V_RECHTEN"});
    m_rechten->setKeyFields({QStringLiteral("RECHT_ID")});

    m_logLogin->setSql({"select * from V_LOGIN"});
    FieldDef loginId{QStringLiteral("LOGIN_ID"), {}, FieldType::Integer};
    loginId.visible = false;
    m_logLogin->setFields({{QStringLiteral("DATUM"), QStringLiteral("Datum"), FieldType::Date},
                           {QStringLiteral("TIJD"), QStringLiteral("Tijd"), FieldType::Time},
                           {QStringLiteral("GEBRUIKER"), QStringLiteral("Gebruiker")},
                           loginId});
    // The log is ordered by date, then time.
    m_logLogin->setIndexFieldNames(QStringLiteral("DATUM;TIJD"));
}

TdmGebruikers::~TdmGebruikers()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TdmGebruikers* TdmGebruikers::instance()
{
    return g_instance;
}

bool TdmGebruikers::isAdministrator(const QString& name)
{
    return normalName(name) == administrator();
}

// Returns a Code as an int. A stored hash decides on its own; the plain column counts only when
// there is no hash, and an empty one means NoPassword. Example: PHASH empty, WACHTWOORD "abc",
// password "abc" gives a fresh hash stored for the row and Correct.
Result<int> TdmGebruikers::wachtwoordcontrole(const QString& name, const QString& password)
{
    // A longer name than the table holds belongs to nobody (and must not reach the server,
    // which would refuse the value as too long).
    if (name.size() > MaxLoginLength)
        return int(UnknownUser);
    // Case is ignored on both sides. The length check above keeps the parameter within the cast's
    // 24 characters.
    auto row = m_main.selectFirst({"select wachtwoord, phash from gebruikers "
                                   "where upper(naam)=upper(cast(? as varchar(24)))",
                                   {name}});
    if (!row)
        return row.error();
    // No row means an unknown name, which is an outcome and not an error.
    if (!row->has_value())
        return int(UnknownUser);
    const QString plain = (*row)->value(0).toString();
    const QString hash = (*row)->value(1).toString();
    if (!hash.isEmpty()) {
        auto match = TBCrypt::CheckPassword(password, hash);
        if (!match)
            return match.error();
        return int(*match ? Correct : WrongPassword);
    }
    if (plain.isEmpty())
        return int(NoPassword);
    // The plain comparison is exact and case-sensitive.
    if (plain != password)
        return int(WrongPassword);
    // A plain password of an older version: from now on only its hash is kept.
    auto newHash = TBCrypt::HashPassword(password);
    if (!newHash)
        return newHash.error();
    // One statement empties the plain column and stores the hash, so the row never ends up with
    // one change and not the other.
    auto updated = m_main.execute({"update gebruikers set wachtwoord = '', pHash=? where naam=?",
                                   {*newHash, name.toUpper()}});
    // When the upgrade fails, the error is returned in place of Correct, even though the password
    // matched.
    if (!updated)
        return updated.error();
    return int(Correct);
}

Status TdmGebruikers::recordFailedLogin(const QString& name)
{
    // Runs on the access connection. The name is cut to 24 characters, so even an over-long
    // attempt can be logged.
    auto r =
        procedures::call(m_access, QStringLiteral("SP_LOGIN_ADD"), {name.left(MaxLoginLength)});
    if (!r)
        return r.error();
    return {};
}

Result<QStringList> TdmGebruikers::laadRechten()
{
    // Descriptions in RECHT_ID order. addUser grants exactly this list, and findRight searches it.
    auto rows = m_main.select({"select * from V_RECHTEN order by RECHT_ID"});
    if (!rows)
        return rows.error();
    QStringList rights;
    for (const QSqlRecord& r : *rows)
        rights << r.value(QStringLiteral("OMSCHRIJVING")).toString();
    return rights;
}

Result<QStringList> TdmGebruikers::laadGebrRechten(const QString& name)
{
    // The join turns the user's RECHT_IDs into descriptions, in the same order as laadRechten.
    // NAAM is matched exactly, so the name is normalised first.
    auto rows = m_main.select({"select R.OMSCHRIJVING, R.RECHT_ID from RECHTEN R join "
                               "GEBRUIKERRECHTEN G on G.RECHT_ID = R.RECHT_ID "
                               "where G.NAAM = cast(? as varchar(24)) order by R.RECHT_ID",
                               {normalName(name)}});
    if (!rows)
        return rows.error();
    QStringList rights;
    for (const QSqlRecord& r : *rows)
        rights << r.value(0).toString();
    return rights;
}

Result<QStringList> TdmGebruikers::userNames()
{
    auto rows = m_main.select({"select NAAM from V_GEBRUIKERS order by NAAM"});
    if (!rows)
        return rows.error();
    QStringList names;
    for (const QSqlRecord& r : *rows)
        names << r.value(0).toString().trimmed();
    return names;
}

// A count above zero means the user exists. The match is exact on the normalised name.
Result<bool> TdmGebruikers::userExists(const QString& name)
{
    auto v =
        m_main.selectValue({"select count(*) from GEBRUIKERS where NAAM = cast(? as varchar(24))",
                            {normalName(name)}});
    if (!v)
        return v.error();
    return v->toInt() > 0;
}

// Trimmed and case-insensitive: " kas" finds a stored "Kas". An empty string means no such right,
// not an error.
Result<QString> TdmGebruikers::findRight(const QString& description)
{
    auto all = laadRechten();
    if (!all)
        return all.error();
    for (const QString& r : *all)
        if (r.compare(description.trimmed(), Qt::CaseInsensitive) == 0)
            return r;
    return QString();
}

Status TdmGebruikers::call(const QString& procedure, const QStringList& values)
{
    // Only success or the error is kept; any rows the procedure returns are dropped.
    auto r = procedures::callText(m_main, procedure, values);
    if (!r)
        return r.error();
    return {};
}

Status TdmGebruikers::addUser(const QString& name)
{
    const QString n = normalName(name);
    if (n.isEmpty())
        return UserError::text(QStringLiteral("Geef de naam van de gebruiker op."));
    // MaxNameLength is 10, so an 11-character name is refused here before any procedure runs.
    if (n.size() > MaxNameLength)
        return UserError::text(
            QStringLiteral("Een gebruikersnaam is ten hoogste %1 tekens lang.").arg(MaxNameLength));
    // A name is typed on the login page and shown in lists: no line breaks, tabs or other
    // control characters.
    for (const QChar c : n)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return UserError::text(
                QStringLiteral("Een gebruikersnaam mag geen stuurtekens (zoals een regeleinde of "
                               "tab) bevatten."));
    // The rights are read before the transaction starts, and the new user gets exactly this list.
    auto rights = laadRechten();
    if (!rights)
        return rights.error();
    // The user and its rights land together: a user without its rights would be locked out.
    Transaction tx(m_main);
    // When the transaction cannot start, its start error is returned and nothing is written.
    if (!tx.isActive())
        return tx.startStatus();
    // The two empty values are the plain password and the hash, so the new user starts with
    // NoPassword.
    if (const Status s = call(QStringLiteral("SP_GEBRUIKERS_ADD"), {n, QString(), QString()}); !s)
        return s;
    // The first failing grant returns without commit.
    for (const QString& r : *rights)
        if (const Status s = call(QStringLiteral("SP_GEBR_RECHTEN_ADD"), {n, r}); !s)
            return s;
    return tx.commit();
}

Status TdmGebruikers::deleteUser(const QString& name)
{
    if (isAdministrator(name))
        return UserError::text(QStringLiteral("De beheerder kan niet verwijderd worden."));
    return call(QStringLiteral("SP_GEBRUIKERS_DEL"), {normalName(name)});
}

Status TdmGebruikers::clearPassword(const QString& name)
{
    // Empties both the plain and the hash value, so wachtwoordcontrole then gives NoPassword for
    // this user.
    return call(QStringLiteral("SP_GEBRUIKERS_UPD"), {normalName(name), QString(), QString()});
}

Status TdmGebruikers::setPassword(const QString& name, const QString& password)
{
    auto exists = userExists(name);
    if (!exists)
        return exists.error();
    // An unknown name is refused before any hash is made.
    if (!*exists)
        return UserError(QStringLiteral("WrongUser"), name.trimmed());
    if (isAdministrator(name)) {
        // With the login switched off Tolvane starts as the administrator without a password;
        // with one it could not start at all.
        auto off = m_main.selectValue({"select count(*) from INSTELLINGEN where "
                                       "upper(CATEGORIE) = 'TOEGANG' and upper(VELD) = "
                                       "'AANMELDEN' and trim(WAARDE) = '0'"});
        if (!off)
            return off.error();
        // This reads the same setting that setAccessControl writes as "0".
        if (off->toInt() > 0)
            return UserError::text(QStringLiteral(
                "Aanmelden staat uit; met een wachtwoord voor de beheerder kan Tolvane dan niet "
                "starten. Zet eerst aanmelden aan."));
    }
    auto hash = TBCrypt::HashPassword(password);
    if (!hash)
        return hash.error();
    // The plain value is emptied and the hash stored, so later checks take the hash path.
    return call(QStringLiteral("SP_GEBRUIKERS_UPD"), {normalName(name), QString(), *hash});
}

Status TdmGebruikers::setRights(const QString& name, const QStringList& rights)
{
    if (isAdministrator(name))
        return administratorRightsFixed();
    // Cleared and granted again as one: a failure halfway must not leave the user with less.
    Transaction tx(m_main);
    if (!tx.isActive())
        return tx.startStatus();
    // The user's rights are cleared first, then each given right is added in list order; any
    // failure returns before commit.
    if (const Status s = call(QStringLiteral("SP_GEBR_RECHTEN_CLEAR"), {normalName(name)}); !s)
        return s;
    for (const QString& r : rights)
        if (const Status s = call(QStringLiteral("SP_GEBR_RECHTEN_ADD"), {normalName(name), r}); !s)
            return s;
    return tx.commit();
}

Status TdmGebruikers::changeRight(const QString& name, const QString& right, bool grant)
{
    if (isAdministrator(name))
        return administratorRightsFixed();
    auto exists = userExists(name);
    if (!exists)
        return exists.error();
    if (!*exists)
        return UserError(QStringLiteral("WrongUser"), name.trimmed());
    // The description is matched without regard to case, but the stored spelling is what gets
    // granted or revoked.
    auto found = findRight(right);
    if (!found)
        return found.error();
    if (found->isEmpty())
        return UserError::text(
            QStringLiteral("Het recht \"%1\" bestaat niet.").arg(right.trimmed()));
    auto current = laadGebrRechten(name);
    if (!current)
        return current.error();
    // Nothing is written when the right is already in the wanted state, such as granting one the
    // user holds.
    if (grant == current->contains(*found))
        return {};
    if (grant)
        current->append(*found);
    else
        current->removeAll(*found);
    // The whole list goes back through setRights, so even one change runs as clear-and-add in a
    // transaction. A granted right goes at the end of the list.
    return setRights(name, *current);
}

Status TdmGebruikers::grantRight(const QString& name, const QString& right)
{
    return changeRight(name, right, true);
}

Status TdmGebruikers::revokeRight(const QString& name, const QString& right)
{
    return changeRight(name, right, false);
}

Status TdmGebruikers::clearLog()
{
    return call(QStringLiteral("SP_AUTH_CLEARLOG"), {});
}

Status TdmGebruikers::setAccessControl(bool on)
{
    // Only switching off is checked. NAAM is compared exactly with administrator(), which is
    // already upper case.
    if (!on) {
        auto row =
            m_main.selectValue({"select count(*) from GEBRUIKERS where NAAM = ? and "
                                "(coalesce(PHASH, '') <> '' or coalesce(WACHTWOORD, '') <> '')",
                                {administrator()}});
        if (!row)
            return row.error();
        if (row->toInt() > 0)
            return UserError::text(QStringLiteral(
                "De beheerder heeft een wachtwoord; zonder aanmelden kan Tolvane dan niet starten. "
                "Verwijder eerst het wachtwoord van de beheerder."));
    }
    // The value stored is "1" or "0".
    return call(QStringLiteral("SP_INSTELLINGEN_UPD"),
                {QStringLiteral("Toegang"), QStringLiteral("Aanmelden"),
                 on ? QStringLiteral("1") : QStringLiteral("0")});
}
