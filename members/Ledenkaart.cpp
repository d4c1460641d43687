/*
 * Drives the member card on top of the shared MutatieLeden dataset of TdmLeden, switching between
 * active and history mode and handling edit, insert, cancelling a membership and saving on the
 * dataset's current row. Box input reaches the row along three paths: invoer on each keystroke,
 * verlaat when a box is left and the field rules run, and zet, which writes only a real change.
 * The flags m_oud, m_oudadres, m_getypt, m_landVrij, m_opzegdatumVrij, m_afwAdresGewijzigd and
 * m_groepenGewijzigd describe the open edit: they are set when an edit starts and cleared when it
 * ends, and knoppen and opslaan read them. opslaan runs the rules, settles member-number
 * collisions and possible duplicates, and saves with household handling left to the card. It then
 * settles the main resident and the co-residents, recalculates the touched addresses and re-reads
 * the affected members. Most state changes emit veranderd so the view can refresh.
 */
#include "members/Ledenkaart.h"

#include "core/Clock.h"
#include "core/Formats.h"
#include "core/Messages.h"
#include "core/tpclsysteemvar.h"
#include "members/ChangeStatus.h"
#include "members/Groepen.h"
#include "members/Ledenlijst.h"
#include "members/MemberRules.h"
#include "members/MemberSelect.h"
#include "members/TdmLeden.h"
#include "members/Zoekframe.h"

#include <QSqlRecord>

