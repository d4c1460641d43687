/*
 * Turns a bank file's bytes into statements and gives the matching tools. read() rejects empty,
 * oversized and zipped input, detects the format when none is given, and hands the bytes to the
 * GMU02, MT940 or CAMT.053 reader. readFile() wraps this with file checks. The per-statement sums
 * feed checkBalances, which the readers use to add warnings. sameAccount, referenceOf and
 * splitAccount interpret account and reference texts found in the statements.
 */
#include "invoicing/BankFile.h"

#include "core/Iban.h"
#include "invoicing/Camt053Reader.h"
#include "invoicing/Gmu02Reader.h"
#include "invoicing/Mt940Reader.h"
#include "invoicing/PaymentReference.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

// Sums only credit lines; debits() is its mirror. Amounts are stored without sign, so the side
// comes from the credit flag.
Money BankStatement::credits() const
{
    Money sum;
    for (const StatementLine& line : lines)
        if (line.credit)
            sum += line.amount;
    return sum;
}

Money BankStatement::debits() const
{
    Money sum;
    for (const StatementLine& line : lines)
        if (!line.credit)
            sum += line.amount;
    return sum;
}

qsizetype StatementFile::lineCount() const
{
    qsizetype n = 0;
    for (const BankStatement& s : statements)
        n += s.lines.size();
    return n;
}

QList<StatementLine> StatementFile::lines() const
{
    QList<StatementLine> all;
    // Reserves the total across all statements; lines are appended in statement order.
    all.reserve(lineCount());
    for (const BankStatement& s : statements)
        all += s.lines;
    return all;
}

namespace bankfile {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

QString compact(const QString& s)
{
    // Drops spaces and dots and uppercases the rest, e.g. "nl68 ingb.0000" becomes "NL68INGB0000".
    QString r;
    r.reserve(s.size());
    for (QChar c : s)
        if (c != u' ' && c != u'.')
            r += c.toUpper();
    return r;
}

QString withoutLeadingZeros(QStringView digits)
{
    // "000123" gives "123"; a string of zeros only gives an empty string.
    qsizetype i = 0;
    while (i < digits.size() && digits[i] == u'0')
        ++i;
    return digits.mid(i).toString();
}

// The digits and spaces a structured reference begins with, spaces dropped.
QString leadingDigits(const QString& text)
{
    // "1234 5678-9" gives "12345678", because the first character that is neither a digit nor a
    // space ends the scan.
    QString d;
    for (QChar c : text) {
        if (isDigit(c))
            d += c;
        else if (c != u' ')
            break;
    }
    return d;
}

} // namespace

QString formatName(BankFileFormat format)
{
    switch (format) {
    case BankFileFormat::Gmu02:
        return QStringLiteral("GMU02");
    case BankFileFormat::Mt940:
        return QStringLiteral("MT940");
    case BankFileFormat::Camt053:
        return QStringLiteral("CAMT.053");
    }
    // Reached only for a value outside the three formats.
    return {};
}

std::optional<BankFileFormat> formatFromName(const QString& name)
{
    // Trimming, lowercasing and removing dots let "CAMT.053", " camt053" and "Camt053" all match.
    const QString n = name.trimmed().toLower().remove(u'.');
    if (n == u"gmu02")
        return BankFileFormat::Gmu02;
    if (n == u"mt940")
        return BankFileFormat::Mt940;
    if (n == u"camt053")
        return BankFileFormat::Camt053;
    return std::nullopt;
}

UserError unreadable(BankFileFormat format, const QString& what)
{
    return UserError::text(
               QStringLiteral("Het %1-bestand is niet te lezen: %2").arg(formatName(format), what))
        .as(ErrorKind::File);
}

std::optional<BankFileFormat> detect(const QByteArray& bytes)
{
    // Only the first 64 KiB are examined.
    QByteArrayView head = QByteArrayView(bytes).first(qMin<qsizetype>(bytes.size(), 65536));
    // Skips a UTF-8 byte order mark so the first real character is tested.
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.sliced(3);
    qsizetype i = 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\r' || head[i] == '\n' ||
                               head[i] == '\t' || head[i] == '\x01'))
        ++i;
    head = head.sliced(i);
    // XML counts as CAMT.053 only when "camt.053" appears in the examined head; other XML is not
    // tried as MT940.
    if (head.startsWith('<'))
        return head.contains("camt.053") ? std::optional(BankFileFormat::Camt053) : std::nullopt;
    // GMU02 needs "0001" followed by a first record of exactly 50 characters. That holds when the
    // head ends at 50, a line break sits at position 50, or the next record "0010" starts right
    // there.
    if (head.startsWith("0001") && head.size() >= 50 &&
        (head.size() == 50 || head[50] == '\r' || head[50] == '\n' || head.sliced(50, 4) == "0010"))
        return BankFileFormat::Gmu02;
    // Field 20 may start the text, follow a line break, or follow '}' with an optional '-'. Field
    // 25 must start a line, and both fields are required.
    static const QRegularExpression field20(QStringLiteral("(^|[\\r\\n}])-?:20:"));
    static const QRegularExpression field25(QStringLiteral("(^|[\\r\\n]):25:"));
    // Latin-1 maps every byte to one character, so the regular expressions see the bytes as they
    // are.
    const QString text = QString::fromLatin1(head);
    if (text.contains(field20) && text.contains(field25))
        return BankFileFormat::Mt940;
    return std::nullopt;
}

