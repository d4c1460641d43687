/*
 * Runs bulk actions over the members of a selection: marking, cancelling, changing one field,
 * removing or transferring cancelled members, reactivating history and changing group membership.
 * Marking, cancelling and changing go through runOver, which hands each member id to a callback.
 * changeOne reads the member, lets a change function edit a copy, writes it with households left
 * to the caller, and collects the old and new addresses. After the loop, recalculate settles the
 * households of the collected addresses. changeFields, changeValue and changeText describe, parse
 * and explain what a collective change may set.
 */
#include "members/BulkActions.h"

#include "core/Clock.h"
#include "core/Database.h"
#include "core/Formats.h"
#include "core/Messages.h"
#include "core/Money.h"
#include "members/Bewoners.h"
#include "members/ChangeStatus.h"
#include "members/ExtraFields.h"
#include "members/MemberColumns.h"
#include "members/MemberRecord.h"
#include "members/MemberRules.h"
#include "members/MemberSelect.h"
#include "members/MemberSelections.h"
#include "members/MemberWriter.h"

#include <QSqlRecord>

namespace members::bulk {

namespace {

using Change = std::function<Status(MemberRecord& after, const MemberRecord& before)>;

// A change that the action's own rule leaves out (not a failure).
constexpr const char* kLeftOut = "leftOut";

// Names a member in messages as the trimmed member number followed by the name maaknaam builds.
QString who(const MemberRecord& m)
{
    return QStringLiteral("%1 %2").arg(m.text(QStringLiteral("LIDNR")).trimmed(),
                                       maaknaam(2, m.text(QStringLiteral("NAAM")),
                                                m.text(QStringLiteral("VOORLETTERS")), {},
                                                m.text(QStringLiteral("TUSSENVOEGSEL"))));
}

void remember(QList<Bewonersadres>& list, const Bewonersadres& a)
{
    // Equality is that of Bewonersadres, so a suffix differing only in case counts as the same
    // address and is kept once.
    if (!list.contains(a))
        list << a;
}

// Reads the member, applies the change and writes what differs, with the change status from
// the helper when `status` is set.
Status changeOne(MemberWriter& writer, qint32 id, const Change& apply, bool status,
                 QList<Bewonersadres>& touched, MemberRecord* written = nullptr)
{
    auto stored = writer.read(id);
    if (!stored)
        return stored.error();
    // The read succeeded but found no row for the id; this is reported as a NotFound error, not as
    // a skip.
    if (!stored->has_value())
        return UserError::text(QStringLiteral("Het lid bestaat niet meer."))
            .as(ErrorKind::NotFound);
    const MemberRecord& before = **stored;
    // apply edits a copy while reading the unchanged original, so it can decide by the stored
    // values.
    MemberRecord after = before;
    if (const Status s = apply(after, before); !s)
        return s;
    // The change status is computed from the full before and after records once apply has
    // finished.
    if (status)
        after.setValue(QStringLiteral("GEWIJZIGD"), wijzigstatus(before, after, false, true));
    MemberSaveOptions options;
    options.original = before;
    // Households are not recalculated per member; the addresses are gathered in touched and
    // recalculated once by the caller.
    options.households = HouseholdUpdate::LeaveToCaller;
    auto saved = writer.update(after, options);
    if (!saved)
        return saved.error();
    for (const Bewonersadres& a : saved->touchedAddresses)
        remember(touched, a);
    // Both the old and the new address go in, since a member who moves changes two households; the
    // writer's own list may add more.
    remember(touched, bewonersadresVan(before));
    remember(touched, bewonersadresVan(after));
    if (written)
        *written = after;
    return {};
}

void recalculate(Database& db, const QList<Bewonersadres>& touched, Outcome& outcome)
{
    // Only complete addresses are recalculated. A failure is reported as a problem, and the
    // remaining addresses still run.
    for (const Bewonersadres& a : touched)
        if (a.isVolledig())
            if (const Status s = herberekenbewoners(db, a); !s)
                outcome.problems << QStringLiteral("Probleem bij bepalen hoofdbewoner: ") +
                                        messages::resolve(s.error());
}

// Runs the change over every member of the list; a failing member is named and skipped.
Outcome
runOver(Database& db, const QList<qint32>& ids, const QString& caption, bool cancellable,
        Progress& progress,
        const std::function<Status(MemberWriter&, qint32, QList<Bewonersadres>&, Outcome&)>& one)
{
    // One writer is shared by all members, and the callback both applies the change and counts
    // into the outcome.
    Outcome outcome;
    MemberWriter writer(db);
    QList<Bewonersadres> touched;
    progress.start(caption, int(ids.size()), cancellable);
    int i = 0;
    for (qint32 id : ids) {
        // Cancelling is checked only when the action allows it; members handled before the cancel
        // stay written.
        if (cancellable && progress.cancelled()) {
            outcome.cancelled = true;
            break;
        }
        progress.step(++i);
        if (const Status s = one(writer, id, touched, outcome); !s) {
            // The kLeftOut message id marks a member the action's rule leaves out: it adds to
            // skipped, not to problems. Any other error is listed as the id, the resolved message
            // and the detail when there is one.
            if (s.error().messageId == QLatin1String(kLeftOut))
                ++outcome.skipped;
            else
                outcome.problems << QStringLiteral("%1: %2").arg(id).arg(
                    messages::resolve(s.error()) +
                    (s.error().detail.isEmpty() ? QString() : u' ' + s.error().detail));
        }
    }
    // Also after a cancel or failures: what was written has its households settled.
    recalculate(db, touched, outcome);
    progress.finish();
    return outcome;
}

// The fixed fields offered for a collective change, in display order. For a Choice, the query
// yields the allowed codes, which changeFields reads.
const struct
{
    const char* name;
    ChangeField::Kind kind;
    const char* table; // the code table of a Choice
} kChangeFields[] = {
    {"CATEGORIE", ChangeField::Kind::Choice, "select CAT from CATEGORIEEN order by CAT"},
    {"LID_SINDS", ChangeField::Kind::Date, nullptr},
    {"BEDRAGCODE", ChangeField::Kind::Choice,
     "select BEDRAGCODE from BEDRAGCODES order by BEDRAGCODE"},
    {"BETAALWIJZE", ChangeField::Kind::PaymentMethod, nullptr},
    {"BETAALPER", ChangeField::Kind::PaymentPeriod, nullptr},
    {"TITEL", ChangeField::Kind::Choice, "select TITEL from TITELS order by TITEL"},
    {"CONTRIBUTIE", ChangeField::Kind::Amount, nullptr},
    {"OPZEGDATUM", ChangeField::Kind::Date, nullptr},
    {"BONDSLID", ChangeField::Kind::YesNo, nullptr},
    {"SEQUENCE_TP", ChangeField::Kind::FirstCollection, nullptr},
};

} // namespace

Result<QList<qint32>> selectedMembers(Database& db, const selections::Chosen& selection,
                                      const QList<std::pair<QString, QVariantList>>& more)
{
    MemberSelect select = MaakLedenSelectSQL(db, true);
    beperk(select, selection);
    // Each extra condition arrives as text with its bound values and is added to the member query
    // built for the selection.
    for (const auto& [text, params] : more)
        select.addCondition(text, params);
    // Ordering by RECORD_ID makes every action visit the members in ascending key order.
    if (const Status s = select.setOrder(QStringLiteral("RECORD_ID")); !s)
        return s.error();
    QList<qint32> ids;
    const Status s = db.forEachRow(select.statement(), [&](const QSqlRecord& r) {
        ids << r.value(QStringLiteral("RECORD_ID")).toInt();
        return true;
    });
    if (!s)
        return s.error();
    return ids;
}

Result<Outcome> mark(Database& db, const selections::Chosen& selection, MarkMode mode,
                     Progress& progress)
{
    auto ids = selectedMembers(db, selection);
    if (!ids)
        return ids.error();
    // Marking is not cancellable and writes no change status.
    return runOver(db, *ids, QStringLiteral("Merken (%1)").arg(selection.name), false, progress,
                   [&](MemberWriter& w, qint32 id, QList<Bewonersadres>& touched, Outcome& o) {
                       MemberRecord written;
                       const Status s = changeOne(
                           w, id,
                           [mode](MemberRecord& after, const MemberRecord& before) -> Status {
                               const bool marked = before.flag(QStringLiteral("GEMERKT"));
                               // Replace flips the mark: a marked member becomes 0 and an unmarked
                               // one -1. Add sets -1 and Remove sets 0.
                               const int value = mode == MarkMode::Replace ? (marked ? 0 : -1)
                                                 : mode == MarkMode::Add   ? -1
                                                                           : 0;
                               after.setValue(QStringLiteral("GEMERKT"), value);
                               return {};
                           },
                           false, touched, &written);
                       if (!s)
                           return s;
                       // handled counts members whose mark ends as the mode intends: with Add or
                       // Remove every member written, with Replace only those that became marked.
                       if (written.flag(QStringLiteral("GEMERKT")) != (mode == MarkMode::Remove))
                           ++o.handled;
                       return Status{};
                   });
}

Result<Outcome> cancel(Database& db, const selections::Chosen& selection, const QDate& date,
                       bool toHistory, Progress& progress)
{
    // The date is checked before any member is read, so a bad date changes nothing.
    if (!date.isValid())
        return UserError::text(QStringLiteral("Geen geldige opzegdatum."))
            .as(ErrorKind::Validation);
    auto ids = selectedMembers(db, selection);
    if (!ids)
        return ids.error();
    return runOver(
        db, *ids, QStringLiteral("Opzeggen/Overzetten (%1)").arg(selection.name), false, progress,
        [&](MemberWriter& w, qint32 id, QList<Bewonersadres>& touched, Outcome& o) {
            bool moved = false;
            const Status s = changeOne(
                w, id,
                [&](MemberRecord& after, const MemberRecord& before) -> Status {
                    after.setValue(QStringLiteral("OPZEGDATUM"), date);
                    const auto debt = Money::fromVariant(before.value(QStringLiteral("DEBET")));
                    // Only a member without debt moves to history. A DEBET that is null or
                    // unreadable counts as none, while any non-zero amount keeps the member active
                    // with just the date set.
                    if (toHistory && (!debt || debt->cents() == 0)) {
                        after.setValue(QStringLiteral("HISTORIE"), -1);
                        // In history the member starts as a household of its own; the
                        // recalculation at the end of runOver settles the rest.
                        after.setValue(QStringLiteral("HOOFDBEW"), -1);
                        after.setValue(QStringLiteral("MEDEBEW"), 0);
                        moved = true;
                    }
                    return {};
                },
                true, touched);
            if (!s)
                return s;
            // transferred counts the part of the handled members that moved to history.
            ++o.handled;
            if (moved)
                ++o.transferred;
            return Status{};
        });
}

Result<QList<ChangeField>> changeFields(Database& db)
{
    QList<ChangeField> out;
    // Every Choice query and the extra-field read must succeed, or no list is returned at all.
    for (const auto& f : kChangeFields) {
        ChangeField c;
        c.name = QString::fromLatin1(f.name);
        const MemberColumn* column = ledenColumn(c.name);
        // A field missing from the column list is labelled by its own name.
        c.label = column ? column->label : c.name;
        c.kind = f.kind;
        if (f.table) {
            auto rows = db.select({f.table});
            if (!rows)
                return rows.error();
            for (const QSqlRecord& r : *rows)
                c.choices << r.value(0).toString();
        }
        out << c;
    }
    auto extras = leesExtraVelden(db);
    if (!extras)
        return extras.error();
    for (const ExtraVeld& v : *extras) {
        if (!v.zichtbaar)
            continue;
        ChangeField c;
        c.name = v.veldnaam.toUpper();
        c.label = v.omschrijving.isEmpty() ? v.veldnaam : v.omschrijving;
        // A date field gives Date. A numeric field gives Amount when it allows decimals and Number
        // otherwise. Anything else is Text.
        c.kind = v.isDatum() ? ChangeField::Kind::Date
                 : v.isNumeriek()
                     ? (v.maxDecimalen > 0 ? ChangeField::Kind::Amount : ChangeField::Kind::Number)
                     : ChangeField::Kind::Text;
        out << c;
    }
    return out;
}

Result<QVariant> changeValue(const ChangeField& field, const QString& typed)
{
    // Every kind works on the trimmed text.
    const QString t = typed.trimmed();
    switch (field.kind) {
    case ChangeField::Kind::PaymentMethod: {
        // Only the first character counts, upper-cased: 'kas' gives K and 'i' gives I.
        const QString v = t.left(1).toUpper();
        if (v != u"K" && v != u"I")
            return UserError::text(QStringLiteral("De betaalwijze moet K of I zijn."))
                .as(ErrorKind::Validation);
        return QVariant(v);
    }
    case ChangeField::Kind::PaymentPeriod: {
        const QString v = t.left(1).toUpper();
        // The empty check is needed because containing an empty string is true, which would let an
        // empty entry through.
        if (v.isEmpty() || !QStringLiteral("JHKM").contains(v))
            return UserError::text(QStringLiteral("De betaalperiode moet J, H, K of M zijn."))
                .as(ErrorKind::Validation);
        return QVariant(v);
    }
    case ChangeField::Kind::YesNo: {
        const QString v = t.toUpper();
        // Yes is stored as -1 and no as 0; 'ja', 'j' and '-1' all give -1.
        if (v == u"JA" || v == u"-1" || v == u"J")
            return QVariant(-1);
        if (v == u"NEE" || v == u"0" || v == u"N")
            return QVariant(0);
        return UserError::text(QStringLiteral("Kies Ja of Nee.")).as(ErrorKind::Validation);
    }
    case ChangeField::Kind::FirstCollection:
        // The typed text is ignored: a first collection always stores F.
        return QVariant(QStringLiteral("F"));
    case ChangeField::Kind::Date: {
        // Empty text gives a null value, which clears the field; the same holds for Amount and
        // Number below.
        if (t.isEmpty())
            return QVariant();
        const auto d = formats::parseDate(t);
        if (!d)
            return UserError::text(QStringLiteral("'%1' is geen geldige datum.").arg(t))
                .as(ErrorKind::Validation);
        return QVariant(*d);
    }
    case ChangeField::Kind::Amount: {
        if (t.isEmpty())
            return QVariant();
        const auto m = Money::parse(t);
        if (!m)
            return UserError::text(QStringLiteral("'%1' is geen geldig bedrag.").arg(t))
                .as(ErrorKind::Validation);
        return QVariant::fromValue(*m);
    }
    case ChangeField::Kind::Number: {
        if (t.isEmpty())
            return QVariant();
        const auto n = formats::parseInteger(t);
        // Values outside ±2147483647 are refused before the cast to int; 3000000000, for example,
        // gives the error.
        if (!n || *n < -2147483647 || *n > 2147483647)
            return UserError::text(QStringLiteral("'%1' is geen geldig geheel getal.").arg(t))
                .as(ErrorKind::Validation);
        return QVariant(int(*n));
    }
    case ChangeField::Kind::Choice:
        // An empty entry is allowed, and with no codes loaded any text passes. Otherwise the text
        // must equal a code exactly, including case.
        if (!t.isEmpty() && !field.choices.isEmpty() && !field.choices.contains(t))
            return UserError::text(QStringLiteral("'%1' staat niet in de lijst.").arg(t))
                .as(ErrorKind::Validation);
        return QVariant(t);
    case ChangeField::Kind::Text:
        return QVariant(t);
    }
    return QVariant(t);
}

QString changeText(const ChangeField& field, const QString& typed)
{
    QString shown;
    if (field.kind == ChangeField::Kind::YesNo) {
        auto v = changeValue(field, typed);
        // A YesNo entry that fails to parse is shown as Nee.
        shown = v && v->toInt() != 0 ? QStringLiteral("Ja") : QStringLiteral("Nee");
    } else if (field.kind == ChangeField::Kind::FirstCollection) {
        shown = QStringLiteral("Eerste incasso");
    } else {
        auto v = changeValue(field, typed);
        // A failed or null value shows as empty, giving 'in een lege waarde'. Dates use the date
        // format and amounts their Money entry string.
        shown = v && v->isValid()
                    ? (v->typeId() == QMetaType::QDate       ? formats::date(v->toDate())
                       : v->typeId() == qMetaTypeId<Money>() ? v->value<Money>().toEntryString()
                                                             : v->toString())
                    : QString();
    }
    QString text = QStringLiteral("Collectief wijzigen van ") + field.label +
                   (shown.isEmpty() ? QStringLiteral(" in een lege waarde")
                                    : QStringLiteral(" in de waarde ") + shown);
    // The IBAN note appears only for direct debit, which the first-letter parse shows as I.
    if (field.kind == ChangeField::Kind::PaymentMethod && shown == u"I")
        text += QStringLiteral(",\r\nals het IBAN is ingevuld");
    return text;
}

Result<Outcome> change(Database& db, const selections::Chosen& selection, const ChangeField& field,
                       const QString& typed, Progress& progress)
{
    // The value is parsed once, before the selection is read, so an invalid entry touches no
    // member.
    auto value = changeValue(field, typed);
    if (!value)
        return value.error();
    const bool directDebit =
        field.kind == ChangeField::Kind::PaymentMethod && value->toString() == u"I";
    auto ids = selectedMembers(db, selection);
    if (!ids)
        return ids.error();
    const QVariant v = *value;
    return runOver(
        db, *ids, QStringLiteral("Collectief Wijzigen (%1)").arg(selection.name), true, progress,
        [&](MemberWriter& w, qint32 id, QList<Bewonersadres>& touched, Outcome& o) {
            QString leftOut;
            const Status s = changeOne(
                w, id,
                [&](MemberRecord& after, const MemberRecord& before) -> Status {
                    if (directDebit) {
                        // A member without IBAN is left out. leftOut names the member in problems,
                        // and the kLeftOut error makes runOver also count it as skipped.
                        if (before.text(QStringLiteral("BGNUMMER")).trimmed().isEmpty()) {
                            leftOut = who(before) + QStringLiteral(": geen IBAN");
                            return UserError::text(QString::fromLatin1(kLeftOut));
                        }
                        // The mandate as the card prepares it when direct debit is chosen.
                        if (before.text(QStringLiteral("MANDATE_ID")).trimmed().isEmpty())
                            after.setValue(QStringLiteral("MANDATE_ID"),
                                           maakmachtigingskenmerk(
                                               before.text(QStringLiteral("LIDNR")).trimmed(),
                                               QString::number(id), Clock::today()));
                        // An empty sequence type starts a first collection, signed today.
                        if (before.text(QStringLiteral("SEQUENCE_TP")).trimmed().isEmpty()) {
                            after.setValue(QStringLiteral("DATE_SGN"), Clock::today());
                            after.setValue(QStringLiteral("SEQUENCE_TP"), QStringLiteral("F"));
                        }
                        if (before.text(QStringLiteral("LANDCODE_ID")).trimmed().isEmpty())
                            after.setValue(QStringLiteral("LANDCODE_ID"), QStringLiteral("NL"));
                    }
                    // The chosen field is set after the defaults, so when it is one of them the
                    // chosen value wins.
                    after.setValue(field.name, v);
                    return {};
                },
                true, touched);
            if (!s) {
                // leftOut is filled only on the no-IBAN path; runOver reports the other errors.
                if (!leftOut.isEmpty())
                    o.problems << leftOut;
                return s;
            }
            ++o.handled;
            return Status{};
        });
}

Result<Outcome> removeCancellations(Database& db, const selections::Chosen& selection,
                                    const QDate& date, bool toHistory, Progress& progress)
{
    if (!date.isValid())
        return UserError::text(QStringLiteral("Geen geldige datum.")).as(ErrorKind::Validation);
    if (date > Clock::today())
        return UserError::text(QStringLiteral("Datum mag niet in de toekomst liggen."))
            .as(ErrorKind::Validation);
    // In history mode the members are there already: they can only be removed.
    const bool transfer = toHistory && !historieModus();
    // Only members cancelled on or before the date and without debt are selected, so the no-debt
    // rule is applied by the query here rather than per member.
    auto ids = selectedMembers(
        db, selection,
        {{QStringLiteral("L.\"OPZEGDATUM\" IS NOT NULL AND L.\"OPZEGDATUM\" <= ?"), {date}},
         {QStringLiteral("L.\"DEBET\" IS NULL OR L.\"DEBET\" = 0"), {}}});
    if (!ids)
        return ids.error();
    Outcome outcome;
    MemberWriter writer(db);
    QList<Bewonersadres> touched;
    progress.start(QStringLiteral("Verwijderen"), int(ids->size()), false);
    int i = 0;
    for (qint32 id : *ids) {
        progress.step(++i);
        Status s;
        // Transferred members reach their households through touched and the recalculation below.
        // Deletes pass HouseholdUpdate::Recalculate to the writer instead of filling touched.
        if (transfer) {
            s = changeOne(
                writer, id,
                [](MemberRecord& after, const MemberRecord&) -> Status {
                    after.setValue(QStringLiteral("HISTORIE"), -1);
                    after.setValue(QStringLiteral("HOOFDBEW"), -1);
                    after.setValue(QStringLiteral("MEDEBEW"), 0);
                    return {};
                },
                false, touched);
        } else {
            // The full delete: extra fields and memberships go with the member.
            s = writer.remove(id, HouseholdUpdate::Recalculate);
        }
        // Unlike runOver, the first failure stops the loop. Members handled so far stay done and
        // still get their households recalculated.
        if (!s) {
            outcome.problems << QStringLiteral("%1: %2").arg(id).arg(messages::resolve(s.error()));
            break;
        }
        ++outcome.handled;
        if (transfer)
            ++outcome.transferred;
    }
    recalculate(db, touched, outcome);
    progress.finish();
    return outcome;
}

Result<int> activateHistory(Database& db, Progress& progress)
{
    int count = 0;
    {
        // The update sits in its own block, so its transaction is destroyed before the
        // recalculation, which opens a transaction per batch.
        Transaction tx(db);
        if (!tx.isActive())
            return tx.startStatus().error();
        auto r = db.execute({"UPDATE LEDEN SET HISTORIE = 0 WHERE HISTORIE <> 0"});
        if (!r)
            return r.error();
        // count is the number of rows the update changed.
        count = *r;
        if (const Status s = tx.commit(); !s)
            return s.error();
    }
    // The members who came back join the households at their addresses.
    if (count > 0)
        if (auto r = herberekenalleadressen(db, progress); !r)
            return r.error();
    return count;
}

Result<Outcome> groupComposition(Database& db, const selections::Chosen& selection,
                                 Groepsactie action, const QString& code, Progress& progress)
{
    auto groups = groepen(db);
    if (!groups)
        return groups.error();
    // Having no groups at all is refused before any member is read.
    if (groups->isEmpty())
        return UserError::text(QStringLiteral("Er zijn geen groepen aanwezig."));
    QString stored; // the code as the group table holds it
    // Codes match trimmed and without regard to case; with several matches the last one is kept.
    for (const Groep& g : *groups)
        if (g.code.trimmed().compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            stored = g.code;
    // Removing from all groups needs no code; every other action needs an existing group.
    if (action != Groepsactie::UitAlleGroepen && stored.isEmpty())
        return UserError::text(QStringLiteral("De groep '%1' bestaat niet.").arg(code.trimmed()));
    auto ids = selectedMembers(db, selection);
    if (!ids)
        return ids.error();
    auto visited = groepssamenstelling(db, *ids, action, stored, progress);
    if (!visited)
        return visited.error();
    Outcome o;
    o.handled = *visited;
    // groepssamenstelling gives the number of members visited, and fewer than selected means the
    // run stopped early, which is reported as cancelled.
    o.cancelled = *visited < ids->size();
    return o;
}

} // namespace members::bulk