namespace {

// Section name in the system settings under which UseGroepen and the contribution switches are
// read.
const QString kDiversen = QStringLiteral("Diversen");

// Treats an invalid value, a null value and a string of only whitespace as empty, so QString("  ")
// counts as empty while an int 0 does not.
bool leeg(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return true;
    return v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty();
}

// Null becomes an empty QString, so callers can trim and concatenate without checking for null
// first.
QString tekst(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// Accepts both QDate and QDateTime values; an empty value gives an invalid QDate, which callers
// test with isValid.
QDate datum(const QVariant& v)
{
    if (leeg(v))
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

// The focus skips the checks when it goes to the buttons that throw the typing away.
bool overslaan(const QString& naar)
{
    // Compares against the object names of the undo and cancel buttons, so leaving a box for one
    // of them never triggers a refusal.
    return naar == u"PBHerstel" || naar == u"PBCancel";
}

} // namespace

// Keeps references to the data module and the settings, so both must outlive the card; the
// environment carries the rights callback, the main-resident chooser and the bondslidVereniging
// flag.
Ledenkaart::Ledenkaart(TdmLeden& leden, tpclsysteemvar& settings, Omgeving omgeving,
                       QObject* parent)
    : QObject(parent), m_dm(leden), m_settings(settings), m_omgeving(std::move(omgeving))
{
}

Ledenkaart::~Ledenkaart() = default;

// Every card operation works on the current row of this dataset, which the member list also uses.
CachedDataset& Ledenkaart::leden()
{
    return m_dm.MutatieLeden();
}

const CachedDataset& Ledenkaart::leden() const
{
    return m_dm.MutatieLeden();
}

bool Ledenkaart::recht(const char* command) const
{
    // Without a rights callback every command is allowed; with one, the callback decides by the
    // command name.
    return !m_omgeving.recht || m_omgeving.recht(QString::fromLatin1(command));
}

// ---------------------------------------------------------------------------------------------
// Opening, modes, closing

Status Ledenkaart::openen()
{
    // PostcodeControle is read once per openen, so a change to that setting takes effect only when
    // the card is opened again.
    m_afwAdresGewijzigd = false;
    m_groepenGewijzigd = false;
    m_postcodeControle =
        m_settings.readsysbool(QStringLiteral("Basis"), QStringLiteral("PostcodeControle"));
    if (const Status s = m_dm.openCodetabellen(); !s)
        return s;
    // The card always opens in active mode, after the code tables have been opened.
    return initmode(false);
}

Status Ledenkaart::initmode(bool historie)
{
    CachedDataset& d = leden();
    // A pending edit is thrown away first, so typing never carries over into the other mode's set
    // of members.
    if (d.isEditing())
        d.cancel();
    // The member list already holds the members of this mode: the card shares them and opens
    // on the member the list shows, instead of reading every member again.
    const bool gedeeld = d.isOpen() && members::historieModus() == historie;
    m_historie = historie;
    members::setHistorieModus(historie);
    if (!gedeeld)
        if (const Status s = m_dm.openMutatieLeden(); !s)
            return s;
    // Both are read again when they are used (the deviating address when its page opens, the
    // definitions when the card builds its extra fields); a failure here only delays that.
    if (!m_dm.AfwAdres().isOpen())
        (void)m_dm.AfwAdres().open();
    if (!m_dm.ExtInst().isOpen())
        (void)m_dm.ExtInst().open();
    // The groups setting is written only in active mode, and a failure there is shown without
    // stopping the mode switch; the read below then sees what was just written.
    if (!historie)
        if (const Status s = members::schrijfUseGroepen(m_dm.database(), m_settings); !s)
            messages::show(s.error());
    m_useGroepen = m_settings.readsysbool(kDiversen, QStringLiteral("UseGroepen"));
    // Registers the fields of the member dataset with the member searcher each time the mode
    // changes.
    m_dm.ledenzoeker().addLedenvelden(&d);
    // A reopened dataset, or a shared one without a current row, starts on the first member; a
    // shared dataset with a row keeps its position.
    if (!gedeeld || d.currentIndex() < 0)
        d.first();
    emit veranderd();
    return {};
}

// Closes the member dataset and the deviating addresses, leaving the extension definitions open,
// and puts the global mode back to active for later users.
void Ledenkaart::sluiten()
{
    CachedDataset& d = leden();
    if (d.isEditing())
        d.cancel();
    d.close();
    m_dm.AfwAdres().close();
    members::setHistorieModus(false);
    m_historie = false;
}

bool Ledenkaart::wisselHistorie()
{
    // Yes saves and aborts the switch when that save fails, No throws the typing away, and Cancel
    // keeps the card as it is.
    if (bewerken()) {
        const auto antwoord = messages::askWithCancel(QStringLiteral(
            "De gegevens van het lid zijn gewijzigd. Wilt u de wijzigingen opslaan"));
        if (antwoord == MessageService::Answer::Cancel)
            return false;
        if (antwoord == MessageService::Answer::Yes) {
            if (!opslaan().opgeslagen)
                return false;
        } else {
            annuleren();
        }
    }
    // Toggles the mode; on failure the error is shown and the caller is told the switch did not
    // happen.
    if (const Status s = initmode(!m_historie); !s) {
        messages::show(s.error());
        return false;
    }
    return true;
}

// Same three-way question as wisselHistorie: only a failed save or Cancel keeps the card open.
bool Ledenkaart::magSluiten()
{
    if (!bewerken())
        return true;
    const auto antwoord = messages::askWithCancel(
        QStringLiteral("De gegevens van het lid zijn gewijzigd. Wilt u de wijzigingen opslaan"));
    if (antwoord == MessageService::Answer::Cancel)
        return false;
    if (antwoord == MessageService::Answer::Yes)
        return opslaan().opgeslagen;
    annuleren();
    return true;
}

// ---------------------------------------------------------------------------------------------
// What the card allows

Ledenkaart::Knoppen Ledenkaart::knoppen() const
{
    // Two sets of answers: one while browsing and one while an edit or insert is open; any button
    // not set keeps the default that Knoppen gives it.
    Knoppen k;
    const CachedDataset& d = leden();
    const bool leeg = d.isEmpty() || !d.isOpen();
    if (!d.isEditing()) {
        k.navigator = !leeg;
        k.wijzigen = !leeg && recht("actLidkaartWijzigen");
        // Adding needs only an open dataset, so it also works on an empty one, but never in
        // history mode.
        k.toevoegen = !m_historie && d.isOpen() && recht("actLidkaartToevoegen");
        k.opzeggen =
            !leeg && (m_historie ? recht("actHistorieVerwijderen") : recht("actLidkaartOpzeggen"));
        k.memo = !leeg && recht("actLidkaartMemo");
        k.lijst = !leeg && recht("CreateVensterLijst");
        k.notas = !leeg && recht("CreateVensterNotas");
        k.land = !tekst(d.value(QStringLiteral("LAND"))).trimmed().isEmpty();
        return k;
    }
    // While editing, navigation, the toolbar and searching are off, and the accented-letter
    // palette is offered.
    k.toolbar = false;
    k.zoeken = false;
    k.accent = true;
    k.memo = recht("actLidkaartMemo");
    k.opslaan = true;
    // Undo applies only to an existing row (Edit, not Insert) and only after the user has typed
    // something.
    k.herstel = d.state() == CachedDataset::State::Edit && m_getypt;
    k.medebewZoeken = true;
    k.afwAdres = true;
    k.gegevens = true;
    k.bondslid = !m_historie;
    k.groepen = !m_historie;
    k.betaalkeuze = !m_historie;
    // LAND can be edited only while the postcode is not a valid Dutch one (see postcodeGetypt and
    // verlaat).
    k.land = m_landVrij;
    // The cancellation date is open in history mode, or after opzeggen has started an edit that
    // sets it.
    k.opzegdatum = m_historie || m_opzegdatumVrij;
    // The main-resident box only matters for a member marked as co-resident.
    k.hoofdbewoner = d.value(QStringLiteral("MEDEBEW")).toInt() != 0;
    return k;
}

bool Ledenkaart::verplicht(const QString& field) const
{
    // The five address fields are always required, plus the data module's list; the name
    // comparison is case-insensitive, and RECORD_ID is never reported as required even when
    // listed.
    static const QStringList altijd = {"NAAM", "STRAAT", "HUISNUMMER", "POSTCODE", "PLAATS"};
    const QString f = field.toUpper();
    if (altijd.contains(f) || m_dm.verplichteVelden().contains(f))
        return f != u"RECORD_ID";
    // Initials, birth date and sex become required only for a bond member (BONDSLID non-zero).
    if (f == u"VOORLETTERS" || f == u"GEBOREN" || f == u"GESLACHT")
        return leden().value(QStringLiteral("BONDSLID")).toInt() != 0;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Edit, add, cancel membership, undo, cancel

Status Ledenkaart::wijzigen()
{
    // Calling this while already editing does nothing; an empty dataset is refused with a message.
    CachedDataset& d = leden();
    if (d.isEditing())
        return {};
    if (d.isEmpty())
        return UserError::text(QStringLiteral("Er is geen lid om te wijzigen."));
    // The snapshot is taken before edit so that opslaan can work out the change status and write
    // only changed columns, and gelijktrekken can compare. Both snapshots are dropped again if
    // edit fails.
    m_oud = MemberRecord::fromDataset(d);
    m_oudadres = members::Adresgegevens::van(*m_oud);
    if (const Status s = d.edit(); !s) {
        m_oud.reset();
        m_oudadres.reset();
        return s;
    }
    m_hoofdbewonerGekozen = false;
    m_getypt = false;
    // A postcode that is not a valid Dutch one opens the LAND box; for example, a foreign postcode
    // lets the user fill in the country.
    m_landVrij = !members::isgeldigepostcode(tekst(d.value(QStringLiteral("POSTCODE"))));
    m_opzegdatumVrij = false;
    m_afwAdresGewijzigd = false;
    m_groepenGewijzigd = false;
    emit veranderd();
    return {};
}

Status Ledenkaart::toevoegen()
{
    if (m_historie)
        return UserError::text(
            QStringLiteral("In de historie kunnen geen leden worden toegevoegd."));
    CachedDataset& d = leden();
    if (d.isEditing())
        return {};
    // The record id is fetched before the insert, so a failure here leaves no half-made row
    // behind.
    auto id = m_dm.nieuwrecordid();
    if (!id)
        return id.error();
    if (const Status s = d.insert(); !s)
        return s;
    // Whatever LIDNR holds after the insert is remembered as the number the card handed out;
    // opslaan uses it to decide whether a collision may be renumbered.
    m_uitgegevenLidnr = tekst(d.value(QStringLiteral("LIDNR")));
    zet(QStringLiteral("RECORD_ID"), *id);
    zet(QStringLiteral("GEMERKT"), 0);
    // Flag columns here use -1 for set and 0 for clear; a new row is marked as changed and as
    // active.
    zet(QStringLiteral("GEWIJZIGD"), -1);
    zet(QStringLiteral("HISTORIE"), 0);
    zet(QStringLiteral("HOOFDBEW"), 0);
    zet(QStringLiteral("MEDEBEW"), 0);
    zet(QStringLiteral("BONDSLID"), m_omgeving.bondslidVereniging ? -1 : 0);
    // A new row has no original; opslaan falls back to an empty MemberRecord for the change
    // status.
    m_oud.reset();
    m_oudadres.reset();
    m_hoofdbewonerGekozen = false;
    m_landVrij = false;
    m_opzegdatumVrij = false;
    m_afwAdresGewijzigd = false;
    m_groepenGewijzigd = false;
    // Runs the payment-method logic for the default value so the mandate fields are filled for
    // method I. It sets m_getypt, which the next line clears again.
    betaalwijzeGekozen(tekst(d.value(QStringLiteral("BETAALWIJZE"))));
    m_getypt = false;
    emit veranderd();
    return {};
}

// In history mode the record is removed after a confirmation. In active mode an edit starts with
// today's date as the cancellation date, and nothing is stored until opslaan.
Status Ledenkaart::opzeggen()
{
    CachedDataset& d = leden();
    if (d.isEditing() || d.isEmpty())
        return {};
    if (m_historie) {
        if (!MessageService::instance().askYesNo(
                QStringLiteral("Weet u zeker dat u dit historie record wil verwijderen?")))
            return {};
        const Status s = d.remove();
        emit veranderd();
        return s;
    }
    if (const Status s = wijzigen(); !s)
        return s;
    m_opzegdatumVrij = true;
    zet(QStringLiteral("OPZEGDATUM"), Clock::today());
    emit veranderd();
    return {};
}

// Cancelling and editing again brings the boxes back to the row as stored. m_oud from wijzigen is
// kept, and so is the cancellation-date flag, so the date box stays open.
void Ledenkaart::herstel()
{
    CachedDataset& d = leden();
    if (d.state() != CachedDataset::State::Edit)
        return;
    const bool opzegVrij = m_opzegdatumVrij;
    d.cancel();
    if (const Status s = d.edit(); !s) {
        messages::show(s.error());
        emit veranderd();
        return;
    }
    m_hoofdbewonerGekozen = false;
    m_getypt = false;
    m_opzegdatumVrij = opzegVrij;
    m_landVrij = !members::isgeldigepostcode(tekst(d.value(QStringLiteral("POSTCODE"))));
    emit veranderd();
}

// Ends any edit or insert and clears every per-edit flag and snapshot.
void Ledenkaart::annuleren()
{
    leden().cancel();
    m_oud.reset();
    m_oudadres.reset();
    m_getypt = false;
    m_opzegdatumVrij = false;
    m_afwAdresGewijzigd = false;
    m_groepenGewijzigd = false;
    m_hoofdbewonerGekozen = false;
    emit veranderd();
}

// ---------------------------------------------------------------------------------------------
// Boxes

QVariant Ledenkaart::naarWaarde(const QString& field, const QVariant& value, bool* ok) const
{
    *ok = true;
    // Converts typed text to the column's type. Non-text values, null values and unknown fields
    // pass through unchanged. For an Integer field, " 42 " gives 42, blank text gives null, and
    // "4x" sets ok to false and returns the text unchanged.
    const FieldDef* f = leden().field(field);
    if (!f || value.isNull() || !value.isValid())
        return value;
    const bool isTekst = value.typeId() == QMetaType::QString;
    const QString t = isTekst ? value.toString().trimmed() : QString();
    switch (f->type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::BigInt:
        if (!isTekst)
            return value;
        if (t.isEmpty())
            return QVariant();
        {
            // All three integer types are parsed as int.
            const int n = t.toInt(ok);
            return *ok ? QVariant(n) : value;
        }
    case FieldType::Money:
        if (!isTekst)
            return value;
        if (t.isEmpty())
            return QVariant();
        if (const auto m = Money::parse(t))
            return QVariant::fromValue(*m);
        *ok = false;
        return value;
    case FieldType::Date:
        // A non-text invalid QDate becomes null, so a cleared date box stores nothing rather than
        // an invalid date.
        if (!isTekst)
            return value.typeId() == QMetaType::QDate && !value.toDate().isValid() ? QVariant()
                                                                                   : value;
        if (t.isEmpty())
            return QVariant();
        if (const auto d = formats::parseDate(t))
            return *d;
        *ok = false;
        return value;
    default:
        return value;
    }
}

// Does nothing outside an edit or for a column the dataset does not have; the member rules that
// verlaat applies are not run here.
void Ledenkaart::zet(const QString& field, const QVariant& value)
{
    CachedDataset& d = leden();
    if (!d.isEditing() || d.fieldIndex(field) < 0)
        return;
    // Leaving a box without changing it is no change of the member.
    const QVariant nu = d.value(field);
    // Two empty values count as equal whatever their type, so null against "  " is no change. Only
    // two non-empty values are compared with ==.
    if ((leeg(nu) && leeg(value)) || (!leeg(nu) && !leeg(value) && nu == value))
        return;
    // A refusal by the dataset is shown; the caller continues as if the value had been written.
    if (const Status s = d.setValue(field, value); !s)
        messages::show(s.error());
}

// Text that cannot be converted is not written but still counts as typing. veranderd fires only on
// the first keystroke of an edit, not on every key.
void Ledenkaart::invoer(const QString& field, const QVariant& value)
{
    if (!bewerken())
        return;
    bool ok = false;
    const QVariant v = naarWaarde(field, value, &ok);
    if (ok)
        zet(field, v);
    const bool eerder = m_getypt;
    m_getypt = true;
    if (!eerder)
        emit veranderd();
}

// Returning false keeps the focus in the box. The steps run in this order: rules on the raw text,
// type conversion, field rules, the generic empty check, capitalisation, and finally the write.
bool Ledenkaart::verlaat(const QString& field, const QVariant& value, const QString& naar)
{
    CachedDataset& d = leden();
    if (!d.isEditing() || overslaan(naar))
        return true;
    const QString f = field.toUpper();
    // Shows the error only when it carries a message id, so the empty UserError used after the
    // postcode question stays silent; the lambda always returns false.
    const auto weiger = [](const Status& s) {
        if (!s.ok() && !s.error().messageId.isEmpty())
            messages::show(s.error());
        return false;
    };

    // Rules that look at the text as typed.
    if (f == u"HUISNUMMER" && value.typeId() == QMetaType::QString)
        if (const Status s = members::huisnummerregel(value.toString().trimmed()); !s)
            return weiger(s);
    if (f == u"CONTRIBUTIE")
        if (const Status s = m_dm.contributievalidate(d, value); !s)
            return weiger(s);

    // A conversion failure is reported as DatumFout for date columns and as GetalFout for all
    // others, with the typed text attached.
    bool ok = false;
    QVariant v = naarWaarde(f, value, &ok);
    if (!ok) {
        const FieldDef* def = d.field(f);
        const bool isDatum = def && def->type == FieldType::Date;
        return weiger(UserError(isDatum ? QStringLiteral("DatumFout") : QStringLiteral("GetalFout"),
                                value.toString()));
    }

    if (f == u"LIDNR") {
        if (const Status s = m_dm.lidnrvalidate(d, v); !s)
            return weiger(s);
    } else if (f == u"BGNUMMER") {
        // Upper-cases and strips spaces, for example "ab 12 cd" becomes "AB12CD". The value is
        // written before validation, so the normalised form stays in the row even when validation
        // refuses it.
        if (!leeg(v)) {
            QString t = v.toString().toUpper();
            t.remove(u' ');
            v = t;
        }
        zet(f, v);
        if (const Status s = m_dm.bgnummervalidate(d, v); !s)
            return weiger(s);
    } else if (f == u"EMAIL") {
        if (const Status s = m_dm.emailvalidate(d, v); !s)
            return weiger(s);
    } else if (f == u"GESLACHT") {
        const QString g = tekst(v);
        // Accepts empty, a single space, or M or V in either case; anything else is refused with a
        // message that depends on bond membership.
        if (!g.isEmpty() && g != u" " && g.toUpper() != u"M" && g.toUpper() != u"V") {
            const bool bond = d.value(QStringLiteral("BONDSLID")).toInt() != 0;
            messages::error(bond ? QStringLiteral("Alleen (M)an of (V)rouw (bij bondsleden).")
                                 : QStringLiteral("Alleen (M)an, (V)rouw of spatie."));
            return false;
        }
        // The accepted letter is stored in upper case; empty stays empty.
        v = g.isEmpty() ? g : g.toUpper();
    } else if (f == u"GEBOREN") {
        const QDate g = datum(v);
        // An invalid or empty date passes; only a valid date after today is refused.
        if (g.isValid() && g > Clock::today()) {
            messages::error(QStringLiteral("Geboortedatum kan niet in de toekomst liggen."));
            return false;
        }
    } else if (f == u"OPZEGDATUM") {
        // In history mode, clearing a date that was set, either in the row or in the original,
        // asks whether to reactivate the member. Yes clears HISTORIE and resets BONDSLID to the
        // association default.
        const bool wasGezet = !leeg(d.value(QStringLiteral("OPZEGDATUM")));
        if (m_historie && leeg(v) && (wasGezet || (m_oud && !m_oud->isNull(f)))) {
            if (messages::ask(QStringLiteral("Dit lid wordt weer actief gemaakt, akkoord"))) {
                zet(QStringLiteral("HISTORIE"), 0);
                zet(QStringLiteral("BONDSLID"), m_omgeving.bondslidVereniging ? -1 : 0);
            } else if (m_oud) {
                // Without the consent the member stays in the history with its date.
                v = m_oud->value(f);
            }
        }
    } else if (f == u"POSTCODE") {
        // The value stored is normaliseerpostcode of the typed text when the check is on, and the
        // storage form otherwise; blank input is left as it came.
        const QString typed = tekst(v);
        const QString normaal = members::postcodeVoorOpslag(typed);
        const bool geldig = members::isgeldigepostcode(normaal);
        if (!typed.trimmed().isEmpty())
            v = m_postcodeControle ? members::normaliseerpostcode(typed) : normaal;
        // With the check on, an invalid postcode asks: continue keeps the typed text in upper case
        // and opens LAND, while refusing clears the box and keeps the focus there.
        if (m_postcodeControle && !geldig) {
            if (messages::ask(
                    QStringLiteral("Ongeldige Nederlandse postcode ingegeven. Doorgaan"))) {
                m_landVrij = true;
                v = typed.toUpper();
            } else {
                zet(f, QString());
                emit veranderd();
                return weiger(UserError());
            }
        } else {
            m_landVrij = !geldig;
        }
    }

    // The generic rule: a required field may not be left empty.
    if (leeg(v))
        if (const Status s = m_dm.algemeenvalidate(d, f, v); !s)
            return weiger(s);
    // Name, street and extra name get their first letter capitalised just before they are written.
    if (f == u"NAAM" || f == u"STRAAT" || f == u"EXTRANAAM")
        v = members::eerstehoofdletter(tekst(v));
    zet(f, v);
    emit veranderd();
    return true;
}

// Called while typing; returns the text the box should show. With the check on, "1234ab" becomes
// "1234 AB", PLAATS is looked up for it and LAND is cleared.
QString Ledenkaart::postcodeGetypt(const QString& text)
{
    if (!bewerken())
        return text;
    QString t = text.toUpper();
    const bool geldig = !t.trimmed().isEmpty() && members::isgeldigepostcode(t);
    if (m_postcodeControle && geldig) {
        // A space goes in only for a six-character code without one, after the fourth character.
        if (t.size() == 6 && !t.contains(u' '))
            t = t.left(4) + u' ' + t.mid(4, 2);
        zet(QStringLiteral("PLAATS"), m_dm.plaatsbijpostcode(t));
        zet(QStringLiteral("LAND"), QString());
    }
    zet(QStringLiteral("POSTCODE"), t);
    m_landVrij = !members::isgeldigepostcode(t);
    m_getypt = true;
    emit veranderd();
    return t;
}

void Ledenkaart::betaalwijzeGekozen(const QString& waarde)
{
    CachedDataset& d = leden();
    if (!d.isEditing())
        return;
    zet(QStringLiteral("BETAALWIJZE"), waarde);
    if (waarde == u"I") {
        zet(QStringLiteral("MANDATE_ID"),
            members::maakmachtigingskenmerk(tekst(d.value(QStringLiteral("LIDNR"))),
                                            tekst(d.value(QStringLiteral("RECORD_ID"))),
                                            Clock::today()));
        zet(QStringLiteral("DATE_SGN"), Clock::today());
        zet(QStringLiteral("SEQUENCE_TP"), QStringLiteral("F"));
        zet(QStringLiteral("LANDCODE_ID"), QStringLiteral("NL"));
    } else if (waarde == u"K") {
        for (const char* veld :
             {"MANDATE_ID", "DATE_SGN", "SEQUENCE_TP", "LANDCODE_ID", "BICCODES_CODE"})
            zet(QString::fromLatin1(veld), QVariant());
    }
    m_getypt = true;
    emit veranderd();
}

// Writes -1 or 0; the choice is also passed to the save as mainResidentChosen.
void Ledenkaart::hoofdbewonerGekozen(bool aan)
{
    if (!bewerken())
        return;
    zet(QStringLiteral("HOOFDBEW"), aan ? -1 : 0);
    m_hoofdbewonerGekozen = aan;
    m_getypt = true;
    emit veranderd();
}

// Acts only when postcode and house number are filled and street and phone are still empty, so it
// never overwrites an address the user typed.
Status Ledenkaart::haalmedebewonergegevens()
{
    CachedDataset& d = leden();
    if (!d.isEditing())
        return {};
    if (leeg(d.value(QStringLiteral("POSTCODE"))) || leeg(d.value(QStringLiteral("HUISNUMMER"))) ||
        !leeg(d.value(QStringLiteral("STRAAT"))) || !leeg(d.value(QStringLiteral("TELEFOON"))))
        return {};
    // NUMMER is built from house number and addition before the lookup, because the resident
    // address is derived from the row.
    zet(QStringLiteral("NUMMER"),
        members::huisnummertekst(d.value(QStringLiteral("HUISNUMMER")),
                                 tekst(d.value(QStringLiteral("TOEVOEGING")))));
    members::Bewonersadres adres = members::bewonersadresVan(MemberRecord::fromDataset(d));
    // The search stays within the same set, active or history, and the member's own record id is
    // excluded.
    adres.historie = m_historie ? -1 : 0;
    auto rows =
        members::medebewoners(m_dm.database(), adres, d.value(QStringLiteral("RECORD_ID")).toInt());
    if (!rows)
        return rows.error();
    // Finding no co-resident is reported as NotFound; otherwise the first match supplies street,
    // phone and account number, and the member becomes a co-resident rather than the main
    // resident.
    if (rows->isEmpty())
        return UserError(QStringLiteral("NotFound"));
    const QSqlRecord& r = rows->first();
    zet(QStringLiteral("STRAAT"), r.value(QStringLiteral("STRAAT")).toString());
    zet(QStringLiteral("TELEFOON"), r.value(QStringLiteral("TELEFOON")).toString());
    zet(QStringLiteral("BGNUMMER"), r.value(QStringLiteral("BGNUMMER")).toString());
    zet(QStringLiteral("MEDEBEW"), -1);
    zet(QStringLiteral("HOOFDBEW"), 0);
    m_getypt = true;
    emit veranderd();
    return {};
}

// The toggle works on the current row whether or not an edit is open; the view is told in both
// cases.
Status Ledenkaart::gemerktWisselen()
{
    const Status s = members::wisselGemerkt(leden());
    emit veranderd();
    return s;
}

void Ledenkaart::memoBewaren(const QString& text)
{
    if (!bewerken())
        return;
    QString t = text;
    // The right single quotation mark becomes an ASCII apostrophe; the memo counts as typing only
    // when the text really changed.
    t.replace(QChar(0x2019), u'\'');
    if (t != tekst(leden().value(QStringLiteral("MEMO")))) {
        zet(QStringLiteral("MEMO"), t);
        m_getypt = true;
    }
    emit veranderd();
}

// ---------------------------------------------------------------------------------------------
// Deviating address, groups, mandate

Status Ledenkaart::afwijkendAdresOpenen()
{
    // Deviating addresses are keyed by the member's account number, so a member without one cannot
    // have a deviating address.
    const QString iban = tekst(leden().value(QStringLiteral("BGNUMMER"))).trimmed();
    if (iban.isEmpty())
        return UserError(QStringLiteral("LeegBgNr"));
    CachedDataset& afw = m_dm.AfwAdres();
    if (const Status s = afw.refresh(); !s)
        return s;
    // After refreshing, an existing address for the account is edited; otherwise a new row is
    // inserted with the account number filled in.
    if (afw.locate(QStringLiteral("BGNUMMER"), iban))
        return afw.edit();
    if (const Status s = afw.insert(); !s)
        return s;
    return afw.setValue(QStringLiteral("BGNUMMER"), iban);
}

Status Ledenkaart::afwijkendAdresOk()
{
    CachedDataset& afw = m_dm.AfwAdres();
    const bool straat = leeg(afw.value(QStringLiteral("STRAAT")));
    const bool nummer = leeg(afw.value(QStringLiteral("HUISNUMMER")));
    const bool postcode = leeg(afw.value(QStringLiteral("POSTCODE")));
    const bool plaats = leeg(afw.value(QStringLiteral("PLAATS")));
    // The table needs a house number for a stored address, so a half address without one is
    // refused here rather than by the database.
    if (!(straat && nummer && postcode && plaats) && (straat || nummer || postcode || plaats))
        return UserError(QStringLiteral("AfwAdresFT"));
    if (straat && nummer && postcode && plaats) {
        // Nothing filled in: nothing to store.
        afw.cancel();
        return {};
    }
    // NAAM and NUMMER are written around the field rules; NUMMER is built from house number and
    // addition, as for the member.
    if (leeg(afw.value(QStringLiteral("NAAM"))))
        if (const Status s = m_dm.zetZonderRegels(afw, QStringLiteral("NAAM"), QStringLiteral(""));
            !s)
            return s;
    if (const Status s = m_dm.zetZonderRegels(
            afw, QStringLiteral("NUMMER"),
            members::huisnummertekst(afw.value(QStringLiteral("HUISNUMMER")),
                                     tekst(afw.value(QStringLiteral("TOEVOEGING")))));
        !s)
        return s;
    if (const Status s = afw.post(); !s)
        return s;
    // Marks the member as changed, so opslaan saves even when the member row itself is unchanged.
    afwijkendAdresBewaard();
    return {};
}

void Ledenkaart::afwijkendAdresBewaard()
{
    m_afwAdresGewijzigd = true;
    emit veranderd();
}

QString Ledenkaart::afwijkendAdresTekst()
{
    // Gives "(afwijkend NAW: name, street number)", or empty when the account number has no
    // deviating address.
    const auto a = m_dm.afwijkendadres(tekst(leden().value(QStringLiteral("BGNUMMER"))));
    if (!a)
        return {};
    return QStringLiteral("(afwijkend NAW: ") + a->naam + QStringLiteral(", ") + a->straat + u' ' +
           a->nummer + u')';
}

QStringList Ledenkaart::groepscodes()
{
    QStringList out;
    const QVariant id = leden().value(QStringLiteral("RECORD_ID"));
    // A row without a record id, such as an insert before its id is set, has no groups; a failed
    // query also gives an empty list.
    if (leeg(id))
        return out;
    auto groepen = members::groepenPerLid(m_dm.database(), id.toInt());
    if (groepen)
        for (const members::Lidgroep& g : *groepen)
            out << g.code;
    return out;
}

void Ledenkaart::mandaatVoorbereiden()
{
    CachedDataset& d = leden();
    // Starts an edit when none is open and gives up if that fails.
    if (!d.isEditing() && !wijzigen().ok())
        return;
    // Only empty mandate fields are filled; the signing date is set together with sequence type F,
    // and only when no sequence type exists yet.
    if (leeg(d.value(QStringLiteral("MANDATE_ID"))))
        zet(QStringLiteral("MANDATE_ID"),
            members::maakmachtigingskenmerk(tekst(d.value(QStringLiteral("LIDNR"))),
                                            tekst(d.value(QStringLiteral("RECORD_ID"))),
                                            Clock::today()));
    if (leeg(d.value(QStringLiteral("SEQUENCE_TP")))) {
        zet(QStringLiteral("DATE_SGN"), Clock::today());
        zet(QStringLiteral("SEQUENCE_TP"), QStringLiteral("F"));
    }
    if (leeg(d.value(QStringLiteral("LANDCODE_ID"))))
        zet(QStringLiteral("LANDCODE_ID"), QStringLiteral("NL"));
    emit veranderd();
}

Status Ledenkaart::mandaatKenmerkVerlaten(const QString& kenmerk)
{
    // The value is written before it is checked, so the box keeps what was typed even when it is
    // refused; blank text is stored as null.
    zet(QStringLiteral("MANDATE_ID"), kenmerk.trimmed().isEmpty() ? QVariant() : kenmerk);
    if (kenmerk.trimmed().isEmpty())
        return UserError::text(QStringLiteral("Het machtigingskenmerk mag niet leeg zijn."));
    std::optional<qint32> id;
    const QVariant rid = leden().value(QStringLiteral("RECORD_ID"));
    // The own record is excluded from the uniqueness check only when it has a non-zero id; a new
    // member is checked against all.
    if (!leeg(rid) && rid.toInt() != 0)
        id = rid.toInt();
    if (!m_dm.machtigingskenmerkuniek(kenmerk, id))
        return UserError::text(QStringLiteral("Het machtigingskenmerk moet uniek zijn."));
    return {};
}

Status Ledenkaart::mandaatDatumVerlaten(const QDate& datum)
{
    // Same pattern as the reference: write first, then refuse an empty date.
    zet(QStringLiteral("DATE_SGN"), datum.isValid() ? QVariant(datum) : QVariant());
    if (!datum.isValid())
        return UserError::text(QStringLiteral("De ondertekeningsdatum mag niet leeg zijn."));
    return {};
}

// ---------------------------------------------------------------------------------------------
// Saving

bool Ledenkaart::lidnrBezet(const QString& lidnr)
{
    // The number is normalised before the duplicate check, so different spellings of the same
    // number collide.
    return m_dm.dubbellidnummer(m_dm.normaliseerlidnummer(lidnr));
}

// Reports whether the save went through, or else which field should get the focus. Outside an edit
// this counts as saved; an existing member with no change anywhere is simply cancelled.
Ledenkaart::Opslagresultaat Ledenkaart::opslaan()
{
    Opslagresultaat r;
    CachedDataset& d = leden();
    if (!d.isEditing()) {
        r.opgeslagen = true;
        return r;
    }
    const bool nieuw = toevoegend();
    if (!nieuw && !d.isModified() && !m_afwAdresGewijzigd && !m_groepenGewijzigd) {
        annuleren();
        r.opgeslagen = true;
        return r;
    }

    MemberRecord na = MemberRecord::fromDataset(d);
    QString veld;
    // Completeness is checked before the record rules; each names the field that failed.
    if (const Status s = m_dm.volledigheidsregel(na, &veld); !s) {
        messages::show(s.error());
        r.focus = veld;
        return r;
    }
    if (const Status s = m_dm.recordregels(na, &veld); !s) {
        messages::show(s.error());
        r.focus = veld;
        return r;
    }
    const QString lidnummerBezet = QStringLiteral("Lidnummer komt al voor.");
    // A number the card handed out itself is replaced when another workstation took it
    // meanwhile; a number the user typed is his to change.
    const bool eigenNummer = nieuw && m_dm.lidnummermodus() == members::Lidnummers::Numeriek &&
                             !m_uitgegevenLidnr.trimmed().isEmpty() &&
                             na.text(QStringLiteral("LIDNR")) == m_uitgegevenLidnr;
    if (nieuw) {
        if (!na.text(QStringLiteral("LIDNR")).trimmed().isEmpty() &&
            lidnrBezet(na.text(QStringLiteral("LIDNR")))) {
            if (!eigenNummer) {
                messages::error(lidnummerBezet);
                r.focus = QStringLiteral("LIDNR");
                return r;
            }
            m_uitgegevenLidnr = m_dm.normaliseerlidnummer(m_dm.volgendlidnummer());
            zet(QStringLiteral("LIDNR"), m_uitgegevenLidnr);
            na.setValue(QStringLiteral("LIDNR"), m_uitgegevenLidnr);
        }
        // The question is asked only when the duplicate check succeeded and found a match; a
        // failing check does not stop the save.
        auto dubbel = m_dm.mogelijkdubbel(na);
        if (dubbel && *dubbel) {
            const QString naam = members::maaknaam(
                1, na.text(QStringLiteral("NAAM")), na.text(QStringLiteral("VOORLETTERS")),
                na.text(QStringLiteral("TITEL")), na.text(QStringLiteral("TUSSENVOEGSEL")));
            if (!messages::ask(naam + u'\n' + QStringLiteral("bestaat al. Toch opslaan"))) {
                r.focus = QStringLiteral("NAAM");
                return r;
            }
        }
    }

    // The change status compares the original (empty for a new member) with the record about to be
    // saved.
    zet(QStringLiteral("GEWIJZIGD"),
        members::wijzigstatus(m_oud.value_or(MemberRecord()), na, nieuw, true));
    // The old resident address is taken from the snapshot before the save changes the row.
    const members::Bewonersadres oudAdres =
        m_oud ? members::bewonersadresVan(*m_oud) : members::Bewonersadres();

    MemberSaveOptions opties;
    opties.mainResidentChosen = m_hoofdbewonerGekozen;
    // The same rule lets the save renumber a collision that arises only when the row is written.
    opties.renumberOnCollision = eigenNummer;
    // Only what the user changed since the card read the member is written.
    opties.original = m_oud;
    // The card settles the household itself first: the main resident the user chooses and
    // the co-residents that move along; then it recalculates the addresses the save touched.
    opties.households = HouseholdUpdate::LeaveToCaller;
    auto saved = m_dm.saveMember(d, opties);
    if (!saved) {
        const UserError& e = saved.error();
        // Collisions on the unique member number and mandate reference become messages with a
        // focus field, and a conflict on an existing member is merged. The edit stays open after
        // any failure.
        if (e.is(ErrorKind::Duplicate) && e.constraint == u"UX_LEDEN_LIDNR") {
            messages::error(lidnummerBezet);
            r.focus = QStringLiteral("LIDNR");
        } else if (e.is(ErrorKind::Duplicate) && e.constraint == u"UX_LEDEN_MANDATE_ID") {
            messages::error(QStringLiteral("Het machtigingskenmerk moet uniek zijn."));
            r.focus = QStringLiteral("BGNUMMER");
        } else if (e.is(ErrorKind::Conflict) && !nieuw) {
            gelijktrekken(e);
        } else {
            messages::show(e);
        }
        return r;
    }

    // Read back after the save, so that the id of a new member is known.
    const MemberRecord opgeslagen = MemberRecord::fromDataset(d);
    const qint32 id = opgeslagen.integer(QStringLiteral("RECORD_ID"));
    const members::Bewonersadres nieuwAdres = members::bewonersadresVan(opgeslagen);
    // A new member may get a main resident chosen; an existing member with a known old street may
    // take the co-residents along.
    if (nieuw)
        nieuwAdresKiezen(nieuwAdres);
    else if (m_oudadres && !m_oudadres->straat.isEmpty())
        adreswijzigingmedebewoners(*m_oudadres, oudAdres, opgeslagen);

    // Each touched address, plus the new one if not already among them, is recalculated; a failure
    // is shown but does not undo the save.
    QList<members::Bewonersadres> adressen = saved->touchedAddresses;
    if (!adressen.contains(nieuwAdres))
        adressen << nieuwAdres;
    for (const members::Bewonersadres& a : adressen)
        if (const Status s = members::herberekenbewoners(m_dm.database(), a); !s)
            messages::show(s.error());
    opgeslagenAfronden(id, adressen);
    r.opgeslagen = true;
    return r;
}

// Three-way merge per column: was is the original, getypt is what the card holds, daar is what is
// stored now. Example: the user changed EMAIL and the other workstation changed TELEFOON; TELEFOON
// is taken silently and EMAIL stays.
void Ledenkaart::gelijktrekken(const UserError& fout)
{
    CachedDataset& d = leden();
    const QVariant id = d.value(QStringLiteral("RECORD_ID"));
    auto nu = m_dm.storedMember(id.toInt());
    // Without a stored member or an original there is nothing to merge, so only the error is
    // shown.
    if (!nu || !nu->has_value() || !m_oud) {
        messages::show(fout);
        return;
    }
    const MemberRecord& opgeslagen = **nu;
    // Columns the user left alone show what the other workstation stored; what the user typed
    // stays in the card, so that nothing is lost on either side.
    QStringList regels;
    for (const QString& kolom : opgeslagen.columns()) {
        const FieldDef* veld = d.field(kolom);
        // Columns the dataset lacks and calculated columns are skipped.
        if (!veld || veld->calculated)
            continue;
        const QVariant was = m_oud->value(kolom);
        const QVariant getypt = d.value(kolom);
        const QVariant daar = CachedDataset::fromDatabase(*veld, opgeslagen.value(kolom));
        const bool zelfGewijzigd = !members::sameStoredValue(kolom, getypt, was);
        const bool daarGewijzigd = !members::sameStoredValue(kolom, daar, was);
        if (!daarGewijzigd)
            continue;
        if (!zelfGewijzigd) {
            zet(kolom, daar);
        } else if (!members::sameStoredValue(kolom, daar, getypt) && kolom != u"GEWIJZIGD") {
            regels << veld->label + QStringLiteral(": ") + CachedDataset::displayText(*veld, daar);
        }
        // The original moves to the stored value, so the next save conflicts only on newer
        // changes.
        m_oud->setValue(kolom, daar);
    }
    m_oudadres = members::Adresgegevens::van(*m_oud);
    QString tekst = fout.messageId;
    if (!regels.isEmpty())
        tekst += QStringLiteral("\n\nOp de andere werkplek opgeslagen:\n") + regels.join(u'\n') +
                 QStringLiteral("\n\nUw eigen wijzigingen staan nog op de kaart; sla opnieuw op "
                                "om ze te bewaren.");
    messages::show(UserError::text(tekst));
    emit veranderd();
}

// Asks only when at least two members live at the address and a chooser is available. Each
// candidate reads as "lidnr, initials tussenvoegsel name" plus the birth date when known.
void Ledenkaart::nieuwAdresKiezen(const members::Bewonersadres& adres)
{
    auto rows = members::ledenOpAdres(m_dm.database(), adres);
    if (!rows || rows->size() < 2 || !m_omgeving.kieshoofdbewoner)
        return;
    const CachedDataset& d = leden();
    Hoofdbewonerkeuze keuze;
    const QString toevoeging = tekst(d.value(QStringLiteral("TOEVOEGING"))).trimmed();
    keuze.straatregel = tekst(d.value(QStringLiteral("STRAAT"))) + u' ' +
                        tekst(d.value(QStringLiteral("HUISNUMMER"))) +
                        (toevoeging.isEmpty() ? QString() : u' ' + toevoeging);
    keuze.plaatsregel = tekst(d.value(QStringLiteral("POSTCODE"))) + QStringLiteral("  ") +
                        tekst(d.value(QStringLiteral("PLAATS")));
    for (const QSqlRecord& l : *rows) {
        Kandidaat k;
        k.recordId = l.value(QStringLiteral("RECORD_ID")).toInt();
        const QString tussen = l.value(QStringLiteral("TUSSENVOEGSEL")).toString().trimmed();
        k.tekst = l.value(QStringLiteral("LIDNR")).toString().trimmed() + QStringLiteral(", ") +
                  l.value(QStringLiteral("VOORLETTERS")).toString().trimmed() + u' ' +
                  (tussen.isEmpty() ? QString() : tussen + u' ') +
                  l.value(QStringLiteral("NAAM")).toString().trimmed();
        const QDate geboren = datum(l.value(QStringLiteral("GEBOREN")));
        if (geboren.isValid())
            k.tekst += u' ' + formats::date(geboren);
        const int hoofd = l.value(QStringLiteral("HOOFDBEW")).toInt();
        // HOOFDBEW -1 or -2 counts as the current main resident.
        k.huidig = hoofd == -1 || hoofd == -2;
        if (k.huidig)
            k.tekst += QStringLiteral("  (huidige hoofdbewoner)");
        keuze.kandidaten << k;
    }
    const std::optional<qint32> gekozen = m_omgeving.kieshoofdbewoner(keuze);
    if (!gekozen)
        return;
    // The chosen member gets -3 written straight into LEDEN; opslaan then recalculates the
    // address.
    auto r = m_dm.database().execute(
        {"update LEDEN set HOOFDBEW = ? where RECORD_ID = ?", {-3, *gekozen}});
    if (!r)
        messages::show(r.error());
}

void Ledenkaart::adreswijzigingmedebewoners(const members::Adresgegevens& oud,
                                            const members::Bewonersadres& oudAdres,
                                            const MemberRecord& nieuw)
{
    // Acts only for a member that was a co-resident before the edit and whose address actually
    // changed.
    if (!m_oud || m_oud->integer(QStringLiteral("MEDEBEW")) == 0)
        return;
    const members::Adresgegevens nieuwA = members::Adresgegevens::van(nieuw);
    if (oud.zelfdeAdres(nieuwA))
        return;
    const qint32 id = nieuw.integer(QStringLiteral("RECORD_ID"));
    auto anderen = members::medebewoners(m_dm.database(), oudAdres, id);
    if (!anderen || anderen->isEmpty())
        return;
    // When the address key stayed the same, the co-residents are moved without asking and the user
    // is informed; otherwise the user is asked first.
    if (oud.zelfdeSleutel(nieuwA)) {
        if (auto n = members::verhuismedebewoners(m_dm.database(), oudAdres, nieuwA, id); !n) {
            messages::show(n.error());
            return;
        }
        messages::information(QStringLiteral("Adreswijziging"),
                              QStringLiteral("De adresgegevens zijn ook bij de medebewoners "
                                             "aangepast"));
        return;
    }
    if (!messages::ask(QStringLiteral("De postcode-huisnr-combinatie of het telefoonnr is "
                                      "gewijzigd. Moet dat ook bij de medebewoners gebeuren")))
        return; // The member moves alone; the old address is recalculated after the save.
    if (auto n = members::verhuismedebewoners(m_dm.database(), oudAdres, nieuwA, id); !n)
        messages::show(n.error());
}

// Clears the per-edit state, then re-reads only the saved member and everyone at each affected
// address; if any address query fails, the whole dataset is refreshed instead.
void Ledenkaart::opgeslagenAfronden(qint32 recordId, const QList<members::Bewonersadres>& adressen)
{
    m_oud.reset();
    m_oudadres.reset();
    m_getypt = false;
    m_opzegdatumVrij = false;
    m_afwAdresGewijzigd = false;
    m_groepenGewijzigd = false;
    // Only the members the save can have changed: the saved one, and the household statuses
    // and moved co-residents at its old and new address.
    QList<qint32> ids{recordId};
    bool alles = false;
    for (const members::Bewonersadres& a : adressen) {
        auto bewoners = members::ledenOpAdres(m_dm.database(), a);
        if (!bewoners) {
            alles = true;
            break;
        }
        for (const QSqlRecord& b : *bewoners)
            ids << b.value(0).toInt();
    }
    const Status s =
        alles ? m_dm.refreshdatasetmutatieleden() : m_dm.herleesleden(m_dm.MutatieLeden(), ids);
    if (!s)
        messages::show(s.error());
    // After the re-read the card returns to the saved member.
    leden().locate(QStringLiteral("RECORD_ID"), recordId);
    emit veranderd();
}

// ---------------------------------------------------------------------------------------------
// What the card shows

QString Ledenkaart::naam(int style) const
{
    const CachedDataset& d = leden();
    return members::maaknaam(style, tekst(d.value(QStringLiteral("NAAM"))),
                             tekst(d.value(QStringLiteral("VOORLETTERS"))),
                             tekst(d.value(QStringLiteral("TITEL"))),
                             tekst(d.value(QStringLiteral("TUSSENVOEGSEL"))));
}

// Title with the mode and the sort caption; the name is added after 37 spaces when a row is
// current or being edited.
QString Ledenkaart::caption(const QString& sortcaption) const
{
    QString c = (m_historie ? QStringLiteral("Ledenscherm (Historie) - Vrije volgorde: ")
                            : QStringLiteral("Ledenscherm (Actief) - Vrije volgorde: ")) +
                sortcaption;
    const CachedDataset& d = leden();
    // A new member without a name yet shows no name at all, not a lone comma.
    const QString n = naam(1);
    if (d.isOpen() && (d.currentIndex() >= 0 || d.isEditing()) && n != u",")
        c += QString(37, u' ') + n + QStringLiteral("  ");
    return c;
}

QString Ledenkaart::recnotekst() const
{
    const CachedDataset& d = leden();
    QString t = members::positietekst(d);
    // A current row with a non-zero change status gets " *" after its position.
    if (d.currentIndex() >= 0 && d.value(QStringLiteral("GEWIJZIGD")).toInt() != 0)
        t += QStringLiteral(" *");
    return t;
}

bool Ledenkaart::heeftMemo() const
{
    return !tekst(leden().value(QStringLiteral("MEMO"))).trimmed().isEmpty();
}

// Finds the payment period by its letter among periods 1 to 4, then the amount: CONTRIBUTIE when
// it is above zero, else the amount code, else the age table, with groups possibly adjusting it. A
// zero amount, or a member in history, shows nothing.
Ledenkaart::Contributie Ledenkaart::contributie()
{
    Contributie c;
    const CachedDataset& d = leden();
    if (m_historie || d.currentIndex() < 0)
        return c;
    Database& db = m_dm.database();
    const QString letter = tekst(d.value(QStringLiteral("BETAALPER")));
    QString periodenaam;
    int aantal = 0;
    for (int n = 1; n <= 4; ++n)
        if (!letter.isEmpty() && m_dm.periodegegevens(TdmLeden::Periode::Letter, n) == letter) {
            periodenaam = m_dm.periodegegevens(TdmLeden::Periode::Naam, n);
            aantal = m_dm.periodegegevens(TdmLeden::Periode::Aantal, n).toInt();
            break;
        }

    const bool useGroepen = m_useGroepen;
    const qint32 id = d.value(QStringLiteral("RECORD_ID")).toInt();
    // Passes the amount by reference to getgroepsdata; the description it fills is not used.
    const auto groepen = [&](Money& bedrag) {
        QString omschrijving;
        members::getgroepsdata(db, id, bedrag, omschrijving);
    };
    Money bedrag = Money::fromVariant(d.value(QStringLiteral("CONTRIBUTIE"))).value_or(Money());
    // A zero or negative stored contribution is recomputed from the code or the age.
    if (!(bedrag > Money())) {
        bedrag = Money();
        const QString code = tekst(d.value(QStringLiteral("BEDRAGCODE"))).trimmed();
        std::optional<Money> vancode;
        if (!code.isEmpty()) {
            // The amount code is matched case-insensitively; a code that is not found falls
            // through to the age path.
            auto v = db.selectFirst({"select CONTRIB from BEDRAGCODES "
                                     "where upper(BEDRAGCODE) = upper(?)",
                                     {code}});
            if (v && v->has_value())
                vancode = Money::fromVariant((*v)->value(0)).value_or(Money());
        }
        if (vancode) {
            bedrag = *vancode;
            if (useGroepen &&
                m_settings.readsysbool(kDiversen, QStringLiteral("GroepenBContributie")))
                groepen(bedrag);
        } else {
            if (m_settings.readsysbool(kDiversen, QStringLiteral("LeeftijdsContributie"))) {
                QDate geboren = datum(d.value(QStringLiteral("GEBOREN")));
                if (!geboren.isValid())
                    geboren = QDate(1900, 1, 1);
                const QDate vandaag = Clock::today();
                int leeftijd = vandaag.year() - geboren.year();
                // Builds this year's birthday by adding days to the first of the month, so 29
                // February becomes 1 March in other years. Born 29-02-2000, on 28-02-2023 the age
                // is 22.
                if (QDate(vandaag.year(), geboren.month(), 1).addDays(geboren.day() - 1) > vandaag)
                    --leeftijd;
                auto rows = db.select({"select VANAF, CONTRIB from LEEFTIJDGROEP order by VANAF"});
                if (rows && !rows->isEmpty()) {
                    // Rows are ordered by VANAF, so the last row with VANAF at or below the age
                    // wins; with VANAF 0, 18 and 65, age 30 picks 18. Below every bound the first
                    // row is used, and a zero amount keeps the previous one.
                    QSqlRecord gekozen = rows->first();
                    for (const QSqlRecord& r : *rows)
                        if (r.value(0).toInt() <= leeftijd)
                            gekozen = r;
                    const Money m = Money::fromVariant(gekozen.value(1)).value_or(Money());
                    if (!m.isZero())
                        bedrag = m;
                }
            }
            if (useGroepen &&
                m_settings.readsysbool(kDiversen, QStringLiteral("GroepenContributie")))
                groepen(bedrag);
        }
    }
    if (bedrag.isZero())
        return c;
    // For a period with a count above 1 the amount is scaled with that count; a result of zero
    // shows nothing.
    if (aantal > 1)
        bedrag = bedrag.scaled(1, aantal);
    if (bedrag.isZero())
        return c;
    c.toonbc = QStringLiteral("Contributie is:");
    c.toonbedrag = bedrag.toString();
    c.toonbp = (QStringLiteral("per ") + periodenaam).toLower();
    return c;
}

// Latin-1 code points 192 to 254, leaving out 215 (the multiplication sign) and 247 (the division
// sign), so only letters are offered.
QString Ledenkaart::accenttekens()
{
    QString t;
    for (int c = 192; c <= 254; ++c)
        if (c != 215 && c != 247)
            t += QChar(c);
    return t;
}
