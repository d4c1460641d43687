/*
 * Parses SWIFT MT940 bank statement text into a StatementFile. Mt940Reader::read refuses bytes
 * with stray control characters, decodes the text and hands it to Parser, which splits it into
 * lines, strips the SWIFT envelope and gathers each tagged field with its continuation lines. A
 * field is applied only once the next tag, an end of message or the end of input closes it: ":20:"
 * opens a statement, balances and ":61:" entries fill it, and an ":86:" right after an entry fills
 * in that entry's details. A statement is kept only with an account, an opening and a closing
 * balance.
 */
#include "invoicing/Mt940Reader.h"

#include "core/Iban.h"
#include "core/TextUtil.h"
#include "invoicing/BankFile.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Limits on one line, on one field's total characters and on its line count; input beyond them is
// refused with an error at the offending line instead of being read.
constexpr qsizetype kMaxLineLength = 4000;
constexpr qsizetype kMaxFieldLength = 20000;
constexpr int kMaxFieldLines = 500;
// A SWIFT line holds 65 characters; a full line goes on with the same word on the next one.
constexpr qsizetype kFullLine = 65;

// Every parse error names the 1-based line where the offending line, field or statement began.
UserError failAt(int line, const QString& what)
{
    return bankfile::unreadable(BankFileFormat::Mt940,
                                QStringLiteral("regel %1: %2").arg(line).arg(what));
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isUpperLetter(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

bool allDigits(QStringView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), isDigit);
}

// One tagged field as read; lines after the first are continuation lines, lineNumber is where its
// tag stood, and length sums the characters checked against kMaxFieldLength.
struct Field
{
    QString tag;
    QStringList lines; // the first holds what follows the tag
    int lineNumber = 0;
    qsizetype length = 0;
};

std::optional<QDate> yymmdd(QStringView s)
{
    if (s.size() != 6 || !allDigits(s))
        return std::nullopt;
    // Bank statements are recent: 70..99 are the last century, the rest this one.
    const int yy = s.left(2).toInt();
    // Examples: "240229" gives 29 February 2024, "690101" gives 1 January 2069, and "241301" fails
    // because month 13 makes an invalid date.
    const QDate d(yy < 70 ? 2000 + yy : 1900 + yy, s.mid(2, 2).toInt(), s.mid(4, 2).toInt());
    return d.isValid() ? std::optional(d) : std::nullopt;
}

// The leading amount of s ("1147,95", "2,", "000000000127,50"), and its length.
std::optional<Money> leadingAmount(QStringView s, qsizetype* length)
{
    // Consumes digits and commas, e.g. "000000000127,50NTRF" stops at "N" with length 15. The
    // length reports what was consumed even when the amount is then refused.
    qsizetype n = 0;
    while (n < s.size() && (isDigit(s[n]) || s[n] == u','))
        ++n;
    // Some banks write a decimal point; accepted only where no comma is.
    if (n < s.size() && s[n] == u'.' && !s.left(n).contains(u',')) {
        ++n;
        while (n < s.size() && isDigit(s[n]))
            ++n;
    }
    *length = n;
    QStringView a = s.left(n);
    // Leading zeros pad the field ("0000000001000,89") and do not count towards its length.
    while (a.size() > 1 && a[0] == u'0' && isDigit(a[1]))
        a = a.mid(1);
    // Refused: nothing read, more than 15 characters after the padding, two separators, or a lone
    // separator.
    if (a.isEmpty() || a.size() > 15 || a.count(u',') + a.count(u'.') > 1 || a == u"," || a == u".")
        return std::nullopt;
    QString t = a.toString();
    t.replace(u',', u'.');
    if (t.endsWith(u'.'))
        t.chop(1);
    // ",50" becomes "0.50" and "2," becomes "2", so Money always gets a plain decimal string.
    if (t.startsWith(u'.'))
        t.prepend(u'0');
    return Money::fromDecimalString(t);
}

