#pragma once

#include "core/CachedDataset.h"
#include "core/Database.h"
#include "core/Result.h"
#include "members/Bewoners.h"
#include "members/MemberRecord.h"
#include "members/MemberRules.h"
#include "members/MemberSelect.h"
#include "members/MemberWriter.h"

#include <QHash>
#include <QObject>
#include <memory>
#include <optional>

class CacheRefresher;
class tpclsysteemvar;
class Zoekframe;

// The member data module: the member datasets and the code tables beside them, the member rules
// that need the database or the settings, and the road by which every post and delete of a
// member dataset reaches the database. Created once, after the system data module.
class TdmLeden : public QObject
{
    Q_OBJECT
public:
    TdmLeden(Database& db, tpclsysteemvar& settings, QObject* parent = nullptr);
    ~TdmLeden() override;

    // The instance the program runs with (the latest one created).
    static TdmLeden* instance();
    Database& database() { return m_db; }

    // Member datasets.
    CachedDataset& Leden() { return *m_leden; }
    CachedDataset& MutatieLeden() { return *m_mutatieLeden; }
    CachedDataset& LedenEnGroepscode() { return *m_ledenEnGroepscode; }
    CachedDataset& ibcdsGewijzigdeLeden() { return *m_gewijzigdeLeden; }
    CachedDataset& Wijzigingen() { return *m_wijzigingen; }
    CachedDataset& AfwAdres() { return *m_afwAdres; }
    // Code tables (read-only lists for the member screens; the code-table dialog edits them and
    // their posts go through the procedures of each table).
    CachedDataset& BedragCode() { return *m_bedragCode; }
    CachedDataset& Cats() { return *m_cats; }
    CachedDataset& Titels() { return *m_titels; }
    CachedDataset& PCTabel() { return *m_pcTabel; }
    CachedDataset& LftGroep() { return *m_lftGroep; }
    CachedDataset& BICcode() { return *m_bicCode; }
    CachedDataset& BICcode2() { return *m_bicCode2; }
    CachedDataset& Landcode() { return *m_landcode; }
    CachedDataset& ExtInst() { return *m_extInst; }
    // Groups: the groups (written through SP_GROEPEN_ADD/UPD/DEL), the memberships (through
    // SP_GROEPREL_ADD/DEL), the groups of one member and the members of one group.
    CachedDataset& Groepen() { return *m_groepen; }
    CachedDataset& GroepRel() { return *m_groepRel; }
    CachedDataset& GroepenPerLid() { return *m_groepenPerLid; }
    CachedDataset& LedenPerGroep() { return *m_ledenPerGroep; }
    Status openGroepenPerLid(qint32 recordId);
    Status openLedenPerGroep(const QString& groepscode);
    // The find frame the member card and the member list share over MutatieLeden.
    Zoekframe& ledenzoeker();

    // The member number a record had when editing began ("0" for a new record).
    const QString& oldlidnr() const { return m_oldlidnr; }

    // Member selects; each tells whether EXTINST has rows (MemberSelect::extExists).
    MemberSelect MaakLedenSelectSQL(bool exclusiefHistorie,
                                    const QList<MemberSelect::Item>& extraSelectFields = {},
                                    bool includeBetaald = true);
    MemberSelect MaakLedenEnGroepSelectSQL();
    MemberSelect MaakGewijzigdSelectSQL(bool afwAdres);

    // Gives a member dataset its select and opens it: the fields get the labels, kinds, widths
    // and visibility of the member record and of the extra-field definitions.
    Status openLedenset(CachedDataset& dataset, const MemberSelect& select);
    // The select a member dataset was opened with; change its parts and call heropen().
    MemberSelect& select(CachedDataset& dataset);
    Status heropen(CachedDataset& dataset);
    // Opens the datasets the way the program uses them: Leden and MutatieLeden with the member
    // select of the current history mode (BETAALD included), the changed members without the
    // deviating address, and the member-per-group rows.
    Status openLeden();
    Status openMutatieLeden();
    Status openGewijzigdeLeden();
    Status openLedenEnGroepscode();
    Status openCodetabellen();