Result<StatementFile> read(const QByteArray& bytes, std::optional<BankFileFormat> format)
{
    if (bytes.isEmpty())
        return UserError::text(QStringLiteral("Het bestand is leeg.")).as(ErrorKind::File);
    if (bytes.size() > kMaxFileBytes)
        return UserError::text(QStringLiteral("Het bestand is te groot voor een bankbestand "
                                              "(meer dan %1 MB).")
                                   .arg(kMaxFileBytes / (1024 * 1024)))
            .as(ErrorKind::File);
    if (bytes.startsWith("PK\x03\x04"))
        return UserError::text(QStringLiteral("Het bestand is ingepakt (zip). Pak het eerst uit "
                                              "en kies dan het afschrift zelf."))
            .as(ErrorKind::File);
    // A format given by the caller is used without detection.
    if (!format)
        format = detect(bytes);
    if (!format)
        return UserError::text(QStringLiteral("Het soort bestand is niet herkend: verwacht wordt "
                                              "een GMU02-, MT940- of CAMT.053-bestand."))
            .as(ErrorKind::File);
    switch (*format) {
    case BankFileFormat::Gmu02:
        return Gmu02Reader::read(bytes);
    case BankFileFormat::Mt940:
        return Mt940Reader::read(bytes);
    case BankFileFormat::Camt053:
        return Camt053Reader::read(bytes);
    }
    return UserError::text(QStringLiteral("Onbekend soort bankbestand.")).as(ErrorKind::Internal);
}

Result<StatementFile> readFile(const QString& path, std::optional<BankFileFormat> format)
{
    QFile file(path);
    // A missing file is reported as NotFound rather than as a File error.
    if (!file.exists())
        return UserError::text(QStringLiteral("Het bestand %1 bestaat niet.").arg(path))
            .as(ErrorKind::NotFound);
    // An oversized file is not read. read() instead receives a buffer one byte over the limit, so
    // it gives its usual too-large message.
    if (QFileInfo(path).size() > kMaxFileBytes)
        return read(QByteArray(kMaxFileBytes + 1, '\0'), format);
    if (!file.open(QIODevice::ReadOnly))
        return UserError::text(QStringLiteral("Het bestand %1 kan niet worden geopend.").arg(path),
                               file.errorString())
            .as(ErrorKind::File);
    const QByteArray bytes = file.readAll();
    // readAll returns what it could, so the device error is checked separately.
    if (file.error() != QFileDevice::NoError)
        return UserError::text(QStringLiteral("Het bestand %1 kan niet worden gelezen.").arg(path),
                               file.errorString())
            .as(ErrorKind::File);
    return read(bytes, format);
}

// Example: file "12345" and own "NL68INGB0000012345". The file account is not a valid IBAN and is
// all digits, and the own IBAN's trailing digits "0000012345" lose their zeros to "12345", so the
// result is true.
bool sameAccount(const QString& fileAccount, const QString& ownIban)
{
    const QString a = compact(fileAccount);
    const QString own = compact(ownIban);
    if (a.isEmpty() || own.isEmpty())
        return false;
    if (a == own)
        return true;
    // A valid IBAN that differed from the own one is another account.
    if (iban::isValid(a))
        return false;
    // The number after the last '/', e.g. "123456789" from "87052000/123456789".
    const QString number = a.mid(a.lastIndexOf(u'/') + 1);
    if (number.isEmpty() || !std::all_of(number.cbegin(), number.cend(), isDigit))
        return false;
    qsizetype start = own.size();
    while (start > 0 && isDigit(own[start - 1]))
        --start;
    const QString ownNumber = withoutLeadingZeros(QStringView(own).mid(start));
    return !ownNumber.isEmpty() && withoutLeadingZeros(number) == ownNumber;
}