struct Balance
{
    Money amount;
    QDate date;
    QString currency;
};

std::optional<Balance> balanceOf(QStringView s)
{
    s = s.trimmed();
    // Reads "C240131EUR1234,56": mark, date, optional currency, amount; "D" negates it. The
    // 11-character minimum also holds without a currency, so then the amount needs at least four
    // characters.
    if (s.size() < 11 || (s[0] != u'C' && s[0] != u'D'))
        return std::nullopt;
    const std::optional<QDate> date = yymmdd(s.mid(1, 6));
    if (!date)
        return std::nullopt;
    // Some banks leave the currency out; the amount then follows the date.
    const QStringView currency = s.mid(7, 3);
    const bool hasCurrency = std::all_of(currency.begin(), currency.end(), isUpperLetter);
    // Without three capitals the amount must start right after the date.
    if (!hasCurrency && !isDigit(s[7]))
        return std::nullopt;
    const qsizetype at = hasCurrency ? 10 : 7;
    qsizetype length = 0;
    const std::optional<Money> amount = leadingAmount(s.mid(at), &length);
    // Nothing but spaces may follow the amount.
    if (!amount || !s.mid(at + length).trimmed().isEmpty())
        return std::nullopt;
    return Balance{s[0] == u'D' ? -*amount : *amount, *date,
                   hasCurrency ? currency.toString() : QString()};
}

// The booking date of a ":61:" entry date (month and day) near its value date.
QDate entryDate(const QDate& value, int month, int day)
{
    // Tries the month and day in the value date's year and the years around it and keeps the one
    // nearest the value date; value 2024-12-30 with "0102" gives 2025-01-02. On a tie the earlier
    // year stays, and with no valid year the result is invalid, which transaction reports.
    QDate best;
    for (int year = value.year() - 1; year <= value.year() + 1; ++year) {
        const QDate d(year, month, day);
        if (d.isValid() && (!best.isValid() || qAbs(d.daysTo(value)) < qAbs(best.daysTo(value))))
            best = d;
    }
    return best;
}

bool isSubfieldLayout(const QString& text)
{
    // Three digits then "?" or ">", as in "106?00..."; the fourth character is used as the
    // subfield separator.
    return text.size() > 3 && allDigits(QStringView(text).left(3)) &&
           (text[3] == u'?' || text[3] == u'>');
}

// Field 86 as one text. In the coded layouts ("/CODE/", "?NN") the bank wraps its lines
// anywhere, even inside a word or a code, so the lines run on without a separator; in free text
// only a full line does, a shorter one ended where the bank broke the line.
QString joined(const Field& f, bool coded)
{
    QString text = f.lines.first();
    for (qsizetype i = 1; i < f.lines.size(); ++i) {
        // Free text example: "Contributie" (11 characters) then "2024" gives "Contributie 2024",
        // while a 65-character line runs straight into the next.
        if (!coded && f.lines[i - 1].size() < kFullLine)
            text += u' ';
        text += f.lines[i];
    }
    return text;
}

const QSet<QString>& slashCodes()
{
    // Only these codes split a field; any other "/XXXX/" is taken as part of a value.
    static const QSet<QString> codes = {
        QStringLiteral("TRTP"), QStringLiteral("IBAN"), QStringLiteral("BIC"),
        QStringLiteral("NAME"), QStringLiteral("REMI"), QStringLiteral("EREF"),
        QStringLiteral("MARF"), QStringLiteral("CSID"), QStringLiteral("ORDP"),
        QStringLiteral("BENM"), QStringLiteral("ADDR"), QStringLiteral("ISDT"),
        QStringLiteral("CNTP"), QStringLiteral("PURP"), QStringLiteral("RTRN"),
        QStringLiteral("ULTC"), QStringLiteral("ULTD"), QStringLiteral("ULTB"),
        QStringLiteral("ACCW"), QStringLiteral("PREF"), QStringLiteral("KREF"),
        QStringLiteral("SUM"),  QStringLiteral("OCMT"), QStringLiteral("CHGS"),
        QStringLiteral("EXCH"), QStringLiteral("BUSP"), QStringLiteral("IREF"),
        QStringLiteral("TRCD"), QStringLiteral("SVCL"), QStringLiteral("CUST")};
    return codes;
}

