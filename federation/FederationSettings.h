#pragma once

#include "core/Result.h"

#include <QString>

class tpclsysteemvar;

// What the exchange with the federation needs of the association itself: the number the
// federation knows it by, and the folder where the exchange files lie.
namespace federation {

// The five-digit association number: [Bond] BondsNummer of Tolvane.ini, padded on the left
// with zeros; when that is blank or zero, the association number of the organisation details
// (Licentie/VerenigingsNr: shorter than six padded to five, otherwise its first five). Empty
// when neither is set. The export, the return file and the control all take it from here.
QString associationNumber(const QString& iniBondsNummer, const tpclsysteemvar& settings);

// The exchange folder: the setting Paden/KNLTBEXPORT, else the data root + "/TransIt".
QString exportFolder(const tpclsysteemvar& settings, const QString& dataRoot);
Status storeExportFolder(tpclsysteemvar& settings, const QString& folder);

// A folder or file name as typed or pasted: surrounding blanks and one pair of double quotes
// removed.
QString withoutQuotes(const QString& typed);

} // namespace federation
