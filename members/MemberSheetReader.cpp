#include "members/MemberSheetReader.h"

#include "core/Clock.h"
#include "core/Database.h"
#include "core/Formats.h"
#include "core/Iban.h"
#include "core/Windows1252.h"
#include "core/tpclsysteemvar.h"
#include "members/MemberColumns.h"
#include "spreadsheet/XlsWorkbook.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <optional>

namespace members {

namespace {

enum class Soort {
    Lidnr,
    Tekst,
    Verplicht, // text that may not be empty
    Huisnummer,
    Postcode,
    Geslacht,
    Geboren,
    Iban,
    Datum,
    Betaalwijze,
    Email,
    Memo,
    Contributie,
    Betaalper,
    IncassoType,
    AfkortingLand,
    Bic,
    ExtraTekst,
    ExtraGetal,
    ExtraBedrag,
    ExtraDatum,
    Genegeerd,
};

struct Kolom
{
    QString eigen; // the program's own heading
    QString bond;  // the federation's heading, if any
    QString doel;  // the member column
    Soort soort;
    int lengte = 0;   // texts longer than this are cut (0: the LEDEN column's size)
    QString afgekapt; // the note for a cut text
    QString fout;     // the error for an empty or wrong value
};

QString extraNaam(int n)
{
    return QStringLiteral("EXTRA%1").arg(n);
}

const QList<Kolom>& kolommen()
{
    static const QList<Kolom> lijst = [] {
        const auto k = [](const char* eigen, const char* bond, const char* doel, Soort soort,
                          const char* afgekapt = "", const char* fout = "", int lengte = 0) {
            return Kolom{QString::fromUtf8(eigen),
                         QString::fromUtf8(bond),
                         QString::fromLatin1(doel),
                         soort,
                         lengte,
                         QString::fromUtf8(afgekapt),
                         QString::fromUtf8(fout)};
        };
        QList<Kolom> l = {
            k("LIDNR.", "LIDNUMMER BIJ VERENIGING", "LIDNR", Soort::Lidnr,
              "Kolom LIDNR. afgekapt: "),
            k("NAAM", "ACHTERNAAM (LID)", "NAAM", Soort::Verplicht,
              "Kolom NAAM afgekapt: ", "Kolom naam is leeg!"),
            k("VOORLETTERS", "VOORLETTERS (LID)", "VOORLETTERS", Soort::Tekst,
              "Kolom VOORLETTERS afgekapt: "),
            k("TUSSENVOEGSEL", "TUSSENVOEGSELS (LID)", "TUSSENVOEGSEL", Soort::Tekst,
              "Kolom TUSSENVOEGSEL afgekapt: "),
            k("STRAAT", "WOONADRES: STRAAT (LID)", "STRAAT", Soort::Verplicht,
              "Kolom STRAAT afgekapt: ", "Kolom straat is leeg!"),
            k("HUISNUMMER", "WOONADRES: HUISNR. (LID)", "HUISNUMMER", Soort::Huisnummer),
            k("TOEVOEGING", "WOONADRES: TOEVOEGING (LID)", "TOEVOEGING", Soort::Tekst,
              "Kolom TOEVOEGING afgekapt: "),
            k("POSTCODE", "WOONADRES: POSTCODE (LID)", "POSTCODE", Soort::Postcode,
              "Kolom POSTCODE afgekapt: ", "Kolom postcode is leeg!"),
            k("PLAATS", "WOONADRES: PLAATS (LID)", "PLAATS", Soort::Tekst,
              "Kolom PLAATS afgekapt: "),
            k("TELEFOON", "TELEFOON OVERDAG (LID)", "TELEFOON", Soort::Tekst,
              "Kolom TELEFOON afgekapt: "),
            k("TELEFOON(MOBIEL)", "MOBIEL (LID)", "TELMOBIEL", Soort::Tekst,
              "Kolom TELEFOON(MOBIEL) afgekapt: "),
            k("GESLACHT", "GESLACHT (LID)", "GESLACHT", Soort::Geslacht),
            k("GEB. DATUM", "GEBOORTEDATUM (LID)", "GEBOREN", Soort::Geboren),
            k("IBAN", "IBAN CODE (LID)", "BGNUMMER", Soort::Iban),
            k("LAND", "", "LAND", Soort::Tekst, "Kolom LAND afgekapt: "),
            k("INSCHR. DATUM", "", "LID_SINDS", Soort::Datum, "", "Inschrijfdatum niet correct!"),
            k("BETAALWIJZE", "", "BETAALWIJZE", Soort::Betaalwijze),
            k("TITEL", "", "TITEL", Soort::Tekst, "Kolom TITEL afgekapt: "),
            k("E-MAIL", "E-MAILADRES MIJNKNLTB (LID)", "EMAIL", Soort::Email,
              "Kolom EMAIL afgekapt: "),
            k("MEMO", "", "MEMO", Soort::Memo, "Kolom MEMO afgekapt: ", "", 80),
            k("CONTRIBUTIE", "", "CONTRIBUTIE", Soort::Contributie),
            k("OPZEGDATUM", "", "OPZEGDATUM", Soort::Datum, "", "Opzegdatum niet correct!"),
            k("BETAALPERIODE", "", "BETAALPER", Soort::Betaalper),
            k("BEDRAGCODE", "", "BEDRAGCODE", Soort::Tekst, "Kolom BEDRAGCODE afgekapt: "),
            k("CATEGORIE", "", "CATEGORIE", Soort::Tekst, "Kolom CATEGORIE afgekapt: "),
            k("EXTRA NAAM", "ROEPNAAM (LID)", "EXTRANAAM", Soort::Tekst,
              "Kolom EXTRA NAAM afgekapt: "),
            k("MACHTIGINGSNR", "", "MANDATE_ID", Soort::Tekst, "Kolom MACHTIGINGSNR afgekapt: "),
            k("DATUM ONDERTEKENING", "", "DATE_SGN", Soort::Datum, "",
              "Datum ondertekening machtiging niet correct!"),
            k("INCASSO TYPE", "", "SEQUENCE_TP", Soort::IncassoType),
            k("AFKORTING LAND", "", "LANDCODE_ID", Soort::AfkortingLand),
            k("BIC", "", "BICCODES_CODE", Soort::Bic),
            k("AFW NAAM", "", "AFWNAAM", Soort::Tekst, "Kolom AFW NAAM afgekapt: ", "", 28),
            k("AFW STRAAT", "", "AFWSTRAAT", Soort::Tekst, "Kolom AFW STRAAT afgekapt: ", "", 40),
            k("AFW HUISNUMMER", "", "AFWHUISNUMMER", Soort::Tekst,
              "Kolom AFW HUISNUMMER afgekapt: ", "", 10),
            k("AFW TOEVOEGING", "", "AFWTOEVOEGING", Soort::Tekst,
              "Kolom AFW TOEVOEGING afgekapt: ", "", 6),
            k("AFW POSTCODE", "", "AFWPOSTCODE", Soort::Tekst, "Kolom AFW POSTCODE afgekapt: ", "",
              7),
            k("AFW PLAATS", "", "AFWPLAATS", Soort::Tekst, "Kolom AFW PLAATS afgekapt: ", "", 19),
        };
        const QHash<int, QString> bondkoppen = {{1, QStringLiteral("WOONADRES: LANDCODE (LID)")},
                                                {3, QStringLiteral("SPEELSTERKTE ENKEL (LID)")},
                                                {4, QStringLiteral("SPEELSTERKTE DUBBEL (LID)")},
                                                {7, QStringLiteral("BONDSNUMMER")},
                                                {9, QStringLiteral("LIDMAATSCHAP VANAF")}};
        for (int n = 1; n <= 20; ++n) {
            Kolom e{extraNaam(n),
                    bondkoppen.value(n),
                    extraNaam(n),
                    Soort::ExtraTekst,
                    24,
                    QStringLiteral("Kolom EXTRA %1 afgekapt: ").arg(n),
                    {}};
            if (n == 7 || n == 17) {
                e.soort = Soort::ExtraGetal;
                e.lengte = 10;
                e.fout = QStringLiteral("Waarde in kolom EXTRA %1 te groot: ").arg(n);
            } else if (n == 8 || n == 18) {
                e.soort = Soort::ExtraBedrag;
                e.lengte = 10;
            } else if (n == 9 || n == 10 || n == 19 || n == 20) {
                e.soort = Soort::ExtraDatum;
                e.afgekapt.clear();
                e.fout = n == 10 ? QStringLiteral("Datum in veld EXTRA 10 niet correct!")
                                 : QStringLiteral("Datum in veld EXTRA %1 is niet correct!").arg(n);
            }
            l << e;
        }
        for (const char* genegeerd :
             {"LIDMAATSCHAP", "VERENIGING", "LID", "JUNIOR / SENIOR (LID)",
              "TELEFOON \xE2\x80\x99S AVONDS (LID)", "DATUM OPGEZEGD", "RATING ENKEL (LID)",
              "RATING DUBBEL (LID)", "SOORT LIDMAATSCHAP", "PASTYPE", "TONEN VERENIGING"})
            l << k(genegeerd, "", "", Soort::Genegeerd);
        return l;
    }();
    return lijst;
}

const Kolom* kolomBijKop(const QString& kop)
{
    const QString k = kop.trimmed().toUpper();
    for (const Kolom& c : kolommen())
        if (c.eigen == k || (!c.bond.isEmpty() && c.bond == k))
            return &c;
    return nullptr;
}

struct Melding
{
    int niveau;
    QString tekst;
};

// What one row says about itself while it is read.
class Rijlezer
{
public:
    Rijlezer(const MemberSheetReader::Opties& o) : m_opties(o) {}