// "/CODE/value/CODE/value": the values by code, the first of each code kept.
QList<std::pair<QString, QString>> slashFields(const QString& text)
{
    static const QRegularExpression code(QStringLiteral("/([A-Z]{2,5})/"));
    QList<std::pair<QString, qsizetype>> starts; // code, start of its value
    QList<qsizetype> codeAt;
    qsizetype from = 0;
    while (true) {
        const QRegularExpressionMatch m = code.match(text, from);
        if (!m.hasMatch())
            break;
        if (slashCodes().contains(m.captured(1))) {
            starts.append({m.captured(1), m.capturedEnd(0)});
            codeAt.append(m.capturedStart(0));
            from = m.capturedEnd(0);
        } else {
            // After an unknown code the search resumes one character on, so its closing slash can
            // still open a known code: "/ABC/NAME/x" finds NAME.
            from = m.capturedStart(0) + 1;
        }
    }
    QList<std::pair<QString, QString>> fields;
    // Each value runs up to the slash of the next known code or to the end, so
    // "/NAME/Jansen/REMI/contr" gives NAME "Jansen" and REMI "contr".
    for (qsizetype i = 0; i < starts.size(); ++i) {
        const qsizetype end = i + 1 < starts.size() ? codeAt[i + 1] : text.size();
        fields.append({starts[i].first, text.mid(starts[i].second, end - starts[i].second)});
    }
    return fields;
}

QString upToSlash(const QString& s)
{
    // Keeps the part before the first slash, trimmed; a value without a slash is returned whole.
    const qsizetype slash = s.indexOf(u'/');
    return (slash < 0 ? s : s.left(slash)).trimmed();
}

void applyRemittance(StatementLine& line, const QString& remi)
{
    // A "USTD/" value is plain text kept without its slashes. Otherwise a creditor reference is
    // taken from "CDTRREF/", from "STRD/" (after "CUR/" when present) or from "ISSUER:...REF:",
    // and the whole value still becomes the remittance. Example: "STRD/CUR/1234/" gives reference
    // "1234" and remittance "STRD/CUR/1234".
    QString value = remi.trimmed();
    while (value.startsWith(u'/'))
        value.remove(0, 1);
    if (value.startsWith(QLatin1String("USTD/"))) {
        value = value.mid(5);
        while (value.startsWith(u'/'))
            value.remove(0, 1);
        if (value.endsWith(u'/'))
            value.chop(1);
        line.remittance = value.trimmed();
        return;
    }
    qsizetype at = value.indexOf(QLatin1String("CDTRREF/"));
    if (at >= 0) {
        line.creditorReference = upToSlash(value.mid(at + 8));
    } else if (value.startsWith(QLatin1String("STRD/"))) {
        at = value.indexOf(QLatin1String("CUR/"));
        line.creditorReference = upToSlash(value.mid(at >= 0 ? at + 4 : 5));
    } else if (value.startsWith(QLatin1String("ISSUER:")) &&
               (at = value.indexOf(QLatin1String("REF:"))) > 0) {
        // REF: must stand after the start; every space is dropped from what follows it.
        line.creditorReference = value.mid(at + 4).remove(u' ');
    }
    if (value.endsWith(u'/'))
        value.chop(1);
    line.remittance = value.trimmed();
}

