#pragma once

#include "core/CachedDataset.h"
#include "core/Money.h"
#include "core/Result.h"
#include "members/Bewoners.h"
#include "members/MemberRecord.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TdmLeden;
class tpclsysteemvar;

// The member card without its widgets: the state of the card (browse, edit, add, history), the
// rules of every box and button, the save with its record rules, the household that follows an
// address, and what the card shows beside the fields. The window binds its boxes to the card's
// dataset (MutatieLeden) and calls these; the tests call them directly.
class Ledenkaart : public QObject
{
    Q_OBJECT
public:
    // A member at the address of a new member, offered in the main-resident chooser.
    struct Kandidaat
    {
        qint32 recordId = 0;
        QString tekst; // "12, J. van Jansen 05-03-1970  (huidige hoofdbewoner)"
        bool huidig = false;
    };
    struct Hoofdbewonerkeuze
    {
        QString straatregel; // street, house number and suffix
        QString plaatsregel; // postcode and place
        QList<Kandidaat> kandidaten;
    };

    struct Omgeving
    {
        // The association is a member of the federation (ini value BondsLid).
        bool bondslidVereniging = false;
        // Whether the user may run a command (its right); everything when not set.
        std::function<bool(const QString& command)> recht;
        // Shows the chooser; gives the chosen member, or nothing when cancelled.
        std::function<std::optional<qint32>(const Hoofdbewonerkeuze&)> kieshoofdbewoner;
    };

    Ledenkaart(TdmLeden& leden, tpclsysteemvar& settings, Omgeving omgeving,
               QObject* parent = nullptr);
    ~Ledenkaart() override;

    TdmLeden& dm() { return m_dm; }
    CachedDataset& leden();
    const CachedDataset& leden() const;

    // Opens the card on the active members.
    Status openen();
    // Leaves history mode and closes the caches.
    void sluiten();

    bool historie() const { return m_historie; }
    // Switches between active and history members. While editing it first asks to save (with
    // every rule) or to stop editing; false when the user stays with the edit.
    bool wisselHistorie();
    Status initmode(bool historie);

    bool bewerken() const { return leden().isEditing(); }
    bool toevoegend() const { return leden().state() == CachedDataset::State::Insert; }

    // What the toolbar and the data boxes allow now.
    struct Knoppen
    {
        bool toolbar = true;
        bool navigator = false;
        bool wijzigen = false;
        bool toevoegen = false;
        bool opzeggen = false;
        bool memo = false;
        bool accent = false;
        bool lijst = false;
        bool notas = false;
        bool opslaan = false; // the save, undo and cancel buttons are shown
        bool herstel = false;
        bool medebewZoeken = false;
        bool afwAdres = false;
        bool bondslid = false; // enabled
        bool groepen = false;
        bool betaalkeuze = false; // both radio groups
        bool land = false;
        bool opzegdatum = false;
        bool hoofdbewoner = false;
        bool gegevens = false; // the other data boxes are editable
        bool zoeken = true;    // find frame and member list
    };
    Knoppen knoppen() const;
    // Labels shown bold: the required fields, and initials, birth date and sex for a federation
    // member.
    bool verplicht(const QString& field) const;

    Status wijzigen();
    Status toevoegen();
    // Active members: start editing with today as cancellation date. History members: ask, and
    // delete the member.
    Status opzeggen();
    void herstel();
    void annuleren();

    struct Opslagresultaat
    {
        bool opgeslagen = false; // false: the member stays in edit
        QString focus;           // the field to put the focus in after a refusal
    };
    // Saves with every rule. Refusals are shown and keep the edit.
    Opslagresultaat opslaan();

    // Closing the card (or the program) while editing asks to save, discard or stay; true when
    // the card may close.
    bool magSluiten();

