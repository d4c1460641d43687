#pragma once

#include "core/Result.h"

#include <QString>

class tpclsysteemvar;

// What the exchange with the federation needs of the association itself: its number, under
// which the federation knows it, and the folder where the exchange files lie.
namespace federation {

// The five-digit association number: [Bond] BondsNummer of Tolvane.ini, padded on the left
// with zeros; when that is blank or zero, the association number of the organisation details
// (Licentie/VerenigingsNr: shorter than six padded to five, otherwise its first five). Empty
// when neither is set. The export, the return file and the control all take it from here.
QString verenigingsnummer(const QString& bondsNummerIni, const tpclsysteemvar& settings);

// The exchange folder: the setting Paden/KNLTBEXPORT, else the data root + "/TransIt".
QString exportmap(const tpclsysteemvar& settings, const QString& dataRoot);
Status bewaarExportmap(tpclsysteemvar& settings, const QString& map);

// A folder or file name as typed: surrounding blanks and one pair of double quotes removed.
QString zonderAanhalingstekens(const QString& typed);

} // namespace federation