void applySlashFields(StatementLine& line, const QString& text)
{
    // The first non-empty NAME sticks and also beats the name in CNTP; an empty NAME still lets a
    // later NAME or CNTP fill it.
    bool haveName = false;
    for (const auto& [code, raw] : slashFields(text)) {
        const QString value = raw.trimmed();
        if (code == u"NAME" && !haveName) {
            line.counterpartyName = value;
            haveName = !value.isEmpty();
        } else if ((code == u"IBAN" || code == u"ACCW") && line.counterpartyAccount.isEmpty()) {
            line.counterpartyAccount = upToSlash(value);
        } else if (code == u"CNTP") {
            // CNTP parts are taken by position: part 0 as the account, part 2 as the name.
            const QStringList parts = value.split(u'/');
            if (!parts.value(0).trimmed().isEmpty())
                line.counterpartyAccount = parts.value(0).trimmed();
            if (!haveName && !parts.value(2).trimmed().isEmpty()) {
                line.counterpartyName = parts.value(2).trimmed();
                haveName = true;
            }
        } else if (code == u"REMI") {
            // The untrimmed value is passed; applyRemittance does its own trimming and slash
            // handling.
            applyRemittance(line, raw);
        } else if (code == u"EREF") {
            const QString id = upToSlash(value);
            // NOTPROVIDED stands for no id and leaves endToEndId as it was.
            if (id != u"NOTPROVIDED")
                line.endToEndId = id;
        } else if (code == u"MARF") {
            line.mandateId = upToSlash(value);
        } else if (code == u"RTRN") {
            line.returnReason = upToSlash(value);
        } else if (code == u"TRTP") {
            line.bookingText = upToSlash(value);
        }
    }
}

// "106?00KARTENZAHLUNG?20SVWZ+...?32NAME" (or with ">" as the separator): numbered subfields.
void applySubfields(StatementLine& line, const QString& text, QChar separator)
{
    // ?00 is the booking text, ?20 to ?29 and ?60 to ?63 are the description in order, ?31 the
    // account and ?32 to ?33 the name; other numbers and parts without two leading digits are
    // ignored. Example: "106?00GUTSCHRIFT?20SVWZ+Beitrag?32Meier" gives booking text "GUTSCHRIFT",
    // remittance "Beitrag" and name "Meier".
    QString remittance;
    QString name;
    const QStringList parts = text.mid(3).split(separator, Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part.size() < 2 || !isDigit(part[0]) || !isDigit(part[1]))
            continue;
        const int code = part.left(2).toInt();
        const QString value = part.mid(2);
        if (code == 0)
            line.bookingText = value.trimmed();
        else if ((code >= 20 && code <= 29) || (code >= 60 && code <= 63))
            remittance += value;
        else if (code == 31)
            line.counterpartyAccount = value.trimmed();
        else if (code == 32 || code == 33)
            name += value;
    }
    // The name is set even when empty, replacing the one taken from the ":61:" line.
    line.counterpartyName = name.trimmed();
    // SEPA subfields carry keyed parts: "EREF+...", "MREF+...", "SVWZ+..." (the description).
    static const QRegularExpression key(
        QStringLiteral("(EREF|KREF|MREF|CRED|DEBT|SVWZ|ABWA|ABWE|IBAN|BIC|COAM|OAMT)\\+"));
    QList<QRegularExpressionMatch> keys;
    for (auto it = key.globalMatch(remittance); it.hasNext();)
        keys.append(it.next());
    // Description parts are concatenated without spaces because the bank wraps anywhere; plain
    // text is only simplified.
    if (keys.isEmpty()) {
        line.remittance = remittance.simplified();
        return;
    }
    // Each keyed part runs to the next key. When keys exist but none is SVWZ, the remittance stays
    // as it was.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const qsizetype end =
            i + 1 < keys.size() ? keys[i + 1].capturedStart(0) : remittance.size();
        const QString value =
            remittance.mid(keys[i].capturedEnd(0), end - keys[i].capturedEnd(0)).trimmed();
        const QString k = keys[i].captured(1);
        if (k == u"SVWZ")
            line.remittance = value;
        else if (k == u"EREF" && value != u"NOTPROVIDED")
            line.endToEndId = value;
        else if (k == u"MREF")
            line.mandateId = value;
    }
}

