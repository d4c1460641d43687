#pragma once

#include "core/Database.h"
#include "core/Money.h"
#include "core/Progress.h"
#include "core/Result.h"
#include "members/MemberRecord.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <random>

// A made-up Dutch tennis association for the demonstration, the tests and the benchmarks:
// households at shared addresses, names with prefixes (and some from elsewhere, with their own
// letters), valid postcodes of real places, IBANs with correct check digits, birth dates, most
// members paying by direct debit with a mandate, amount codes, categories, groups and extra
// fields. The same seed and date give the same association.
namespace members {

struct GegenereerdLid
{
    // Every member column except RECORD_ID, LIDNR and MANDATE_ID (which need the number and the
    // key), and the extra fields.
    MemberRecord record;
    QStringList groepen;
};

struct GegenereerdAfwijkendAdres
{
    QString bgnummer;
    QString naam;
    QString straat;
    int huisnummer = 0;
    QString toevoeging;
    QString postcode;
    QString plaats;
};

struct GegenereerdHuishouden
{
    QList<GegenereerdLid> leden;
    std::optional<GegenereerdAfwijkendAdres> afwijkend; // the payer lives elsewhere
};

struct GegenereerdeGroep
{
    QString code;
    QString contactpersoon;
    QString trainer;
    QString telefoon;
    QString locatie1;
    QString locatie2;
    QString tijden;
    Money contributie;
};

struct GegenereerdeBedragcode
{
    QString code;
    Money contributie;
    Money inschrijfgeld;
};

class VerenigingGenerator
{
public:
    VerenigingGenerator(quint64 seed, const QDate& vandaag);

    // The next household. Addresses already handed out (or registered with reserveer()) are
    // never given twice, so every address holds exactly one household.
    GegenereerdHuishouden volgendHuishouden();
    // An address that exists already (postcode, house number, suffix in capitals).
    void reserveer(const QString& postcode, int huisnummer, const QString& toevoeging);

    static QList<GegenereerdeBedragcode> bedragcodes();
    static QStringList categorieen();
    static QStringList titels();
    static QList<GegenereerdeGroep> groepen();
    // Descriptions of the extra fields the generator fills, and whether they are shown.
    struct ExtraVeldGebruik
    {
        QString veldnaam;
        QString omschrijving;
        bool zichtbaar;
    };
    static QList<ExtraVeldGebruik> extraVelden();

    // "NL" + check digits + bank code + ten digits that pass the old eleven test.
    QString nieuwIban(const QString& bankcode);

private:
    int getal(int below);          // 0 .. below-1
    int tussen(int low, int high); // low .. high
    bool kans(int percent);
    template <typename T> const T& kies(const QList<T>& list)
    {
        return list[getal(int(list.size()))];
    }
    QDate datumTussen(const QDate& from, const QDate& to);

    std::mt19937_64 m_rng;
    QDate m_vandaag;
    QSet<QString> m_adressen;
};

struct DemoVerslag
{
    int leden = 0;
    int huishoudens = 0;
    int gedeeldeAdressen = 0; // addresses with two or more members
    int incasso = 0;          // paying by direct debit
    int bondsleden = 0;
    int historie = 0;
    int groepslidmaatschappen = 0;
    int afwijkendeAdressen = 0;
};

// Fills the database with `aantal` generated members (added to any members it has): the code
// tables and groups they refer to, the extra-field definitions they use, and the members through
// the member write path with their extra fields, group memberships and deviating addresses.
// Members are committed in batches; a cancel stops after the batch in progress.
Result<DemoVerslag> vulVereniging(Database& db, int aantal, quint64 seed,
                                  Progress& progress = Progress::none());

// Fills LEDEN with `aantal` generated people for volume, where the member write path is not what
// is measured: name, address, birth date, household, IBAN, e-mail and telephone only, one prepared
// insert per row and 5,000 rows per transaction. Keys run from 100000, member numbers from 1; the
// key sequence is moved past the keys used. The database is expected to hold no members yet.
Status vulLedenKaal(Database& db, int aantal, quint64 seed);

// What a database holds, in a few numbers.
struct Ledensamenvatting
{
    int leden = 0;
    int actief = 0;
    int historie = 0;
    int gedeeldeAdressen = 0;
    int incasso = 0;
    int bondsleden = 0;
    int metGroep = 0;
    int metExtraVelden = 0;
};
Result<Ledensamenvatting> ledensamenvatting(Database& db);

} // namespace members
