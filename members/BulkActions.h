#pragma once

#include "core/Progress.h"
#include "core/Result.h"
#include "core/Selections.h"
#include "members/Groepen.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class Database;

// The actions on all members of a selection at once: marking, counting, cancelling (and
// transferring to history), a collective change of one field, removing the cancellations that
// have passed, and making every history member active again. Each member is written on its own
// through the member writer; the change status comes from the one helper; the households of
// every address touched are recalculated, also when a run stops part-way.
namespace members::bulk {

// The members of a selection (active ones, or history ones in history mode), by RECORD_ID.
// The selection is one bracketed condition: an OR inside it never reaches past it.
Result<QList<qint32>> selectedMembers(Database& db, const selections::Chosen& selection,
                                      const QList<std::pair<QString, QVariantList>>& more = {});

struct Outcome
{
    int handled = 0;     // members written without error
    int transferred = 0; // of those, moved to history
    int skipped = 0;     // left out by the action's own rule
    bool cancelled = false;
    QStringList problems; // one line per member that failed or was left out, with the reason
};

enum class MarkMode { Replace, Add, Remove };
// Counts the members whose mark is now set (Remove: now cleared).
Result<Outcome> mark(Database& db, const selections::Chosen& selection, MarkMode mode,
                     Progress& progress = Progress::none());

// Sets the cancellation date; with `toHistory` a member who owes nothing (DEBET 0 or empty) also
// goes to history as the main resident of a household of one.
Result<Outcome> cancel(Database& db, const selections::Chosen& selection, const QDate& date,
                       bool toHistory, Progress& progress = Progress::none());

// A field the collective change offers.
struct ChangeField
{
    QString name;
    QString label;
    enum class Kind {
        Text,
        Choice,
        PaymentMethod,
        PaymentPeriod,
        YesNo,
        FirstCollection,
        Date,
        Amount,
        Number
    } kind = Kind::Text;
    QStringList choices; // for Choice: the values of the code table
};
Result<QList<ChangeField>> changeFields(Database& db);

// The value as stored, checked by the field's kind: "K"/"I", a period letter, -1/0 (also
// "Ja"/"Nee"), "F", a date, an amount, a whole number or text. Refused with a Dutch message.
Result<QVariant> changeValue(const ChangeField& field, const QString& typed);
// "Collectief wijzigen van <label> in de waarde <v>" or "... in een lege waarde", with the
// IBAN remark for direct debit.
QString changeText(const ChangeField& field, const QString& typed);

// Sets the field of every member of the selection. Direct debit goes only to members with an
// IBAN, whose mandate fields are filled as the card fills them; the others are left out and
// named in `problems`.
Result<Outcome> change(Database& db, const selections::Chosen& selection, const ChangeField& field,
                       const QString& typed, Progress& progress = Progress::none());

// Members of the selection cancelled on or before `date` who owe nothing: moved to history, or
// (without `toHistory`, or in history mode) removed with everything that belongs to them, one
// transaction per member. A date in the future is refused. Stops at the first failure.
Result<Outcome> removeCancellations(Database& db, const selections::Chosen& selection,
                                    const QDate& date, bool toHistory,
                                    Progress& progress = Progress::none());

// Group composition: every member of the selection put in the group `code`, taken out of it, or
// out of every group (`code` then unused). Refused with "Er zijn geen groepen aanwezig." when no
// group exists, and for a group that does not exist. `handled` counts every member visited,
// changed or not; a cancel stops between members.
Result<Outcome> groupComposition(Database& db, const selections::Chosen& selection,
                                 Groepsactie action, const QString& code,
                                 Progress& progress = Progress::none());

// Every history member active again, in one transaction; the households are then recalculated.
Result<int> activateHistory(Database& db, Progress& progress = Progress::none());

} // namespace members::bulk
