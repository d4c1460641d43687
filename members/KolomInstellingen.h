#pragma once

#include "core/Database.h"
#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Which member fields the member list shows, the printed member form holds and the export writes,
// each use with its own ticks and order (V_INSTELKOLOM, written through SP_INSTELKOLOM_UPD).
namespace members {

enum class KolomGebruik { Lijst = 0, Formulier = 1, Export = 2 };

struct Kolominstelling
{
    QString veldnaam;
    int veldnummer = 0;
    bool aan[3] = {false, false, false};
    std::optional<int> positie[3]; // empty: not given a place yet
    QString leesbareNaam;          // the label of the field in the member datasets
    bool extraVeldZichtbaar = true;
};

class KolomInstellingen
{
public:
    // Reads the settings for a use. Fields of the member select that have no row yet are added
    // after the others; rows without a place in this use are numbered after the current highest
    // place, in their natural order.
    Status laad(Database& db, KolomGebruik gebruik);

    KolomGebruik gebruik() const { return m_gebruik; }
    // The rows offered for this use, in their order. The list offers the rows with a place
    // above 0; the form and the export every row except hidden extra fields. Internal columns
    // (the record key) are never offered.
    QList<const Kolominstelling*> rijen() const;
    int aantal() const { return int(rijen().size()); }
    const Kolominstelling& rij(int index) const { return *rijen().at(index); }

    bool aan(int index) const;
    void wissel(int index);
    // Swaps the place with the row before or after; only a ticked row moves. Gives the new index.
    int naarVoren(int index);
    int naarAchter(int index);
    // Places 1, 2, ... in natural order, ticking exactly the standard fields of the use.
    void standaard();
    static QStringList standaardset(KolomGebruik gebruik);

    // Every row through SP_INSTELKOLOM_UPD, in one transaction.
    Status opslaan(Database& db);

    // The ticked fields of a use in their order (the list leaves GEMERKT out: it is the fixed
    // first column).
    static Result<QStringList> velden(Database& db, KolomGebruik gebruik);

private:
    // The rows of this use including the internal columns that are never offered.
    QList<const Kolominstelling*> alleRijen() const;
    int index(int offered) const;
    void sorteer();
    int wissel(int index, int richting);

    KolomGebruik m_gebruik = KolomGebruik::Lijst;
    QList<Kolominstelling> m_rijen;
};

} // namespace members
