/*
 * Parses a bank receipts file of fixed 50-byte records into a StatementFile in one forward pass.
 * The four-byte record type picks the branch. The file header sets the creation date, test flag
 * and sequence that later headers copy. An account header opens a BankStatement. Each amount
 * record appends a StatementLine that the following detail records fill in through the `line`
 * pointer. A statement trailer compares its declared total and count with what was read and adds a
 * warning when they differ. The file trailer ends the loop, and a file without one is refused.
 */
#include "invoicing/Gmu02Reader.h"

#include "core/TextUtil.h"
#include "invoicing/BankFile.h"

namespace {

// Every record is exactly this many bytes, not counting any line end after it.
constexpr qsizetype kRecord = 50;

// Prefixes the refusal with the 1-based record number, so the message points at the record that
// failed.
UserError failAt(int record, const QString& what)
{
    return bankfile::unreadable(BankFileFormat::Gmu02,
                                QStringLiteral("record %1: %2").arg(record).arg(what));
}

// Positions count from 1 within a record, as the bank's description of the file does.
QByteArrayView at(QByteArrayView record, int from, int to)
{
    // Both positions are inclusive: at(r, 10, 21) is the 12 bytes at indexes 9 through 20. Callers
    // keep the range within positions 1 to 50.
    return record.sliced(from - 1, to - from + 1);
}

QString textAt(QByteArrayView record, int from, int to)
{
    // Decodes as UTF-8 or Windows-1252 and trims the padding of the fixed-width field.
    return text::fromUtf8OrWindows1252(at(record, from, to)).trimmed();
}

bool allDigits(QByteArrayView s)
{
    // An empty view counts as not numeric, so a zero-length field never passes as a number.
    return !s.isEmpty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<QDate> dateAt(QByteArrayView record, int from)
{
    // Eight digits read as yyyyMMdd: from 6 covers positions 6 to 13.
    const QByteArrayView d = at(record, from, from + 7);
    if (!allDigits(d))
        return std::nullopt;
    const QDate date(d.sliced(0, 4).toInt(), d.sliced(4, 2).toInt(), d.sliced(6, 2).toInt());
    // Digits that form no calendar date, such as month 13, give nullopt just as non-digits do.
    return date.isValid() ? std::optional(date) : std::nullopt;
}

} // namespace

Result<StatementFile> Gmu02Reader::read(const QByteArray& bytes)
{
    // Whether records are followed by a line end is decided once, after the first record.
    qsizetype stride = kRecord;
    // A one-record file with no line end fails both tests, and records are then read back to back.
    if (bytes.size() > kRecord + 1 && bytes[kRecord] == '\r' && bytes[kRecord + 1] == '\n')
        stride = kRecord + 2;
    else if (bytes.size() > kRecord && bytes[kRecord] == '\n')
        stride = kRecord + 1;

    StatementFile file;
    file.format = BankFileFormat::Gmu02;
    QDate created;
    QString sequence;
    bool test = false;
    bool ended = false;
    BankStatement* statement = nullptr;
    StatementLine* line = nullptr;
    int number = 0;
    // The loop stops at the 9999 record, so bytes after the file trailer are never examined.
    for (qsizetype pos = 0; pos < bytes.size() && !ended; pos += stride) {
        ++number;
        const QByteArrayView rest = QByteArrayView(bytes).sliced(pos);
        if (rest.size() < kRecord) {
            // A lone end-of-file mark or line end after the last record is no record.
            if (rest.trimmed().isEmpty() || rest == "\x1A")
                break;
            return failAt(number, QStringLiteral("het record is korter dan 50 tekens: het "
                                                 "bestand is onvolledig."));
        }
        const QByteArrayView record = rest.first(kRecord);
        // When records end in CR LF or LF, the bytes after each record must be exactly that
        // ending. At the end of the file only the bytes present are compared, so a last record
        // followed by a lone CR still passes. Any other byte there means the record was not 50
        // long.
        if (stride > kRecord && rest.size() > kRecord &&
            rest.sliced(kRecord, qMin(stride - kRecord, rest.size() - kRecord)) !=
                QByteArrayView(stride == kRecord + 2 ? "\r\n" : "\n")
                    .first(qMin(stride - kRecord, rest.size() - kRecord)))
            return failAt(number, QStringLiteral("het record is niet 50 tekens lang."));
        // A control byte inside a record, such as a line end, shows that the records do not line
        // up with the stride.
        for (char c : record)
            if (static_cast<unsigned char>(c) < 0x20)
                return failAt(number, QStringLiteral("het record bevat tekens die niet in een "
                                                     "bankbestand horen."));
        const QByteArrayView type = record.first(4);
        if (number == 1 && type != "0001")
            return bankfile::unreadable(BankFileFormat::Gmu02,
                                        QStringLiteral("het begint niet met een kopregel 0001."));
        if (type == "0001") {
            const std::optional<QDate> date = dateAt(record, 6);
            if (!date)
                return failAt(number, QStringLiteral("de aanmaakdatum is onleesbaar."));
            created = *date;
            // Index 36 is position 37. Only a '1' there leaves the statements unflagged; any other
            // byte marks every statement of the file as a test.
            test = record[36] != '1';
            sequence = textAt(record, 38, 39);
        } else if (type == "0010") {
            file.statements.append(BankStatement{});
            statement = &file.statements.last();
            statement->account = textAt(record, 10, 19);
            statement->currency = QStringLiteral("EUR");
            statement->statementId = sequence;
            statement->date = created;
            statement->testFile = test;
            // Details after a new account header and before its first 0100 are skipped rather than
            // attached to the previous account's last receipt.
            line = nullptr;
        } else if (type == "0100") {
            if (!statement) {
                // Receipts before any account header: an account that cannot match ours.
                file.statements.append(BankStatement{});
                statement = &file.statements.last();
                statement->statementId = sequence;
                statement->date = created;
                statement->testFile = test;
            }
            const QByteArrayView cents = at(record, 10, 21);
            if (!allDigits(cents))
                return failAt(number, QStringLiteral("het bedrag is onleesbaar."));
            const std::optional<QDate> date = dateAt(record, 42);
            if (!date)
                return failAt(number, QStringLiteral("de datum van de betaling is onleesbaar."));
            StatementLine l;
            l.account = statement->account;
            l.statementId = statement->statementId;
            // Twelve digits of cents: 000000012345 becomes 123.45.
            l.amount = Money::fromCents(cents.toLongLong());
            // Every 0100 record is booked as a credit in euro, since the record carries no sign or
            // currency.
            l.credit = true;
            l.currency = QStringLiteral("EUR");
            l.counterpartyAccount = textAt(record, 22, 31);
            l.bookingDate = *date;
            l.valueDate = *date;
            statement->lines.append(l);
            line = &statement->lines.last();
        } else if (line && type == "0230") {
            line->bankReference = textAt(record, 13, 26);
        } else if (line && type == "0400") {
            line->counterpartyName = textAt(record, 6, 39);
        } else if (line && type == "0500") {
            // The 7-digit reference stands at 14-20 of the full reference at 6-20.
            line->creditorReference = textAt(record, 14, 20);
            line->remittance = textAt(record, 6, 20);
        } else if (type == "9990" && statement) {
            const QString total = textAt(record, 10, 27);
            const QString count = textAt(record, 38, 44);
            bool okTotal = false;
            bool okCount = false;
            const qint64 cents = total.toLongLong(&okTotal);
            const int n = count.toInt(&okCount);
            if (okTotal)
                statement->declaredTotal = Money::fromCents(cents);
            if (okCount)
                statement->declaredCount = n;
            // credits() sums the lines actually read, so a missing or extra receipt shows up as a
            // warning, not a refusal. An unreadable total or count stays undeclared and is left
            // out of the comparison.
            if ((okTotal && statement->credits() != Money::fromCents(cents)) ||
                (okCount && statement->lines.size() != n))
                file.warnings.append(
                    QStringLiteral("Rekening %1: het bestand noemt %2 betalingen met samen %3, "
                                   "maar bevat er %4 met samen %5.")
                        .arg(statement->account, okCount ? QString::number(n) : QStringLiteral("?"),
                             okTotal ? Money::fromCents(cents).toString() : QStringLiteral("?"))
                        .arg(statement->lines.size())
                        .arg(statement->credits().toString()));
            // Closes the receipt so that details after the trailer are not attached to it.
            line = nullptr;
        } else if (type == "9999") {
            ended = true;
        }
    }
    // Reaching the end of the bytes without a 9999 record means the file was cut short.
    if (!ended)
        return bankfile::unreadable(BankFileFormat::Gmu02,
                                    QStringLiteral("de afsluitregel 9999 ontbreekt: het bestand "
                                                   "is onvolledig."));
    return file;
}