void applyInformation(StatementLine& line, const Field& f)
{
    // Tries the layouts in turn: slash codes only when the text begins with a known code (a
    // leading "/" and an unknown word fall through), then numbered subfields, then free text.
    const QString coded = joined(f, true).trimmed();
    const QList<std::pair<QString, QString>> fields =
        coded.startsWith(u'/') ? slashFields(coded) : QList<std::pair<QString, QString>>();
    if (!fields.isEmpty() && coded.startsWith(u'/' + fields.first().first + u'/')) {
        applySlashFields(line, coded);
        return;
    }
    if (isSubfieldLayout(coded)) {
        applySubfields(line, coded, coded[3]);
        return;
    }
    // Free text is joined again with the line-break rule and then simplified.
    line.remittance = joined(f, false).simplified();
}

// Field 61: value date, [entry date], mark, [funds code], amount, type, references,
// supplementary details on the following lines.
Result<StatementLine> transaction(const Field& f)
{
    // Reads left to right with p as the cursor. Example "2401310131C125,00NTRFNONREF//B4A31":
    // value and entry date 2024-01-31, credit, amount 125.00, type NTRF, customer reference
    // NONREF, bank reference B4A31.
    const QString& s = f.lines.first();
    const std::optional<QDate> value = yymmdd(QStringView(s).left(6));
    if (!value)
        return failAt(f.lineNumber, QStringLiteral("de valutadatum van de boeking is onleesbaar."));
    StatementLine line;
    line.valueDate = *value;
    line.bookingDate = *value;
    qsizetype p = 6;
    // Without an entry date the mark follows the value date, so four digits here can only be an
    // entry date.
    if (s.size() >= p + 4 && allDigits(QStringView(s).mid(p, 4))) {
        const QDate booked = entryDate(*value, s.mid(p, 2).toInt(), s.mid(p + 2, 2).toInt());
        if (!booked.isValid())
            return failAt(f.lineNumber, QStringLiteral("de boekdatum is onleesbaar."));
        line.bookingDate = booked;
        p += 4;
    }
    const QStringView rest = QStringView(s).mid(p);
    if (rest.startsWith(u"RC") || rest.startsWith(u"RD")) {
        line.reversal = true;
        line.credit = rest[1] == u'D'; // the reversal of a debit brings money in
        p += 2;
    } else if (rest.startsWith(u"EC") || rest.startsWith(u"ED")) {
        line.credit = rest[1] == u'C';
        p += 2;
    } else if (rest.startsWith(u'C') || rest.startsWith(u'D')) {
        line.credit = rest[0] == u'C';
        p += 1;
    } else {
        return failAt(f.lineNumber, QStringLiteral("het teken credit of debet ontbreekt."));
    }
    // The third letter of the currency code, when the bank writes it.
    if (p + 1 < s.size() && isUpperLetter(s[p]) && (isDigit(s[p + 1]) || s[p + 1] == u','))
        ++p;
    qsizetype length = 0;
    const std::optional<Money> amount = leadingAmount(QStringView(s).mid(p), &length);
    if (!amount)
        return failAt(f.lineNumber, QStringLiteral("het bedrag van de boeking is onleesbaar."));
    line.amount = *amount;
    p += length;
    // The type is the four characters after the amount; a blank one means the line ended too soon.
    line.transactionType = s.mid(p, 4).trimmed();
    if (line.transactionType.isEmpty())
        return failAt(f.lineNumber, QStringLiteral("de soort boeking ontbreekt."));
    const QString refs = s.mid(p + 4);
    QString customerRef;
    QString extra;
    // With "//" the bank reference is the next 16 characters at most and the rest is extra text;
    // without it the first 16 characters are the customer reference.
    const qsizetype slashes = refs.indexOf(QLatin1String("//"));
    if (slashes >= 0) {
        customerRef = refs.left(slashes).trimmed();
        line.bankReference = refs.mid(slashes + 2, 16).trimmed();
        extra = refs.mid(slashes + 2 + 16).trimmed();
    } else {
        customerRef = refs.left(16).trimmed();
        extra = refs.mid(16).trimmed();
    }
    // Older layouts put the counter account in the reference and the name after it; newer ones
    // put the counter IBAN on the line below.
    const QString supplementary = f.lines.mid(1).join(u' ').trimmed();
    const QString firstWord = supplementary.section(u' ', 0, 0);
    // The counter account comes from the first word below the line when it is a valid IBAN or at
    // least seven digits, else from a customer reference of seven digits or more.
    if (iban::isValid(firstWord) || (allDigits(firstWord) && firstWord.size() >= 7))
        line.counterpartyAccount = firstWord;
    else if (allDigits(customerRef) && customerRef.size() >= 7)
        line.counterpartyAccount = customerRef;
    // The text after the references becomes the name; a following ":86:" may replace it.
    line.counterpartyName = extra;
    return line;
}

