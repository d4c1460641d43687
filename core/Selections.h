#pragma once

#include "core/CachedDataset.h"
#include "core/Result.h"
#include "core/SelectionExpression.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Database;

// Saved selections: named conditions of up to seven parts, built once in the editor and
// chosen (with their open values filled in) wherever members or invoices are picked.
namespace selections {

enum class Mode { Leden, Notas };
QString bestand(Mode mode); // "Leden" / "Notas"
inline constexpr int maxParts = 7;
inline constexpr int standardSelection = 1;

// One comparison of the editor, with the templates for text columns and for number and date
// columns (the latter missing for comparisons that only text allows).
struct Comparison
{
    QString caption;
    QString textTemplate;
    QString otherTemplate;
};
const QList<Comparison>& comparisons();
// The comparisons a column of this kind letter is offered: all for "C", the last eight else.
QList<int> comparisonsFor(QChar kind);

// A column the editor and chooser offer: its name, caption and kind letter.
struct Field
{
    QString name;
    QString label;
    QChar kind = u'C';
};
QList<Field> fieldsOf(const CachedDataset& dataset);
QList<selection::Column> columnsOf(const QList<Field>& fields);
// The fields of a view or table as a dataset over it shows them; none when it does not exist.
Result<QList<Field>> fieldsOfRelation(Database& db, const QString& relation);

// How member numbers and postcodes are written in the register, so that typed values match.
struct Normalisers
{
    std::function<QString(const QString&)> lidnr;
    std::function<QString(const QString&)> postcode;
};
void setNormalisers(Normalisers n);
QString normalise(const QString& column, const QString& value);

// One stored part as the editor builds it.
struct Part
{
    QString expression; // EXPRESSIE: connector + condition
    QString text;       // TEKST: what the user sees
    QString veld;       // VELD: the column whose value is asked at use, else empty
};

enum class Connector { None, And, Or };

// Builds a part from the chosen field, comparison and (possibly empty) value. A typed value is
// checked by the field's kind (numbers, dates) and stored with its quotes doubled.
Result<Part> buildPart(Connector connector, const Field& field, int comparison,
                       const QString& value);

// The line the editor shows for the part being built.
QString lineText(Connector connector, const Field* field, int comparison, const QString& value);

// A saved selection as stored.
struct Selection
{
    int id = 0;
    QString name;
    QList<Part> parts; // up to seven, empty ones dropped
    Mode mode = Mode::Leden;
    bool system = false;

    bool isGroupSelection() const;
    QStringList expressions() const;
};

Result<QList<Selection>> load(Database& db, Mode mode, bool groupsInUse);
Result<Selection> loadOne(Database& db, int id);
// Adds through SP_SELECTIE_ADD; gives the new id.
Result<int> add(Database& db, const QString& name, const QList<Part>& parts, Mode mode);
// System selections can be neither renamed nor deleted ("SelNoEdit").
Status rename(Database& db, const Selection& s, const QString& newName);
Status remove(Database& db, const Selection& s);

// What choosing a selection gives the caller.
struct Chosen
{
    int id = 0;
    QString name; // the selection's name, with the values filled in
    selection::Expression expression;
    QString groupCode;
    bool isEmpty() const { return expression.isEmpty(); }
    QString text() const { return expression.toText(); }
};

// The open value a part asks for, and how its entry box behaves.
struct Prompt
{
    int part = 0;
    QString text;   // the part's TEKST
    QString column; // VELD
    QChar kind = u'C';
    bool groupCode = false;
    bool upperCase = false;
    bool month = false; // a column whose name holds MONTH: 1 to 12
    int maxLength = 0;
};
QList<Prompt> prompts(const Selection& s, const QList<Field>& fields);

// Checks one typed value the way its box does when left (numbers, dates, months).
Status checkValue(const Prompt& p, const QString& value);

// Builds the chosen selection from the values typed per part. An expression that cannot be
// used gives "SelFout" and nothing is chosen.
Result<Chosen> choose(const Selection& s, const QHash<int, QString>& values,
                      const QList<Field>& fields);
// Selection `id` without asking anything (invoices first, then members).
Result<Chosen> standard(Database& db, int id, const QList<Field>& fields);

// Restricts a cached dataset to the chosen selection, keeping any filter it already has:
// "(" old ") AND (" new ")". `inGroup` answers group membership.
void applyFilter(CachedDataset& dataset, const Chosen& chosen,
                 std::function<bool(const QVariant& recordId, const QString& code)> inGroup = {});

// The group codes the chooser offers (empty when groups are not kept).
QStringList groupCodes(Database& db);
// Membership of every member, for filters on cached rows.
std::function<bool(const QVariant&, const QString&)> groupMembership(Database& db);

} // namespace selections
