#pragma once

#include "core/CachedDataset.h"
#include "core/Database.h"
#include "core/tpclsysteemvar.h"

#include <QObject>
#include <memory>

// The main connection and what every area shares over it: the settings store, the message
// table, the generic settings editor and the organisation's own details. One per process.
class TdmSysteem : public QObject
{
    Q_OBJECT
public:
    // The organisation details of category "Licentie".
    enum class Licentie {
        Naam,
        Plaats,
        RekNrLic,
        VerenigingsNr,
        RekNrLic1,
        Postcode,
        Adres,
        BTWnr,
        Regnr,
        BIC1,
        BIC2,
        CredID,
        Straat,
        Huisnummer,
        Huisnummertoevoeging
    };

    explicit TdmSysteem(QObject* parent = nullptr);
    ~TdmSysteem() override;

    // The instance the program runs with (the latest one created).
    static TdmSysteem* instance();

    Status connect(const ConnectionString& where, const Credentials& credentials);
    void disconnect();
    Database& dbleden() { return m_db; }
    tpclsysteemvar& systeemvar() { return m_settings; }

    // Name and town come from the configuration file; the rest from the settings store.
    void setVereniging(const QString& naam, const QString& plaats);
    QString licentie(Licentie item) const;
    bool setLicentie(Licentie item, const QString& value);
    static QString licentieVeld(Licentie item);

    // The generic editor over every setting row.
    CachedDataset& ibcdsAppInstellingen() { return *m_appInstellingen; }
    Status openappinstellingen();
    void closeappinstellingen();
    bool fappinstellingengewijzigd = false;

private:
    Database m_db;
    tpclsysteemvar m_settings;
    QString m_naam;
    QString m_plaats;
    std::unique_ptr<CachedDataset> m_appInstellingen;
};

// The settings store of the running program.
tpclsysteemvar& systeemvar();
