#pragma once

#include "core/Money.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// One cell's value in a workbook, as the writer takes it and the reader gives it back.
class XlsValue
{
public:
    enum class Type : quint8 { Empty, Text, Number, Date, Boolean, Error };

    XlsValue() = default;
    static XlsValue text(const QString& text);
    static XlsValue number(double value);
    // A date, with a time of day when the time is valid.
    static XlsValue date(const QDate& date, const QTime& time = {});
    static XlsValue boolean(bool value);
    // One of the spreadsheet error codes (0x07 is #DIV/0!, 0x2A is #N/A, ...).
    static XlsValue error(quint8 code);

    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == Type::Empty; }

    const QString& text() const { return m_text; }
    double number() const { return m_number; }
    QDate date() const { return m_date; }
    QTime time() const { return m_time; }
    bool boolean() const { return m_type == Type::Boolean && m_number != 0; }
    quint8 errorCode() const { return m_type == Type::Error ? quint8(m_number) : 0; }

    // The value as a user reads it: numbers with a decimal comma, dates "dd-mm-yyyy".
    QString toString() const;
    // A number as an amount in whole cents (half to even); none for any other value.
    std::optional<Money> toMoney() const;

    bool operator==(const XlsValue& other) const;

private:
    Type m_type = Type::Empty;
    QString m_text;
    double m_number = 0;
    QDate m_date;
    QTime m_time;
};

namespace xls {
// "#DIV/0!" and the like; empty for a code that is no spreadsheet error.
QString errorText(quint8 code);
} // namespace xls