    void lees(const Kolom& k, const QString& waarde, MemberRecord& lid)
    {
        QString v = waarde.trimmed();
        switch (k.soort) {
        case Soort::Genegeerd:
            return;
        case Soort::Lidnr:
            lid.setValue(k.doel, normaliseerlidnummer(kap(k, v), m_opties.lidnummers));
            return;
        case Soort::Verplicht:
            if (v.isEmpty())
                fout(k.fout);
            lid.setValue(k.doel, kap(k, v));
            return;
        case Soort::Tekst:
        case Soort::Memo:
            lid.setValue(k.doel, kap(k, v));
            return;
        case Soort::Huisnummer: {
            if (v.isEmpty()) {
                fout(QStringLiteral("Kolom huisnummer is leeg!"));
                return;
            }
            if (v.startsWith(u'0')) {
                fout(QStringLiteral("Eerste positie van huisnummer mag geen 0 zijn."));
                return;
            }
            const auto nr = formats::parseInteger(v);
            if (!nr || *nr <= 0 || *nr > 2147483647) {
                fout(QStringLiteral("Huisnummer is geen getal: ") + v);
                return;
            }
            lid.setValue(k.doel, int(*nr));
            return;
        }
        case Soort::Postcode:
            if (v.isEmpty()) {
                fout(k.fout);
                return;
            }
            // A foreign postcode stays as written; a Dutch one gets its stored form.
            v = postcodeVoorOpslag(v);
            if (!isgeldigepostcode(v) && m_opties.postcodecontrole)
                opmerking(QStringLiteral("Geen Nederlandse postcode."));
            lid.setValue(k.doel, kap(k, v));
            return;
        case Soort::Geslacht: {
            // Only the first character counts: "Man" is M.
            const QChar eerste = waarde.isEmpty() ? QChar(u' ') : waarde[0];
            if (eerste != u' ' && eerste != u'M' && eerste != u'V') {
                fout(QStringLiteral("Alleen (M)an, (V)rouw of spatie voor geslacht."));
                return;
            }
            lid.setValue(k.doel, waarde.isEmpty() ? QString() : QString(eerste));
            return;
        }
        case Soort::Geboren: {
            if (v.isEmpty())
                return;
            const auto d = formats::parseDate(v);
            if (!d || *d > Clock::today()) {
                fout(QStringLiteral("Geboortedatum ligt in de toekomst!"));
                return;
            }
            lid.setValue(k.doel, *d);
            return;
        }
        case Soort::Iban: {
            if (v.isEmpty())
                return;
            // Spaces are only for reading; the stored form has none.
            v.remove(u' ');
            if (v.size() < 18) {
                opmerking(QStringLiteral("Rekeningnummer is geen IBAN, correct?"));
            } else {
                v = v.toUpper();
                if (!iban::isValid(v))
                    fout(QStringLiteral("IBAN niet correct!"));
            }
            lid.setValue(k.doel, kap(k, v));
            return;
        }
        case Soort::Datum:
        case Soort::ExtraDatum: {
            if (v.isEmpty())
                return;
            const auto d = formats::parseDate(v);
            if (!d) {
                fout(k.fout);
                return;
            }
            lid.setValue(k.doel, *d);
            return;
        }
        case Soort::Betaalwijze:
            if (!v.isEmpty() && v != u"K" && v != u"A" && v != u"I")
                fout(QStringLiteral("De betaalwijze moet K, A of I zijn."));
            lid.setValue(k.doel, v);
            return;
        case Soort::Email:
            if (!isgeldigemail(v))
                fout(QStringLiteral("Ongeldig emailadres."));
            lid.setValue(k.doel, kap(k, v));
            return;
        case Soort::Contributie: {
            if (v.isEmpty())
                return;
            const auto m = Money::parse(v);
            if (!m) {
                fout(QStringLiteral("Contributie onjuist gevuld: ") + v);
                return;
            }
            if (!contributieregel(*m))
                fout(QStringLiteral("Contributie moet tussen 0 en 999999.99 liggen"));
            lid.setValue(k.doel, QVariant::fromValue(*m));
            return;
        }
        case Soort::Betaalper:
            if (!v.isEmpty() && !QStringLiteral("JHKM").contains(v))
                fout(QStringLiteral("De betaalperiode moet J, H, K of M zijn."));
            lid.setValue(k.doel, v);
            return;
        case Soort::IncassoType:
            if (!v.isEmpty() && v[0] != u'F' && v[0] != u'R')
                fout(QStringLiteral("Alleen (F)irst of (R)ecurring voor incasso type."));
            lid.setValue(k.doel, v.left(1));
            return;
        case Soort::AfkortingLand:
            if (!v.isEmpty() && !m_opties.landcodes.isEmpty() && !m_opties.landcodes.contains(v))
                fout(QStringLiteral("Afkorting land niet gevonden in codelijst!"));
            lid.setValue(k.doel, v);
            return;
        case Soort::Bic:
            v = v.toUpper();
            if (!v.isEmpty() && !m_opties.bicCodes.isEmpty() && !m_opties.bicCodes.contains(v))
                fout(QStringLiteral("BIC niet gevonden in codelijst!"));
            lid.setValue(k.doel, v);
            return;
        case Soort::ExtraTekst:
            lid.setValue(k.doel, kap(k, v));
            return;
        case Soort::ExtraGetal: {
            v = kap(k, v);
            if (v.isEmpty())
                return;
            const auto n = formats::parseInteger(v);
            if (!n || *n < -2147483647 || *n > 2147483647) {
                fout(k.fout + v);
                return;
            }
            lid.setValue(k.doel, int(*n));
            return;
        }
        case Soort::ExtraBedrag: {
            if (v.size() > k.lengte) {
                opmerking(k.afgekapt + v);
                v = v.right(k.lengte);
            }
            if (v.isEmpty())
                return;
            const auto m = Money::parse(v);
            if (!m) {
                fout(QStringLiteral("Waarde in kolom %1 is geen bedrag: ").arg(k.doel) + v);
                return;
            }
            lid.setValue(k.doel, QVariant::fromValue(*m));
            return;
        }
        }
    }

