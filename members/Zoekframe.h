#pragma once

#include "core/CachedDataset.h"
#include "core/Result.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class TdmLeden;
class tpclsysteemvar;

// The find frame of the member screens: it chooses the sort order of a dataset from a short list
// of keys and jumps to the nearest row as the user types. The member card and the member list
// share one frame over the card's dataset, so choosing an order in either orders both.
class Zoekframe : public QObject
{
    Q_OBJECT
public:
    // `leden` is the member data module when the dataset is one of its member datasets.
    Zoekframe(tpclsysteemvar& settings, TdmLeden* leden = nullptr, QObject* parent = nullptr);

    // The keys (each one or more field names separated by ";") and the settings field under
    // which the chosen key is remembered (category INDEX). Chooses the remembered key and
    // applies it.
    void addfields(CachedDataset* dataset, const QStringList& keys, const QString& csortering);
    // The member screens' keys: name, member number, postcode and the user's own order.
    void addLedenvelden(CachedDataset* dataset);
    void setfieldlabel(int item, const QString& label);

    CachedDataset* dataset() const { return m_dataset; }
    const QStringList& labels() const { return m_labels; }
    const QStringList& indexfields() const { return m_keys; }
    int item() const { return m_item; }
    QString key() const { return m_keys.value(m_item); }
    // The first field of the chosen key.
    QString zoekveld() const;

    // Chooses another key: applies it, remembers it, and tells the screens.
    void kies(int item);
    // Applies the chosen key to the dataset again (after it was reopened).
    void pasToe();

    // "naam", or "naam, geb. datum" for a key of several fields.
    QString getsortordercaption() const;
    // Typed text is upper-cased for postcodes and places; a date field gets a date mask.
    bool hoofdletters() const;
    QString invoermasker() const;

    // Goes to the nearest row at or after the text in the current order. A member number is
    // brought into its stored form first; a typed postcode is normalised when that makes it a
    // valid one, which is then given back to put in the search box. A text that does not fit
    // the field is ignored.
    struct Zoekresultaat
    {
        bool gevonden = false;
        int rij = -1;
        QString vervang; // not empty: the text the search box gets instead
    };
    Zoekresultaat zoek(const QString& text);

signals:
    void volgordeGewijzigd(int item);
    // The keys were filled again.
    void veldenGewijzigd();

private:
    tpclsysteemvar& m_settings;
    TdmLeden* m_leden;
    QPointer<CachedDataset> m_dataset;
    QStringList m_keys;
    QStringList m_labels;
    QString m_csortering;
    int m_item = -1;
    int m_lidnummers = 0; // the numbering mode when the keys were filled
};

namespace members {

// "12/1744…": the current row and the rows read so far, with an ellipsis while the rest of a
// background load is still to come.
QString positietekst(const CachedDataset& dataset);

// The named orders of member datasets (a dataset whose name begins with "Leden"): 0 none,
// 1 name, 2 address, 3 member number, 4 the user's own order, 5 key. False for any other
// number or dataset, which then keeps its order.
bool kiesindex(CachedDataset& dataset, int order, tpclsysteemvar& settings);

// The index of the first visible row whose value of `field` is at or after `value` in the
// dataset's order (texts by code point, empty values first); the last row when none is.
int zoekdichtstbij(const CachedDataset& dataset, const QString& field, const QVariant& value);

// The user's own order (Index/IndexVelden, the field names joined by ";") and whether it is
// unique (Index/UNIEKEINDEX); the member screens' find frame takes the new order at once.
Status bewaarVrijeVolgorde(tpclsysteemvar& settings, const QStringList& velden, bool uniek,
                           Zoekframe* zoekframe = nullptr);
QStringList vrijeVolgorde(tpclsysteemvar& settings);
bool vrijeVolgordeUniek(tpclsysteemvar& settings);

} // namespace members
