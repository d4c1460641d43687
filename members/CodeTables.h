#pragma once

#include "core/Result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class CachedDataset;
class TdmLeden;

// The code tables a user keeps beside the member register (titles, categories, postcode ranges,
// BIC codes, country codes, amount codes and age bands): for each the cache of the member module
// that reads and writes it, the boxes a row is typed in with their checks, and the question a
// delete asks. The code-table dialog and the command-line tool both change rows through here,
// so both reach the same procedures and show the same messages.
namespace codetables {

enum class Table { Titels, Categorieen, Postcodes, Biccodes, Landcodes, Bedragcodes, Leeftijden };

// How a box takes what is typed.
enum class Entry {
    Text,      // as typed, at most maxLength characters
    UpperText, // the same, in capitals
    Number,    // digits only, at most maxLength of them
    Amount,    // an amount of 0 to 999999,99 (at most maxLength characters typed)
};

struct Field
{
    QString name;  // column of the cache
    QString label; // caption of the box and of the grid column
    Entry entry = Entry::Text;
    int maxLength = 0;
    int gridWidth = 0; // characters the grid column shows
};

struct Definition
{
    Table table;
    QString key;  // the name the command-line tool takes ("titles", "amountcodes", ...)
    QString page; // "Titulatuur", "Bedragcodes", ...
    QList<Field> fields;
    // Deleting a row also clears it at the members, and the question says so.
    bool clearsMembers = true;
    // The amounts are yearly amounts: the page says so.
    bool yearlyAmounts = false;
};

// In the order of the dialog's pages.
const QList<Definition>& definitions();
const Definition& definition(Table table);
// By command-line name or page name, in any case; null when unknown.
const Definition* find(const QString& name);

CachedDataset& cacheOf(TdmLeden& leden, Table table);

// "Werkelijk verwijderen?" or the longer question that warns about the members.
QString deleteQuestion(const Definition& d);

// The value a box gives for what was typed, or the message the box shows (the focus stays).
Result<QVariant> checkValue(const Field& field, const QString& typed);
// The text a box shows for a stored value.
QString displayValue(const Field& field, const QVariant& value);

// The row with this key (exactly, else the only one that differs only in case); false when none.
bool locate(CachedDataset& cache, const Definition& d, const QString& key);

// Writes through the cache's procedures. `values` are typed texts in the order of the fields;
// for a change, fields without a value keep what the row holds. A failure leaves the cache
// browsing, with nothing written.
Status add(TdmLeden& leden, const Definition& d, const QStringList& values);
Status change(TdmLeden& leden, const Definition& d, const QString& key, const QStringList& values);
Status remove(TdmLeden& leden, const Definition& d, const QString& key);

// Puts checked values into the row being edited (the dialog's OK does the same before its post).
Status setValues(CachedDataset& cache, const Definition& d, const QStringList& values);

} // namespace codetables
