#pragma once

#include "bookkeeping/Ledger.h"
#include "bookkeeping/LedgerSettings.h"
#include "core/CachedDataset.h"
#include "core/Result.h"

#include <QObject>
#include <memory>

class CacheRefresher;
class Database;
class TdmLeden;
class tpclsysteemvar;

// The bookkeeping data module: the invoice and ledger caches, the posting engine on the main
// connection, and the bookkeeping settings it loaded. Created once, after the member module.
class TdmBoekhouding : public QObject
{
    Q_OBJECT
public:
    TdmBoekhouding(Database& db, tpclsysteemvar& settings, TdmLeden* leden,
                   QObject* parent = nullptr);
    ~TdmBoekhouding() override;

    // The instance the program runs with (the latest one created).
    static TdmBoekhouding* instance();
    Database& database() { return m_db; }
    tpclsysteemvar& systeemvar() { return m_settings; }
    Ledger& ledger() { return *m_ledger; }
    const LedgerSettings& instellingen() const { return m_ledger->settings(); }
    // Reads the bookkeeping settings again; gives whether they are complete.
    bool laadboekhoudinstellingen();

    // Ledger accounts (with SALDO), written through SP_DEBIBOEK_ADD/UPD/DEL.
    CachedDataset& Grootboek() { return *m_grootboek; }
    // The mutations of one account (reopened for the current account of Grootboek) and of all.
    CachedDataset& Mutaties() { return *m_mutaties; }
    CachedDataset& MutatiesFull() { return *m_mutatiesFull; }
    Status openMutaties(const QString& account);
    const QString& mutatiesRekening() const { return m_mutatiesAccount; }
    // VAT codes, written through SP_BTWCODES_ADD/UPD/DEL.
    CachedDataset& BTWCodes() { return *m_btwCodes; }
    // Invoices (OPENSTAAND read, never written), their lines and payment references.
    CachedDataset& Nota() { return *m_nota; }
    CachedDataset& NotaRegels() { return *m_notaRegels; }
    CachedDataset& Kenmerken() { return *m_kenmerken; }

    // The invoice the invoice run made last (its lines follow it).
    const QString& lastInvoiceId() const { return m_lastInvoiceId; }
    void setLastInvoiceId(const QString& id) { m_lastInvoiceId = id; }

    // The ledger operations on the current invoice of Nota. Each is one unit of work (see
    // Ledger); afterwards Nota is read again on the same invoice, and the member datasets when
    // asked.
    QString huidigeNota() const;
    Status boeknota(const QString& party, bool book, const QDate& date);
    Status betaalnota(const ledger::Payment& payment, bool refreshMembers);
    Status storneerbetaling(const QString& party, bool refreshMembers);
    // Whether the current invoice may be deleted on its own; shows NoNotaDel when not and asked.
    bool magnotaverwijderen(bool showMessage);
    Status verwijdernota(const QString& party, bool refreshMembers);

    // The payer's name in list form for an invoice's member ("NAAM, initials prefix").
    QString partijnaam(const QString& memberId);

    // After a restore: the settings and the open caches are read again.
    void databaseReplaced();

private:
    void refreshMembersWhenAsked(bool asked);
    Status afterInvoiceChange(const QString& id, const Status& outcome, bool refreshMembers);

    Database& m_db;
    tpclsysteemvar& m_settings;
    TdmLeden* m_leden;
    std::unique_ptr<Ledger> m_ledger;
    std::unique_ptr<CachedDataset> m_grootboek;
    std::unique_ptr<CachedDataset> m_mutaties;
    std::unique_ptr<CachedDataset> m_mutatiesFull;
    std::unique_ptr<CachedDataset> m_btwCodes;
    std::unique_ptr<CachedDataset> m_nota;
    std::unique_ptr<CachedDataset> m_notaRegels;
    std::unique_ptr<CachedDataset> m_kenmerken;
    CacheRefresher* m_refresher = nullptr;
    QString m_mutatiesAccount;
    QString m_lastInvoiceId;
};