std::optional<FoundReference> referenceOf(const StatementLine& line)
{
    const QString structured = line.creditorReference.trimmed();
    if (!structured.isEmpty()) {
        const QString digits = leadingDigits(structured);
        // A 16-digit structured reference is decided here. A bad check digit ends the search
        // without looking at the description.
        if (digits.size() == 16) {
            const Result<int> number = paymentref::read(digits);
            if (!number)
                return std::nullopt;
            return FoundReference{*number, structured};
        }
        // A shorter structured reference is the stored number itself, perhaps padded with
        // zeros; anything longer than 7 significant digits is someone else's reference.
        if (!digits.isEmpty() && digits.size() <= 15) {
            // "0001234" gives 1234. Digits beyond 15, or more than 7 significant ones, fall
            // through to the description.
            const QString significant = withoutLeadingZeros(digits);
            if (!significant.isEmpty() && significant.size() <= 7)
                return FoundReference{significant.toInt(), structured};
        }
    }

    const QString& text = line.remittance;
    static const QRegularExpression sixteen(QStringLiteral(
        "(?<![0-9])([0-9]{4})[ .]?([0-9]{4})[ .]?([0-9]{4})[ .]?([0-9]{4})(?![0-9])"));
    // Four groups of four digits, each pair optionally separated by one space or dot, with no
    // digit directly before or after. Candidates with a bad check digit are skipped, and the first
    // valid one wins.
    for (auto it = sixteen.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const Result<int> number =
            paymentref::read(m.captured(1) + m.captured(2) + m.captured(3) + m.captured(4));
        if (number)
            return FoundReference{*number, m.captured(0)};
    }

    // "BETALINGSKENM.", a space or colon, then the number: at most nine digits, of which the
    // last seven count. A longer number is a reference of another kind.
    static const QString kWord = QStringLiteral("BETALINGSKENM.");
    // Only the first occurrence is examined; up to three spaces or colons may follow it.
    const qsizetype at = text.indexOf(kWord, 0, Qt::CaseInsensitive);
    if (at >= 0) {
        qsizetype start = at + kWord.size();
        while (start < text.size() && start < at + kWord.size() + 3 &&
               (text[start] == u' ' || text[start] == u':'))
            ++start;
        qsizetype end = start;
        while (end < text.size() && isDigit(text[end]))
            ++end;
        const qsizetype length = end - start;
        // "BETALINGSKENM. 001234567" gives nine digits, whose last seven "1234567" become 1234567.
        // A number of all zeros is rejected.
        if (length >= 1 && length <= 9) {
            const QString lastSeven = text.mid(qMax(start, end - 7), qMin<qsizetype>(length, 7));
            const int number = lastSeven.toInt();
            if (number > 0)
                return FoundReference{number, text.mid(start, length)};
        }
    }
    return std::nullopt;
}

void checkBalances(StatementFile& file)
{
    // Statements without both balances are skipped, as are those with a line in another currency,
    // since their sums would mix currencies.
    for (const BankStatement& s : std::as_const(file.statements)) {
        if (!s.openingBalance || !s.closingBalance)
            continue;
        bool sameCurrency = true;
        for (const StatementLine& line : s.lines)
            sameCurrency = sameCurrency && (line.currency.isEmpty() || line.currency == s.currency);
        if (!sameCurrency)
            continue;
        // Example: opening 100.00 plus credits 25.00 minus debits 10.00 gives 115.00; with a
        // closing balance of 120.00 a warning is added.
        const Money computed = *s.openingBalance + s.credits() - s.debits();
        if (computed != *s.closingBalance)
            file.warnings.append(
                QStringLiteral("Afschrift %1 van rekening %2: beginsaldo %3 plus bijschrijvingen "
                               "min afschrijvingen is %4, maar het eindsaldo is %5.")
                    .arg(s.statementId, s.account, s.openingBalance->toString(),
                         computed.toString(), s.closingBalance->toString()));
    }
}

AccountAndCurrency splitAccount(const QString& text)
{
    const QString t = text.trimmed();
    const QString upper = t.toUpper();
    // The registered IBAN length for the country code, taken only when at least four characters
    // exist.
    const int length = upper.size() >= 4 ? iban::registryLength(upper.left(2)) : 0;
    // For "NL68INGB0000012345EUR" the first 18 characters form a valid IBAN. The rest becomes the
    // currency only when it is exactly three letters, after an optional '/', and is otherwise
    // dropped.
    if (length > 0 && upper.size() >= length && iban::isValid(upper.left(length))) {
        QString rest = upper.mid(length).trimmed();
        if (rest.startsWith(u'/'))
            rest.remove(0, 1);
        static const QRegularExpression currency(QStringLiteral("^[A-Z]{3}$"));
        return {upper.left(length), currency.match(rest).hasMatch() ? rest : QString()};
    }
    // Without an IBAN, three capitals after the last digit, with an optional space or '/', split
    // off as the currency. The original case is kept here, so lowercase letters do not split.
    static const QRegularExpression trailing(QStringLiteral("^(.*[0-9])\\s*/?([A-Z]{3})$"));
    const QRegularExpressionMatch m = trailing.match(t);
    if (m.hasMatch())
        return {m.captured(1).trimmed(), m.captured(2)};
    // Anything else is returned trimmed with no currency.
    return {t, {}};
}

} // namespace bankfile