struct Envelope
{
    // rest is the line with the envelope taken off; endOfMessage tells the parser to close the
    // statement first.
    QString rest;
    bool endOfMessage = false;
};

// Takes the SWIFT envelope off the start of a line: "-" (and "-}", "-XXX") ends a message,
// "{1:...}{2:...}{4:" and "}" open and close one.
Envelope stripEnvelope(const QString& line)
{
    // A "-" followed by anything but nothing, "}", "{", "XXX" or spaces is returned as ordinary
    // text. Otherwise closing braces, whole "{n:...}" blocks and the "{4:" opener are skipped:
    // "{1:X}{2:Y}{4::20:ABC" leaves ":20:ABC", and an unclosed block swallows the rest of the
    // line.
    Envelope e;
    qsizetype p = 0;
    if (line.startsWith(u'-')) {
        const QStringView after = QStringView(line).mid(1);
        if (!(after.isEmpty() || after.startsWith(u'}') || after.startsWith(u'{') ||
              after.startsWith(u"XXX") || after.trimmed().isEmpty()))
            return {line, false};
        e.endOfMessage = true;
        p = after.startsWith(u"XXX") ? 4 : 1;
    }
    while (p < line.size()) {
        if (line[p] == u'}') {
            ++p;
        } else if (line[p] == u'{') {
            if (line.mid(p, 3) == u"{4:") {
                p += 3;
                continue;
            }
            int depth = 0;
            qsizetype q = p;
            for (; q < line.size(); ++q) {
                if (line[q] == u'{')
                    ++depth;
                else if (line[q] == u'}' && --depth == 0)
                    break;
            }
            p = q + 1;
        } else {
            break;
        }
    }
    e.rest = line.mid(p);
    return e;
}

// Holds one statement and one field under construction. A field is applied only when something
// closes it, so its continuation lines reach it first; m_haveOpening and m_haveClosing enforce
// opening balance, entries, closing balance within the current statement.
class Parser
{
public:
    Result<StatementFile> run(const QString& text);

private:
    Status line(const QString& raw, int number);
    Status finishField();
    Status finishStatement();
    Status apply(const Field& f);

    StatementFile m_file;
    std::optional<BankStatement> m_statement;
    std::optional<Field> m_field;
    // The line of the current statement's ":20:", used for errors about the statement as a whole.
    int m_statementLine = 0;
    bool m_haveOpening = false;
    bool m_haveClosing = false;
    QString m_lastTag; // of the field before, to tie ":86:" to its ":61:"
};

