#pragma once

#include "core/Database.h"
#include "core/Result.h"

#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>

// Calls stored procedures by name with bound values. The values are matched to the procedure's
// parameters in the server's order and converted by each parameter's declared type.
namespace procedures {

struct Parameter
{
    QString name;
    bool output = false;
    int fieldType = 0; // RDB$FIELD_TYPE
    int scale = 0;
    int subType = 0;
};

struct Signature
{
    QString name; // as stored
    bool selectable = false;
    QList<Parameter> inputs;
    QList<Parameter> outputs;
};

Result<Signature> signature(Database& db, const QString& procedure);
// Forget what was read about the procedures (after the schema changed).
void clearCache();

// Typed values to the inputs in order; gives the output row (empty for none).
Result<QSqlRecord> call(Database& db, const QString& procedure, const QVariantList& values);
// Text values converted by the declared type of each input: integers read as integers (0 when
// not one), booleans true only for "True", floats and decimals in the Dutch notation, dates as
// "dd-mm-yyyy"; parameters of other types stay empty.
Result<QSqlRecord> callText(Database& db, const QString& procedure, const QStringList& values);
// Every row of a selectable procedure.
Result<QList<QSqlRecord>> selectRows(Database& db, const QString& procedure,
                                     const QVariantList& values);

// The conversion of one text value for a parameter (exposed for the tests).
Result<QVariant> convertText(const Parameter& p, const QString& text);

} // namespace procedures

// The two calls every write of the program goes through. A failure is shown at once (a duplicate
// key as "BestaatAl", a procedure's own exception with its message, any other server error with
// its text) and nothing is written; the caller decides whether to go on.
bool CallProcedure(Database& db, const QString& procedure, const QVariantList& values);
bool CallProcedureText(Database& db, const QString& procedure, const QStringList& values);