    void opmerking(const QString& tekst) { m_meldingen.append({1, tekst}); }
    void fout(const QString& tekst) { m_meldingen.append({2, tekst}); }
    void fataal(const QString& tekst) { m_meldingen.append({3, tekst}); }

    int niveau() const
    {
        int n = 0;
        for (const Melding& m : m_meldingen)
            n = std::max(n, m.niveau);
        return n;
    }
    const QList<Melding>& meldingen() const { return m_meldingen; }

private:
    // Cut to the column, with the column's note.
    QString kap(const Kolom& k, const QString& v)
    {
        int lengte = k.lengte;
        if (lengte == 0)
            if (const MemberColumn* c = ledenColumn(k.doel))
                lengte = c->size;
        if (lengte > 0 && v.size() > lengte) {
            opmerking(k.afgekapt + v);
            return v.left(lengte);
        }
        return v;
    }

    const MemberSheetReader::Opties& m_opties;
    QList<Melding> m_meldingen;
};

// The member column of each column of the check table; none for the status.
const char* const kTabelvelden[] = {
    nullptr,     "EXTRA7",    "LIDNR",      "NAAM",       "VOORLETTERS", "TUSSENVOEGSEL",
    "EXTRANAAM", "STRAAT",    "HUISNUMMER", "TOEVOEGING", "POSTCODE",    "PLAATS",
    "TELEFOON",  "TELMOBIEL", "GESLACHT",   "GEBOREN",    "BGNUMMER",    "EXTRA1",
    "EMAIL",     "EXTRA9",    "EXTRA3",     "EXTRA4"};

QString tekstVan(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return formats::date(v.toDate());
    return v.toString();
}

} // namespace

const QStringList& MemberSheetReader::tabelkoppen()
{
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

Result<MemberSheetReader::Opties> MemberSheetReader::opties(Database& db,
                                                            const tpclsysteemvar& settings)
{
    Opties o;
    o.lidnummers =
        settings.readsysinteger(QStringLiteral("Basis"), QStringLiteral("Lidnummers"), 0) == 1
            ? Lidnummers::Alfanumeriek
            : Lidnummers::Numeriek;
    o.postcodecontrole =
        settings.readsysbool(QStringLiteral("Basis"), QStringLiteral("PostcodeControle"));
    const struct
    {
        const char* sql;
        QSet<QString>* doel;
    } lijsten[] = {{"select CODE from V_BICCODES", &o.bicCodes},
                   {"select ID from V_LANDCODES", &o.landcodes}};
    for (const auto& l : lijsten) {
        const Status s = db.forEachRow({l.sql}, [&](const QSqlRecord& r) {
            l.doel->insert(r.value(0).toString().trimmed().toUpper());
            return true;
        });
        if (!s)
            return s.error();
    }
    return o;
}

QString MemberSheetReader::logbestand(const QString& bestand)
{
    const QFileInfo f(bestand);
    return f.dir().filePath(f.completeBaseName() + QStringLiteral(".log"));
}

Result<MemberSheetReader::Controle> MemberSheetReader::controleer(const XlsSheet& sheet,
                                                                  const QString& bestand,
                                                                  const Opties& opties,
                                                                  Progress& progress)
{
    Controle uit;
    uit.logbestand = logbestand(bestand);
    uit.aanwezig = QList<bool>(qsizetype(std::size(kTabelvelden)), false);
    QStringList log;
    log << QStringLiteral("Resultaat importeren leden vanuit ") + bestand + QStringLiteral(" op ") +
               formats::date(Clock::today())
        << QString();

    int ingelezen = 0;
    int totaal = 0;
    const auto schrijfLog = [&]() -> Status {
        log << QString() << QStringLiteral("Totaal aantal regels: %1").arg(totaal)
            << QStringLiteral("Geimporteerde regels: %1").arg(ingelezen);
        QByteArray bytes;
        for (const QString& regel : log)
            bytes += cp1252::encode(regel) + QByteArrayLiteral("\r\n");
        QSaveFile f(uit.logbestand);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            return UserError::text(
                QStringLiteral("Het logbestand %1 kan niet worden geschreven.").arg(uit.logbestand),
                f.errorString());
        return {};
    };

    if (sheet.isEmpty()) {
        log << QStringLiteral("Dit Excel bestand bevat geen gegevens!");
        if (const Status s = schrijfLog(); !s)
            return s.error();
        return uit;
    }
    if (sheet.firstRow() != 0 || sheet.firstColumn() != 0) {
        log << QStringLiteral("Dit Excel bestand is niet correct gevuld!");
        if (const Status s = schrijfLog(); !s)
            return s.error();
        return uit;
    }

    const int n = sheet.lastRow();
    totaal = n;
    const int laatsteKolom = sheet.lastColumn();
    QList<const Kolom*> kop;
    QStringList onbekend;
    QList<int> zonderKop;
    for (int c = 0; c <= laatsteKolom; ++c) {
        const QString tekst = sheet.value(0, c).toString().trimmed();
        const Kolom* k = tekst.isEmpty() ? nullptr : kolomBijKop(tekst);
        if (tekst.isEmpty())
            zonderKop << c;
        else if (!k)
            onbekend << tekst;
        kop << k;
        for (int t = 1; k && t < int(std::size(kTabelvelden)); ++t)
            if (k->doel == QLatin1String(kTabelvelden[t]))
                uit.aanwezig[t] = true;
        const QString hoofd = tekst.toUpper();
        if (hoofd == u"LIDNUMMER BIJ VERENIGING" || hoofd == u"ACHTERNAAM (LID)" ||
            hoofd == u"VOORLETTERS (LID)")
            uit.bondsbestand = true;
    }

    const int cijfers = int(QString::number(std::max(n, 1)).size());
    const auto rijnummer = [cijfers](int r) {
        return QStringLiteral("Rij ") + QString::number(r).rightJustified(cijfers, u' ');
    };

    progress.start(QStringLiteral("Controleren leden"), n, false);
    bool gestopt = false;
    for (int r = 1; r <= n && !gestopt; ++r) {
        progress.step(r);
        Rijlezer lezer(opties);
        MemberRecord lid;
        if (r == 1) {
            for (int c : zonderKop)
                lezer.opmerking(QStringLiteral("Kolom %1 bevat geen geldige velddefinitie en "
                                               "wordt niet verwerkt.")
                                    .arg(c + 1));
            for (const QString& o : onbekend)
                lezer.fataal(QStringLiteral("Kolom ") + o + QStringLiteral(" wordt niet herkend!"));
        }
        if (lezer.niveau() < 3)
            for (int c = 0; c <= laatsteKolom; ++c)
                if (kop[c])
                    lezer.lees(*kop[c], sheet.value(r, c).toString(), lid);
        for (const Melding& m : lezer.meldingen())
            log << rijnummer(r) +
                       (m.niveau == 1 ? QStringLiteral(" Opm.: ") : QStringLiteral(" Fout: ")) +
                       m.tekst;
        if (!lezer.meldingen().isEmpty()) {
            QString data;
            for (int c = 0; c <= laatsteKolom; ++c)
                data += sheet.value(r, c).toString() + u';';
            log << rijnummer(r) + QStringLiteral(" Data: ") + data << QString();
        }
        if (lezer.niveau() >= 3) {
            gestopt = true;
            break;
        }
        if (lezer.niveau() >= 2)
            continue;
        QStringList regel;
        for (const char* veld : kTabelvelden)
            regel << (veld ? tekstVan(lid.value(QString::fromLatin1(veld))) : QString());
        uit.tabel << regel;
        uit.bladrij << r;
        ++ingelezen;
    }
    progress.finish();
    uit.rijenInBlad = gestopt ? -1 : n;
    if (const Status s = schrijfLog(); !s)
        return s.error();
    return uit;
}

} // namespace members