    // The selection block: with `uniek` and an index ("POSTCODE;HUISNUMMER") only the member
    // with the highest RECORD_ID of each group of equal values stays; without, the block goes.
    Status zetledenset(CachedDataset& dataset, bool uniek, const QString& index);

    // Reopen and go back to the current member.
    Status refreshtable(CachedDataset& dataset);
    Status refreshleden();
    // Every open member and code cache read again, as after a restore.
    Status refreshalles();
    Status refreshdatasetmutatieleden();
    // Reads again only these members of a member dataset (a saved member and the others at its
    // addresses), as its select gives them now; a member it no longer gives leaves the rows.
    Status herleesleden(CachedDataset& dataset, const QList<qint32>& ids);
    QString GetCloseBookMarkString(const CachedDataset& dataset) const;
    bool GotoCloseBookMarkString(CachedDataset& dataset, const QString& bookmark);

    // Field rules, for the card's exit handlers and the deviating-address dataset. Each refuses
    // only while the dataset is being edited or inserted, and may rewrite the value.
    Status algemeenvalidate(const CachedDataset& dataset, const QString& field,
                            const QVariant& value);
    Status lidnrvalidate(const CachedDataset& dataset, QVariant& value);
    Status bgnummervalidate(const CachedDataset& dataset, QVariant& value);
    Status huisnummervalidate(const CachedDataset& dataset, const QVariant& value);
    Status postcodevalidate(const CachedDataset& dataset, QVariant& value);
    Status geslachtvalidate(const CachedDataset& dataset, const QVariant& value);
    Status geborenvalidate(const CachedDataset& dataset, const QVariant& value);
    Status emailvalidate(const CachedDataset& dataset, const QVariant& value);
    Status contributievalidate(const CachedDataset& dataset, const QVariant& value);
    Status betaalwijzevalidate(const CachedDataset& dataset, const QVariant& value);
    Status betaalpervalidate(const CachedDataset& dataset, const QVariant& value);
    // Deviating address: normalise the postcode and fill the place from the postcode table.
    Status postcodechange(CachedDataset& dataset, QVariant& value);
    // Stores a value without running the dataset's rules (after the user confirmed it).
    Status zetZonderRegels(CachedDataset& dataset, const QString& field, const QVariant& value);
    // The rule of a member field by name (the required-field rule first), as the card calls it.
    Status veldregel(const CachedDataset& dataset, const QString& field, QVariant& value);

    // Record rules before a save, in their order; the first failure is the outcome, and `field`
    // (when given) names the field the user must correct.
    Status recordregels(const MemberRecord& record, QString* field = nullptr);
    // The same on the dataset's current row, showing the message; true when it may be saved.
    bool controlesrecordniveau(const CachedDataset& dataset);
    // Completeness of a record before the record rules: the first required field left empty is
    // named in the message ("NotEmpty" with its label) and in `field` (when given).
    Status volledigheidsregel(const MemberRecord& record, QString* field = nullptr);
    // Whether a member with the same name and address exists already (asked before saving a
    // new member).
    Result<bool> mogelijkdubbel(const MemberRecord& record);

    // The defaults of a new member in MutatieLeden.
    void LedenNewRecord(CachedDataset& dataset);

    members::Lidnummers lidnummermodus() const;
    QString normaliseerlidnummer(const QString& text) const;
    bool dubbellidnummer(const QString& lidnr);
    // The next free number as text, or empty text in alphanumeric mode.
    QString volgendlidnummer();
    bool postcodecontrole() const;
    QString plaatsbijpostcode(const QString& postcode);
    QString lidnaambijrecordid(qint32 recordId, int style);
    bool machtigingskenmerkuniek(const QString& kenmerk, std::optional<qint32> recordId);
    // The address for mail about the current member of Leden, from the deviating address of
    // `iban` when it has one.
    members::Correspondentieadres correspondentieadres(const QString& iban, const QString& naam);
    std::optional<members::Afwijkendadres> afwijkendadres(const QString& iban);
    // A key for a new member (PR_GETRECORDID); refused when none can be made.
    Result<qint32> nieuwrecordid();

