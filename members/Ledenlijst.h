#pragma once

#include "core/CachedDataset.h"
#include "core/Result.h"

#include <QString>
#include <QStringList>

// What the member list does besides showing the card's dataset: marking and the spreadsheet copy
// of what it shows.
namespace members {

// Flips GEMERKT of the dataset's current member and stores it at once.
Status wisselGemerkt(CachedDataset& dataset);

// Writes the columns of the list (their labels as the first row) and every row the dataset
// shows, in its order, as an Excel 97-2003 workbook.
Status lijstExporteren(const CachedDataset& dataset, const QStringList& velden, const QString& pad);

// Whether an IBAN cell is shown as wrong: not empty and not a valid account.
bool ibanFout(const QString& iban);

} // namespace members
