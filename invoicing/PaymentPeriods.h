#pragma once

#include "core/Result.h"

#include <QString>
#include <array>

class tpclsysteemvar;

// The four payment periods of the association (year, half year, quarter and month unless it
// chose otherwise): per period the letter a member carries in BETAALPER, the name the screens
// show and how many times a year a member of that period pays. Kept in Diversen/PeriodeLetterN,
// PeriodeNaamN and PeriodeAantN for N = 1..4.
class PaymentPeriods
{
public:
    static constexpr int count = 4;

    struct Period
    {
        QString letter;
        QString name;
        QString perYear; // as stored: text, checked only when it is used
    };

    static PaymentPeriods defaults();
    // The stored values; an absent or empty one reads as its default.
    static PaymentPeriods load(const tpclsysteemvar& settings);

    // Writes letters, names and counts. When a letter changed, the standard period of the
    // screens (SchermStandaard/BETAALPER_STANDAARD, a letter in double quotes) follows the letter
    // at the same position of `before`.
    Status save(tpclsysteemvar& settings, const PaymentPeriods& before) const;

    // Period 1..4.
    const Period& period(int number) const { return m_periods.at(number - 1); }
    Period& period(int number) { return m_periods.at(number - 1); }

    // The four letters in period order ("JHKM"), as member periods are checked against.
    QString letterString() const;
    // The period (1..4) of a member's letter; 0 for an empty letter or one that is no period.
    int numberOf(const QString& letter) const;
    // How many times a year members of the period pay: a whole number of at least 1, or the
    // refusal naming the period (a stored 0 or "x" never reaches a division).
    Result<int> perYear(int number) const;
    // The counts of the periods whose letters are in `letters` (all four when empty).
    Status checkCounts(const QString& letters = {}) const;
    // "Er mogen niet dezelfde letters gebruikt worden voor verschillende periodes." when two
    // periods share a letter.
    Status checkLetters() const;

private:
    std::array<Period, count> m_periods;
};
