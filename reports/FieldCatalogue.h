#pragma once

#include "core/CachedDataset.h"
#include "core/Result.h"

#include <QChar>
#include <QList>
#include <QString>

class TdmLeden;

// The entries the layout dialog offers for a column or label field (record trveldinfo): the
// composed names and addresses, every visible field of the member list, the invoice totals, the
// household flags, spaces and a fixed text (always last).
namespace reports {

struct trveldinfo
{
    QString cveldnaam;
    int nbreedte = 0;
    QChar ctype = u'C';
    QString cexpressie;
    bool lshowtotal = false;
    bool lisbedrag = false;
};

// The catalogue for lists (`etiketten` false) or labels, from the fields of a member dataset.
QList<trveldinfo> fieldCatalogue(const QList<FieldDef>& memberFields, bool etiketten);
// The visible fields of the member list query as a member dataset shows them.
Result<QList<FieldDef>> memberFields(TdmLeden& leden);

inline QString fixedTextEntry()
{
    return QStringLiteral("Vaste tekst");
}
inline QString kixEntry()
{
    return QStringLiteral("Kix-code");
}

} // namespace reports