    // What a box holds, typed by the user: stored in the edit (converted to the field's kind when
    // it can be), nothing checked yet.
    void invoer(const QString& field, const QVariant& value);
    // Leaving a box: its rules, with the card's own wording. False when the value is refused (the
    // message was shown) and the box keeps the focus. `naar` is the box the focus goes to.
    bool verlaat(const QString& field, const QVariant& value, const QString& naar = {});
    bool getypt() const { return m_getypt; }

    // Each change of the postcode box while editing, with the postcode check on.
    QString postcodeGetypt(const QString& text);
    void betaalwijzeGekozen(const QString& waarde);
    void hoofdbewonerGekozen(bool aan);
    // Fills an empty street and telephone (and the IBAN) from a co-resident at the address.
    Status haalmedebewonergegevens();
    // Flips GEMERKT of the shown member and stores it at once.
    Status gemerktWisselen();
    // The memo text back into the edit, with ’ turned into '.
    void memoBewaren(const QString& text);

    // The deviating address of the member's IBAN: positions AfwAdres on it (a new row when it has
    // none) in edit. Refused with "LeegBgNr" for an empty IBAN.
    Status afwijkendAdresOpenen();
    // OK on the deviating-address page: "AfwAdresFT" when it is half filled in.
    Status afwijkendAdresOk();
    void afwijkendAdresBewaard();
    QString afwijkendAdresTekst();

    // The groups of the shown member.
    QStringList groepscodes();
    void groepenGewijzigd() { m_groepenGewijzigd = true; }

    // The mandate dialog: fills what it needs on showing; checks on leaving its boxes.
    void mandaatVoorbereiden();
    Status mandaatKenmerkVerlaten(const QString& kenmerk);
    Status mandaatDatumVerlaten(const QDate& datum);

    // "Ledenscherm (Actief) - Vrije volgorde: naam" and, with a member shown, its name.
    QString caption(const QString& sortcaption) const;
    // "n/m", with " *" when the change status is not 0.
    QString recnotekst() const;
    bool heeftMemo() const;
    QString naam(int style) const;

    struct Contributie
    {
        QString toonbc;
        QString toonbedrag;
        QString toonbp;
    };
    Contributie contributie();

    // The accented letters and symbols of the accent list.
    static QString accenttekens();

    bool postcodecontrole() const { return m_postcodeControle; }
    // Diversen/UseGroepen as the card read it when it opened its mode.
    bool useGroepen() const { return m_useGroepen; }

signals:
    // The state, the member shown or what the buttons allow changed.
    void veranderd();

private:
    QVariant naarWaarde(const QString& field, const QVariant& value, bool* ok) const;
    void zet(const QString& field, const QVariant& value);
    bool lidnrBezet(const QString& lidnr);
    void nieuwAdresKiezen(const members::Bewonersadres& adres);
    void adreswijzigingmedebewoners(const members::Adresgegevens& oud,
                                    const members::Bewonersadres& oudAdres,
                                    const MemberRecord& nieuw);
    // After a save: the saved member and the others at `adressen` read again, the card on the
    // saved member.
    void opgeslagenAfronden(qint32 recordId, const QList<members::Bewonersadres>& adressen);
    // After a save refused because another workstation changed the member meanwhile: the card
    // shows what was stored there and keeps what the user typed.
    void gelijktrekken(const UserError& fout);
    bool recht(const char* command) const;

    TdmLeden& m_dm;
    tpclsysteemvar& m_settings;
    Omgeving m_omgeving;
    bool m_historie = false;
    bool m_postcodeControle = false;
    bool m_useGroepen = false;
    bool m_getypt = false;
    bool m_landVrij = false;
    bool m_opzegdatumVrij = false;
    bool m_afwAdresGewijzigd = false;
    bool m_groepenGewijzigd = false;
    // The user ticked the main-resident box during this edit.
    bool m_hoofdbewonerGekozen = false;
    // The member number the card gave the new member.
    QString m_uitgegevenLidnr;
    // The address and the record as they were when the edit began.
    std::optional<members::Adresgegevens> m_oudadres;
    std::optional<MemberRecord> m_oud;
};
