#pragma once

#include "core/Result.h"

#include <QString>
#include <optional>

class tpclsysteemvar;

// The page layout of the combined invoice and payment-form pages, one set per kind of page,
// kept in the settings store (category CombinatieOla, keys "N_", "D_" or "F_" + name).
namespace reports {

enum class tcombimode { cmnota, cmdonatie, cmfactuur };

struct trpageinfo
{
    bool PrintTitel = true;
    bool PrintTekst = true;
    double TekstTop = 5;
    double TekstHeight = 9.24;
    bool PrintNaw = true;
    double NawTop = 10;
    double NawLeft = 10;
    double DetailTop = 12.8;
    double DetailHeight = 6.5;
    bool PrintKenmerk = true;
    double KenmerkTop = 3;
};

QString keyPrefix(tcombimode mode);
trpageinfo defaultPage(tcombimode mode);
// The maximum of each length box of the dialog.
double maxTextHeight(tcombimode mode);
double maxNawTop(tcombimode mode);

trpageinfo readPage(const tpclsysteemvar& settings, tcombimode mode);
// Stores everything but DetailTop and DetailHeight.
Status savePage(tpclsysteemvar& settings, tcombimode mode, const trpageinfo& page);

// The checks of OK, in order, stopping at the first that fails: the values it corrects are
// changed in `page` and the message identifier ("CombiFT1", "CombiFT2", "CombiFT3") is given.
std::optional<QString> checkPage(tcombimode mode, trpageinfo& page, double pageHeight);

// The height of the payment form at the foot of a donation page.
inline constexpr double paymentFormHeight = 10.16;

} // namespace reports