    // Payment periods 1..4: letter, name or count per year; reading gives the setting with its
    // default, a value writes it.
    enum class Periode { Letter, Naam, Aantal };
    QString periodegegevens(Periode wat, int nummer, const QString& nieuw = {});
    // The four period letters together (JHKM by default), as the period rule checks them.
    QString periodeletters() const { return m_periodeletters; }
    void herleesperiodeletters();

    // Stores the edited or new row of a member dataset the way `options` say, and puts what was
    // stored into the row (with what another workstation changed in other columns). Without an
    // `original` the row as read before the edit is the original: only changed columns are
    // written, and a column another workstation changed meanwhile refuses the save with
    // ErrorKind::Conflict, the row staying in edit with the typed values.
    Result<MemberSaveOutcome> saveMember(CachedDataset& dataset, MemberSaveOptions options);
    // The member as the database holds it now (nothing when it is gone).
    Result<std::optional<MemberRecord>> storedMember(qint32 recordId);

    // The post and delete hooks of the member datasets: a save with the household statuses
    // recalculated at once, a delete of the member with its address recalculated. A failed save
    // leaves the row in edit with the typed values; a failed delete leaves the member in place.
    Status LedenBeforePost(CachedDataset& dataset);
    Status ledenbeforedelete(CachedDataset& dataset);

    // After closing the extra-fields window: post its pending change, make sure the member
    // datasets are open, and give their extra-field columns the labels and visibility of the
    // definitions.
    Status extraveldenToepassen();

    // The columns of LEDEN that the database declares required.
    const QStringList& verplichteVelden();

private:
    // The statement a member dataset reads with. One that loads in the background is ordered
    // by its first index field, so that its first rows are the first page.
    SqlStatement leesopdracht(const CachedDataset& dataset, const MemberSelect& select) const;
    // The member order the search bar used last ("NAAM;VOORLETTERS" when none was stored).
    QString laatsteVolgorde() const;
    void setupMemberDataset(CachedDataset& d);
    void setupCodetabellen();
    void setupGroepen();
    bool bewerkt(const CachedDataset& dataset) const { return dataset.isEditing(); }
    Result<MemberSaveOutcome> writeRow(CachedDataset& dataset, MemberSaveOptions options);

    Database& m_db;
    tpclsysteemvar& m_settings;
    QString m_periodeletters;
    std::optional<QStringList> m_verplicht;
    bool m_inRegel = false;
    QString m_oldlidnr;
    QHash<const CachedDataset*, MemberSelect> m_selects;

    std::unique_ptr<CachedDataset> m_leden;
    std::unique_ptr<CachedDataset> m_mutatieLeden;
    std::unique_ptr<CachedDataset> m_ledenEnGroepscode;
    std::unique_ptr<CachedDataset> m_gewijzigdeLeden;
    std::unique_ptr<CachedDataset> m_wijzigingen;
    std::unique_ptr<CachedDataset> m_afwAdres;
    std::unique_ptr<CachedDataset> m_bedragCode;
    std::unique_ptr<CachedDataset> m_cats;
    std::unique_ptr<CachedDataset> m_titels;
    std::unique_ptr<CachedDataset> m_pcTabel;
    std::unique_ptr<CachedDataset> m_lftGroep;
    std::unique_ptr<CachedDataset> m_bicCode;
    std::unique_ptr<CachedDataset> m_bicCode2;
    std::unique_ptr<CachedDataset> m_landcode;
    std::unique_ptr<CachedDataset> m_extInst;
    std::unique_ptr<CachedDataset> m_groepen;
    std::unique_ptr<CachedDataset> m_groepRel;
    std::unique_ptr<CachedDataset> m_groepenPerLid;
    std::unique_ptr<CachedDataset> m_ledenPerGroep;
    std::unique_ptr<Zoekframe> m_ledenzoeker;
    CacheRefresher* m_codeRefresher = nullptr;
};