Result<StatementFile> Parser::run(const QString& text)
{
    m_file.format = BankFileFormat::Mt940;
    int number = 1;
    qsizetype start = 0;
    // Splits on CR, LF or CRLF, with CRLF counted as one break so numbers match what an editor
    // shows; the pass at i equal to the size sends a last line that has no line end.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\n' && text[i] != u'\r')
            continue;
        if (Status s = line(text.mid(start, i - start), number); !s)
            return s.error();
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
        ++number;
    }
    // Closes a last statement that has no "-" after it.
    if (Status s = finishStatement(); !s)
        return s.error();
    // A file with no complete statement at all is refused.
    if (m_file.statements.isEmpty())
        return bankfile::unreadable(BankFileFormat::Mt940,
                                    QStringLiteral("er staat geen rekeningafschrift in (geen "
                                                   "veld :20: met rekening en saldi)."));
    bankfile::checkBalances(m_file);
    return m_file;
}

Status Parser::line(const QString& raw, int number)
{
    if (raw.size() > kMaxLineLength)
        return failAt(number,
                      QStringLiteral("de regel is langer dan %1 tekens.").arg(kMaxLineLength));
    QString text = raw;
    // SOH, ETX and SUB are dropped wherever they stand; firstBinaryByte lets exactly these
    // through.
    text.remove(QChar(0x01)).remove(QChar(0x03)).remove(QChar(0x1A));
    // A "-" inside a statement that has no closing balance yet is the bank's text wrapped onto
    // a new line, not the end of the message.
    const bool midStatement = m_statement && !m_haveClosing && m_field;
    if ((text.startsWith(u'-') && !midStatement) || text.startsWith(u'{') ||
        text.startsWith(u'}')) {
        const Envelope e = stripEnvelope(text);
        // The end of message closes the statement before the rest of the line is read, so a tag on
        // the same line starts fresh.
        if (e.endOfMessage) {
            if (Status s = finishStatement(); !s)
                return s;
        }
        text = e.rest;
        if (text.isEmpty())
            return {};
    }
    // Only these tags open a field; any other line, including one with an unlisted ":NN:" tag,
    // continues the open field.
    static const QRegularExpression tag(
        QStringLiteral("^:(20|21|25|28C?|60[FM]|61|62[FM]|64|65|86|13D?|34F|90[CD]):"));
    const QRegularExpressionMatch m = tag.match(text);
    if (m.hasMatch()) {
        if (Status s = finishField(); !s)
            return s;
        const QString t = m.captured(1);
        // A ":20:" closes the previous statement itself, so statements need no "-" between them.
        if (t == u"20") {
            if (Status s = finishStatement(); !s)
                return s;
            m_statement = BankStatement{};
            m_statementLine = number;
        }
        if (!m_statement)
            return {}; // a field outside a statement: part of the bank's envelope
        m_field = Field{t, {text.mid(m.capturedEnd(0))}, number, text.size()};
        return {};
    }
    if (!m_field)
        return {}; // envelope text between statements ("940", "ABNANL2A", "0000 01INGB...")
    // The limits are checked before appending, so the field never grows past them.
    if (m_field->lines.size() >= kMaxFieldLines || m_field->length + text.size() > kMaxFieldLength)
        return failAt(number, QStringLiteral("veld :%1: is te lang.").arg(m_field->tag));
    m_field->lines.append(text);
    m_field->length += text.size();
    return {};
}

Status Parser::finishField()
{
    if (!m_field)
        return {};
    // The field is taken out before it is applied; m_lastTag then records it so a following ":86:"
    // can tell whether it comes straight after a ":61:".
    const Field f = *m_field;
    m_field.reset();
    if (Status s = apply(f); !s)
        return s;
    m_lastTag = f.tag;
    return {};
}

