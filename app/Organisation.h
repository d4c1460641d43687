#pragma once

#include "core/Result.h"
#include "core/TdmSysteem.h"

#include <QList>
#include <QString>

struct TolvaneConfig;

// The association's own details (name, address, numbers, bank accounts, creditor id) as the
// general settings dialog and `tolvane-cli organisation` edit them, with the dialog's checks.
namespace organisation {

struct Item
{
    TdmSysteem::Licentie item;
    QString key;   // the settings field, which the command-line tool takes as key
    QString label; // the caption in the dialog
    int maxLength = 0;
};

// In the order of the dialog.
const QList<Item>& items();
const Item& item(TdmSysteem::Licentie which);
// By key or caption, in any case; null when unknown.
const Item* find(const QString& key);

// The value as the box keeps it when left (postcode form, digits only, IBAN without blanks in
// capitals, ...), or the message that keeps the focus in the box.
Result<QString> check(TdmSysteem::Licentie which, const QString& typed);

QString read(TdmSysteem& systeem, TdmSysteem::Licentie which);
// Stores a checked value in the settings store.
Status write(TdmSysteem& systeem, TdmSysteem::Licentie which, const QString& value);
// Name and town live in the configuration record as well (read from Tolvane.ini, which the
// caller writes): puts them there and tells the main connection. Other items change nothing.
void applyToConfig(TdmSysteem& systeem, TolvaneConfig& config, TdmSysteem::Licentie which,
                   const QString& value);

} // namespace organisation
