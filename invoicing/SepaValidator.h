#pragma once

#include "core/Result.h"
#include "invoicing/Sepa.h"

#include <QDate>
#include <QList>
#include <QString>

// The validation pass of a SEPA file: every value is checked and made ready for writing before
// anything is written, and every refusal is kept, naming whom it is about ("Lid 1234 (J.
// Jansen)", "Vereniging") and what is wrong. A file is written only when nothing was refused.
class SepaValidator
{
public:
    struct Refusal
    {
        QString who;
        QString message; // the whole sentence, beginning with `who`
    };

    // A name or free text: folded, trimmed and cut to maxLength. Refused when required and
    // nothing is left of it.
    QString text(const QString& who, const QString& field, const QString& value, int maxLength,
                 bool required);
    // An identifier (mandate, message, transaction): folded and trimmed; refused when required
    // and empty, when longer than maxLength, or when it begins or ends with "/" or holds "//".
    QString identifier(const QString& who, const QString& field, const QString& value,
                       int maxLength = 35, bool required = true);
    // An IBAN without blanks, in upper case; refused when it is no valid IBAN (with
    // `invalidMessage`, whose "%1" is the IBAN, when one is given).
    QString iban(const QString& who, const QString& field, const QString& value,
                 const QString& invalidMessage = {});
    // A BIC without blanks, in upper case; refused when it is given and invalid, or required and
    // missing.
    QString bic(const QString& who, const QString& field, const QString& value, bool required);
    // A two-letter country code in upper case.
    QString country(const QString& who, const QString& value);
    void date(const QString& who, const QString& field, const QDate& value);
    // The parts of an address folded and cut to their lengths; the town is required as soon as
    // any part is given (or always, with `required`). The country is the caller's to check.
    sepa::Address address(const QString& who, const sepa::Address& a, bool required = false);
    void refuse(const QString& who, const QString& message);

    bool ok() const { return m_refusals.isEmpty(); }
    const QList<Refusal>& refusals() const { return m_refusals; }
    // The first refusal, and how many more there are; all of them in the detail.
    UserError error() const;

private:
    QList<Refusal> m_refusals;
};
