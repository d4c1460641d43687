#pragma once

#include "core/Result.h"
#include "core/TdmSysteem.h"
#include "invoicing/PaymentPeriods.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

struct TolvaneConfig;

// Everything the general settings dialog keeps: the association's details, the SEPA sender
// details, the federation, which windows remember their place, the three switches of the
// contribution calculation and the payment periods. The dialog shows some of its pages, but
// always stores them all.
struct GeneralSettings
{
    QMap<TdmSysteem::Licentie, QString> organisation;

    QString inzenderIdInc = QStringLiteral("INCAS");
    QString inzenderIdBet = QStringLiteral("BETAL");
    int testProductieInc = 0; // 0 test, 1 production; none stored means a test file
    int testProductieBet = 0;
    QString afwijkendKenmerkVeld;
    QString afwijkendKenmerkOms;

    bool bondsLid = false;
    QString bondsNaam;
    QString bondsNummer;

    bool ledenscherm = false;
    bool lijst = false;
    bool notas = false;
    bool preview = false;
    bool zoeken = false;

    bool leeftijdsContributie = false;
    bool groepenContributie = false;
    bool groepenBContributie = false;

    PaymentPeriods periods = PaymentPeriods::defaults();
};

namespace generalsettings {

GeneralSettings load(TdmSysteem& systeem, const TolvaneConfig& config);

// One entry of "Afwijkend kenmerk op incasso": an extra member field that the user gave a
// description of its own.
struct ReferenceField
{
    QString description;
    QString field;
};
// An empty entry first, then the extra fields whose description differs from their name.
QList<ReferenceField> alternativeReferences(Database& db);

// The checks OK makes before anything is stored: every organisation value that was changed passes
// its box check (a value stored long ago that no longer would does not block the other pages),
// and (in the payment-periods mode) no two periods share a letter. Gives the failing item's
// message; `failed` tells which item it was (for the focus).
Status check(const GeneralSettings& s, const GeneralSettings& before, bool periodsShown,
             std::optional<TdmSysteem::Licentie>* failed = nullptr);

// Stores every value in the order of the dialog and writes Tolvane.ini. The periods are stored
// last; `before` is what the dialog opened with (a changed letter moves the screens' standard
// period along).
Status store(TdmSysteem& systeem, TolvaneConfig& config, const GeneralSettings& s,
             const GeneralSettings& before);

} // namespace generalsettings