Status Parser::apply(const Field& f)
{
    // Safe to dereference: line() drops every field that arrives while no statement is open.
    BankStatement& st = *m_statement;
    const QString first = f.lines.first().trimmed();
    if (f.tag == u"20") {
        st.reference = first;
    } else if (f.tag == u"25") {
        // The currency from ":25:" is used only while none is set, so an opening balance with a
        // currency always decides it.
        const bankfile::AccountAndCurrency a = bankfile::splitAccount(first);
        st.account = a.account;
        if (st.currency.isEmpty())
            st.currency = a.currency;
    } else if (f.tag.startsWith(u"28")) {
        st.statementId = first;
    } else if (f.tag.startsWith(u"60") || f.tag.startsWith(u"62")) {
        const std::optional<Balance> b = balanceOf(first);
        const bool opening = f.tag.startsWith(u"60");
        if (!b)
            return failAt(f.lineNumber, opening ? QStringLiteral("het beginsaldo is onleesbaar.")
                                                : QStringLiteral("het eindsaldo is onleesbaar."));
        if (opening) {
            st.openingBalance = b->amount;
            if (!b->currency.isEmpty())
                st.currency = b->currency;
            m_haveOpening = true;
        } else {
            st.closingBalance = b->amount;
            st.date = b->date;
            m_haveClosing = true;
        }
    } else if (f.tag == u"61") {
        if (!m_haveOpening)
            return failAt(f.lineNumber, QStringLiteral("een boeking staat voor het beginsaldo."));
        if (m_haveClosing)
            return failAt(f.lineNumber, QStringLiteral("een boeking staat na het eindsaldo."));
        Result<StatementLine> line = transaction(f);
        if (!line)
            return line.error();
        // An entry takes the statement's currency as known at that point.
        line->currency = st.currency;
        st.lines.append(*line);
    } else if (f.tag == u"86") {
        // Information after ":61:" belongs to that entry; elsewhere it is about the statement.
        if (m_lastTag == u"61" && !st.lines.isEmpty())
            applyInformation(st.lines.last(), f);
    }
    return {};
}

Status Parser::finishStatement()
{
    if (Status s = finishField(); !s)
        return s;
    if (!m_statement)
        return {};
    // The per-statement state is reset before the checks, so nothing carries over into the next
    // statement; a statement without account, opening or closing balance fails the whole file,
    // reported at its ":20:" line.
    BankStatement st = *m_statement;
    m_statement.reset();
    const bool opening = m_haveOpening;
    const bool closing = m_haveClosing;
    m_haveOpening = m_haveClosing = false;
    m_lastTag.clear();
    if (st.account.isEmpty())
        return failAt(m_statementLine,
                      QStringLiteral("het afschrift dat hier begint noemt geen rekening (:25:)."));
    if (!opening)
        return failAt(
            m_statementLine,
            QStringLiteral("het afschrift dat hier begint heeft geen beginsaldo (:60F:)."));
    if (!closing)
        return failAt(m_statementLine, QStringLiteral("het afschrift dat hier begint heeft geen "
                                                      "eindsaldo (:62F:): het bestand is "
                                                      "onvolledig."));
    // Account and statement id are copied at the end, so every entry gets them wherever ":25:" and
    // ":28C:" stood.
    for (StatementLine& line : st.lines) {
        line.account = st.account;
        line.statementId = st.statementId;
    }
    m_file.statements.append(st);
    return {};
}

// Control characters other than line ends, tab and the SWIFT start and end marks mean that
// this is no text file.
qsizetype firstBinaryByte(const QByteArray& bytes)
{
    // Reports the first byte below 0x20 other than tab, CR, LF and the three SWIFT marks; read
    // adds 1 to make the position 1-based.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x20 && b != '\r' && b != '\n' && b != '\t' && b != 0x01 && b != 0x03 && b != 0x1A)
            return i;
    }
    return -1;
}

} // namespace

Result<StatementFile> Mt940Reader::read(const QByteArray& bytes)
{
    if (const qsizetype at = firstBinaryByte(bytes); at >= 0)
        return bankfile::unreadable(
            BankFileFormat::Mt940,
            QStringLiteral("het bevat op positie %1 een teken dat niet in een tekstbestand hoort.")
                .arg(at + 1));
    Parser parser;
    return parser.run(text::fromUtf8OrWindows1252(bytes));
}
