/*
 * Turns the bytes of a camt.053 bank statement into a StatementFile with a streaming XML reader.
 * Parser::run checks the root element and the message version, keeps the group header's message id
 * and hands each Stmt to statement(). statement() reads every child element whole into a Node tree
 * with readNode and picks fields out by path. Each entry goes to entry(), which turns it into one
 * or more StatementLines. DTD and entity tokens stop the parse, and nesting depth and text length
 * are capped, so a hostile file ends in an error instead of exhausting memory.
 */
#include "invoicing/Camt053Reader.h"

#include "invoicing/BankFile.h"

#include <QXmlStreamReader>
#include <vector>

namespace {

// Nesting limit counted from the element readNode was first called on, which has depth 0; the call
// fails once depth passes 64.
constexpr int kMaxDepth = 64;
// Limit on the character data gathered for one element, counted over all its text pieces together.
constexpr qsizetype kMaxText = 100000;

UserError fail(const QString& what)
{
    return bankfile::unreadable(BankFileFormat::Camt053, what);
}

// One element with its text and children: an entry or a balance is read whole, then picked
// apart by path, so that the differences between the versions stay in one place.
struct Node
{
    QString name;
    QString text;
    QString currency; // the Ccy attribute of an amount
    std::vector<Node> children;

    // Returns the first direct child with this name, or null. The pointer points into children, so
    // it holds only while that vector is not changed.
    const Node* child(QStringView n) const
    {
        for (const Node& c : children)
            if (c.name == n)
                return &c;
        return nullptr;
    }
    // Follows the names one level at a time and gives null as soon as a step is missing; an empty
    // path returns this node.
    const Node* at(std::initializer_list<QStringView> path) const
    {
        const Node* n = this;
        for (QStringView step : path) {
            n = n->child(step);
            if (!n)
                return nullptr;
        }
        return n;
    }
    // Gives an empty string both when the path is missing and when the element is empty, so
    // callers cannot tell the two apart.
    QString textAt(std::initializer_list<QStringView> path) const
    {
        const Node* n = at(path);
        return n ? n->text.trimmed() : QString();
    }
    // Every direct child with this name, in document order.
    QList<const Node*> all(QStringView n) const
    {
        QList<const Node*> found;
        for (const Node& c : children)
            if (c.name == n)
                found.append(&c);
        return found;
    }
};

class Parser
{
public:
    // The reader works on the bytes passed in; run() is meant to be called once per Parser,
    // because m_file and m_unbooked keep adding up.
    explicit Parser(const QByteArray& bytes) : m_xml(bytes) {}
    Result<StatementFile> run();

private:
    bool next();
    Status readNode(Node& node, int depth);
    Status skip();
    Status statement();
    Status entry(const Node& ntry, BankStatement& st);
    UserError xmlError() const;

    QXmlStreamReader m_xml;
    StatementFile m_file;
    // Set from GrpHdr/MsgId and copied into every statement read after it.
    QString m_messageId;
    // Counts entries skipped for a status other than BOOK, over all statements; run() turns the
    // count into one warning.
    int m_unbooked = 0;
};

// Builds the user message from the reader's current position and error string, so it is called
// only after the reader has flagged an error.
UserError Parser::xmlError() const
{
    return UserError::text(QStringLiteral("Het CAMT.053-bestand is niet te lezen: het XML is "
                                          "beschadigd of onvolledig (regel %1, kolom %2).")
                               .arg(m_xml.lineNumber())
                               .arg(m_xml.columnNumber()),
                           m_xml.errorString())
        .as(ErrorKind::File);
}

// The next start or end element; false at the end or on an error.
bool Parser::next()
{
    while (!m_xml.atEnd()) {
        const QXmlStreamReader::TokenType t = m_xml.readNext();
        if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference) {
            m_xml.raiseError(QStringLiteral("DTD or entity in a bank statement"));
            return false;
        }
        if (t == QXmlStreamReader::StartElement || t == QXmlStreamReader::EndElement)
            return true;
    }
    return false;
}

// Precondition: the reader stands on this node's StartElement. It consumes everything up to the
// matching EndElement, so the caller continues after the element. Text is only this element's own
// character data; a child's text stays in that child.
Status Parser::readNode(Node& node, int depth)
{
    if (depth > kMaxDepth)
        return fail(
            QStringLiteral("de elementen zijn te diep genest (regel %1).").arg(m_xml.lineNumber()));
    node.name = m_xml.name().toString();
    // Only amounts carry Ccy; for any other element this stays empty.
    node.currency = m_xml.attributes().value(QLatin1String("Ccy")).toString();
    while (!m_xml.atEnd()) {
        const QXmlStreamReader::TokenType t = m_xml.readNext();
        switch (t) {
        case QXmlStreamReader::StartElement: {
            node.children.emplace_back();
            if (Status s = readNode(node.children.back(), depth + 1); !s)
                return s;
            break;
        }
        case QXmlStreamReader::Characters:
            node.text += m_xml.text();
            if (node.text.size() > kMaxText)
                return fail(QStringLiteral("element %1 op regel %2 is te lang.")
                                .arg(node.name)
                                .arg(m_xml.lineNumber()));
            break;
        case QXmlStreamReader::EndElement:
            return {};
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            m_xml.raiseError(QStringLiteral("DTD or entity in a bank statement"));
            return xmlError();
        default:
            break;
        }
    }
    // The input ended before this element's end tag; the reader has then flagged a premature end,
    // which xmlError reports.
    return xmlError();
}

// Consumes an unused element with all its children, with the same depth and text limits as for
// read elements.
Status Parser::skip()
{
    Node ignored;
    return readNode(ignored, 0);
}

// Null when the element is missing; whether the text is a valid amount is left to
// Money::fromDecimalString.
std::optional<Money> amountOf(const Node* amt)
{
    if (!amt)
        return std::nullopt;
    return Money::fromDecimalString(amt->text);
}

// Takes Dt, or else DtTm, and keeps the first ten characters, so a date-time "YYYY-MM-DDThh:mm:ss"
// yields its date. A missing or malformed value gives an invalid QDate.
QDate dateOf(const Node* parent)
{
    if (!parent)
        return {};
    QString t = parent->textAt({u"Dt"});
    if (t.isEmpty())
        t = parent->textAt({u"DtTm"});
    return QDate::fromString(t.left(10), Qt::ISODate);
}

// Anything but DBIT, including a missing indicator, counts as credit.
bool isCredit(const QString& indicator)
{
    return indicator != u"DBIT";
}

// Takes the name from Nm directly under the party, or else from Pty/Nm, covering both layouts of a
// party.
QString partyName(const Node* party)
{
    if (!party)
        return {};
    const QString name = party->textAt({u"Nm"});
    return name.isEmpty() ? party->textAt({u"Pty", u"Nm"}) : name;
}

// Takes the IBAN, or else the account's other identifier.
QString accountOf(const Node* acct)
{
    if (!acct)
        return {};
    const QString iban = acct->textAt({u"Id", u"IBAN"});
    return iban.isEmpty() ? acct->textAt({u"Id", u"Othr", u"Id"}) : iban;
}

// A structured code becomes "domain/family/subfamily", for example "A/B/C", with empty parts kept
// when family codes are missing; without a domain the proprietary code is used.
QString bankCode(const Node* bkTxCd)
{
    if (!bkTxCd)
        return {};
    const QString domain = bkTxCd->textAt({u"Domn", u"Cd"});
    if (!domain.isEmpty())
        return domain + u'/' + bkTxCd->textAt({u"Domn", u"Fmly", u"Cd"}) + u'/' +
               bkTxCd->textAt({u"Domn", u"Fmly", u"SubFmlyCd"});
    return bkTxCd->textAt({u"Prtry", u"Cd"});
}

// The amount of one transaction of an entry, with its currency, when the bank gives it.
const Node* transactionAmount(const Node& tx)
{
    if (const Node* a = tx.child(u"Amt"))
        return a;
    if (const Node* a = tx.at({u"AmtDtls", u"TxAmt", u"Amt"}))
        return a;
    return tx.at({u"AmtDtls", u"InstdAmt", u"Amt"});
}

// Fills the transaction-level details into a line that already holds the entry-level values. Bank
// reference and transaction type are replaced only when the transaction has its own value, while
// mandate id and counterparty are always overwritten.
void applyDetails(StatementLine& line, const Node& tx, const QString& ownAccount)
{
    if (const QString e2e = tx.textAt({u"Refs", u"EndToEndId"}); e2e != u"NOTPROVIDED")
        line.endToEndId = e2e;
    line.mandateId = tx.textAt({u"Refs", u"MndtId"});
    if (const QString ref = tx.textAt({u"Refs", u"AcctSvcrRef"}); !ref.isEmpty())
        line.bankReference = ref;
    if (const QString code = bankCode(tx.child(u"BkTxCd")); !code.isEmpty())
        line.transactionType = code;

    // Money in comes from the debtor, money out goes to the creditor; a reversal the other way.
    // When that side is our own account, the bank filled the parties the other way round.
    const Node* parties = tx.child(u"RltdPties");
    if (parties) {
        // Credit without reversal, or debit with reversal, means the money came from the debtor;
        // for example, a reversed credit looks at the creditor.
        const bool fromDebtor = line.credit != line.reversal;
        QString name = partyName(parties->child(fromDebtor ? u"Dbtr" : u"Cdtr"));
        QString account = accountOf(parties->child(fromDebtor ? u"DbtrAcct" : u"CdtrAcct"));
        if (!account.isEmpty() && bankfile::sameAccount(account, ownAccount)) {
            name = partyName(parties->child(fromDebtor ? u"Cdtr" : u"Dbtr"));
            account = accountOf(parties->child(fromDebtor ? u"CdtrAcct" : u"DbtrAcct"));
        }
        // Name and account are set even when empty, so a transaction without the party leaves no
        // entry-level party behind.
        line.counterpartyName = name;
        line.counterpartyAccount = account;
    }

    QStringList texts;
    if (const Node* rmt = tx.child(u"RmtInf")) {
        // All unstructured lines come first, then the additional texts of the structured blocks;
        // only the first non-empty creditor reference is kept.
        for (const Node* u : rmt->all(u"Ustrd"))
            texts.append(u->text.trimmed());
        for (const Node* s : rmt->all(u"Strd")) {
            if (line.creditorReference.isEmpty())
                line.creditorReference = s->textAt({u"CdtrRefInf", u"Ref"});
            for (const Node* a : s->all(u"AddtlRmtInf"))
                texts.append(a->text.trimmed());
        }
    }
    // Drops blank pieces so the join leaves no double spaces; when nothing is left, AddtlTxInf is
    // the fallback.
    texts.removeAll(QString());
    line.remittance = texts.join(u' ');
    if (line.remittance.isEmpty())
        line.remittance = tx.textAt({u"AddtlTxInf"});

    if (const Node* rtr = tx.child(u"RtrInf")) {
        line.returnReason = rtr->textAt({u"Rsn", u"Cd"});
        if (line.returnReason.isEmpty())
            line.returnReason = rtr->textAt({u"Rsn", u"Prtry"});
    }
}

// Appends the lines for one Ntry to st. It returns an error only for a missing or negative amount
// or a missing date; an unbooked entry is counted and skipped.
Status Parser::entry(const Node& ntry, BankStatement& st)
{
    // Sts/Cd holds the status in one layout and the Sts text in the other; an entry without any
    // status is taken as booked.
    QString status = ntry.textAt({u"Sts", u"Cd"});
    if (status.isEmpty())
        status = ntry.textAt({u"Sts"});
    if (!status.isEmpty() && status != u"BOOK") {
        ++m_unbooked;
        return {};
    }
    const Node* amt = ntry.child(u"Amt");
    const std::optional<Money> amount = amountOf(amt);
    // The amount must be non-negative because the sign comes only from CdtDbtInd.
    if (!amount || amount->isNegative())
        return fail(QStringLiteral("een post van afschrift %1 heeft geen leesbaar bedrag.")
                        .arg(st.statementId));
    StatementLine base;
    base.account = st.account;
    base.statementId = st.statementId;
    base.amount = *amount;
    base.credit = isCredit(ntry.textAt({u"CdtDbtInd"}));
    base.reversal = ntry.textAt({u"RvslInd"}) == u"true";
    base.currency = amt->currency.isEmpty() ? st.currency : amt->currency;
    base.bookingDate = dateOf(ntry.child(u"BookgDt"));
    base.valueDate = dateOf(ntry.child(u"ValDt"));
    // Without a booking date the value date is used; an entry with neither is rejected.
    if (!base.bookingDate.isValid())
        base.bookingDate = base.valueDate;
    if (!base.bookingDate.isValid())
        return fail(
            QStringLiteral("een post van afschrift %1 heeft geen boekdatum.").arg(st.statementId));
    base.bankReference = ntry.textAt({u"AcctSvcrRef"});
    base.transactionType = bankCode(ntry.child(u"BkTxCd"));
    base.bookingText = ntry.textAt({u"AddtlNtryInf"});

    QList<const Node*> txs;
    // Transactions are gathered over every NtryDtls block of the entry, not only the first.
    for (const Node* details : ntry.all(u"NtryDtls"))
        txs += details->all(u"TxDtls");

    if (txs.size() >= 2) {
        // A batch: one line per transaction when their amounts add up to the entry.
        Money sum;
        bool complete = true;
        QList<std::pair<Money, bool>> parts;
        for (const Node* tx : std::as_const(txs)) {
            const Node* a = transactionAmount(*tx);
            const std::optional<Money> m = amountOf(a);
            // One transaction without a readable amount, or with a currency other than the
            // entry's, makes the split impossible; the whole entry then becomes one line.
            if (!m || m->isNegative() || (!a->currency.isEmpty() && a->currency != base.currency)) {
                complete = false;
                break;
            }
            const QString indicator = tx->textAt({u"CdtDbtInd"});
            const bool credit = indicator.isEmpty() ? base.credit : isCredit(indicator);
            parts.append({*m, credit});
            // Example: a credit entry of 100 with credit transactions of 60 and 40 sums to 100 and
            // is split; if the 40 were a debit, the sum would be 20 and the entry stays whole.
            sum += credit ? *m : -*m;
        }
        if (complete && sum == base.signedAmount()) {
            // parts lines up index by index with txs, because complete is true only when every
            // transaction was appended.
            for (qsizetype i = 0; i < txs.size(); ++i) {
                StatementLine line = base;
                line.amount = parts[i].first;
                line.credit = parts[i].second;
                applyDetails(line, *txs[i], st.account);
                if (line.remittance.isEmpty())
                    line.remittance = base.bookingText;
                st.lines.append(line);
            }
            return {};
        }
        m_file.warnings.append(
            QStringLiteral("Afschrift %1: de post van %2 op %3 met %4 transacties is als één "
                           "regel gelezen, omdat de bedragen van de transacties ontbreken of niet "
                           "optellen tot de post.")
                .arg(st.statementId, base.amount.toString(),
                     base.bookingDate.toString(u"dd-MM-yyyy"))
                .arg(txs.size()));
        // The unsplit line gets no transaction details, only the entry-level data and booking
        // text.
        StatementLine line = base;
        line.remittance = base.bookingText;
        st.lines.append(line);
        return {};
    }
    // With one transaction its details fill the line; with none, only the entry-level values are
    // used.
    StatementLine line = base;
    if (txs.size() == 1)
        applyDetails(line, *txs.first(), st.account);
    if (line.remittance.isEmpty())
        line.remittance = base.bookingText;
    st.lines.append(line);
    return {};
}

// Called with the reader on a Stmt start element; it reads the children until the Stmt end
// element. Entries that come before Acct are kept and turned into lines after the loop, so they
// follow the lines of entries read after Acct.
Status Parser::statement()
{
    BankStatement st;
    QDate created;
    QDate to;
    std::optional<Money> opening;
    std::optional<Money> previous;
    QString balanceCurrency;
    QList<Node> entries;
    while (next()) {
        if (m_xml.isEndElement())
            break;
        const QStringView name = m_xml.name();
        if (name == u"Ntry") {
            // An entry is taken apart once the account is known (it always comes first in a
            // valid file), so that the parties can be told apart.
            Node ntry;
            if (Status s = readNode(ntry, 0); !s)
                return s;
            if (st.account.isEmpty()) {
                entries.append(std::move(ntry));
            } else if (Status e = entry(ntry, st); !e) {
                return e;
            }
            continue;
        }
        Node node;
        if (Status s = readNode(node, 0); !s)
            return s;
        if (name == u"Id") {
            st.statementId = node.text.trimmed();
        } else if (name == u"CreDtTm") {
            created = QDate::fromString(node.text.trimmed().left(10), Qt::ISODate);
        } else if (name == u"FrToDt") {
            to = QDate::fromString(node.textAt({u"ToDtTm"}).left(10), Qt::ISODate);
        } else if (name == u"Acct") {
            const QString iban = node.textAt({u"Id", u"IBAN"});
            st.account = iban.isEmpty() ? node.textAt({u"Id", u"Othr", u"Id"}) : iban;
            st.currency = node.textAt({u"Ccy"});
        } else if (name == u"Bal") {
            const QString type = node.textAt({u"Tp", u"CdOrPrtry", u"Cd"});
            const Node* amt = node.child(u"Amt");
            std::optional<Money> amount = amountOf(amt);
            // A balance without an amount is ignored.
            if (!amount)
                continue;
            if (!isCredit(node.textAt({u"CdtDbtInd"})))
                amount = -*amount;
            // With several balances of one type the last one wins. The currency comparison for
            // CLBD works only for OPBD or PRCD balances that came before it.
            if (type == u"OPBD") {
                opening = amount;
                balanceCurrency = amt->currency;
            } else if (type == u"PRCD") {
                previous = amount;
                if (balanceCurrency.isEmpty())
                    balanceCurrency = amt->currency;
            } else if (type == u"CLBD") {
                st.closingBalance = amount;
                st.date = dateOf(node.child(u"Dt"));
                if (!balanceCurrency.isEmpty() && amt->currency != balanceCurrency)
                    st.closingBalance.reset(); // balances in two currencies cannot be compared
            }
        }
    }
    if (m_xml.hasError())
        return xmlError();
    // The opening balance is preferred; the previous closing balance is the fallback.
    st.openingBalance = opening ? opening : previous;
    // The account currency wins; next comes the currency of the opening or previous balance, and
    // EUR is the last resort.
    if (st.currency.isEmpty())
        st.currency = balanceCurrency.isEmpty() ? QStringLiteral("EUR") : balanceCurrency;
    else if (!balanceCurrency.isEmpty() && balanceCurrency != st.currency)
        st.openingBalance.reset();
    // The statement date comes from the closing balance, or else from the end of the period, or
    // else from the creation date.
    if (!st.date.isValid())
        st.date = to.isValid() ? to : created;
    st.reference = m_messageId;
    if (st.account.isEmpty())
        return fail(QStringLiteral("afschrift %1 noemt geen rekening.").arg(st.statementId));
    // Deferred entries can be handled only now, because entry() and the party detection need
    // st.account.
    for (const Node& ntry : std::as_const(entries))
        if (Status s = entry(ntry, st); !s)
            return s;
    m_file.statements.append(st);
    return {};
}

// Checks that the root is Document in an ISO 20022 namespace for camt.053.001.02 or later, then
// walks the message.
Result<StatementFile> Parser::run()
{
    m_file.format = BankFileFormat::Camt053;
    if (!next())
        return m_xml.hasError() ? xmlError() : fail(QStringLiteral("er staat geen XML in."));
    const QString ns = m_xml.namespaceUri().toString();
    static const QString kPrefix = QStringLiteral("urn:iso:std:iso:20022:tech:xsd:");
    if (m_xml.name() != u"Document" || !ns.startsWith(kPrefix))
        return fail(QStringLiteral("het is geen ISO 20022-bericht."));
    // Example: "camt.053.001.08" gives mid(13) = "08" and version 8; another message such as
    // camt.054 is named by its first two dot parts.
    const QString message = ns.mid(kPrefix.size());
    if (!message.startsWith(QLatin1String("camt.053.001.")))
        return fail(QStringLiteral("het is een %1-bericht, geen rekeningafschrift (camt.053).")
                        .arg(message.section(u'.', 0, 1)));
    const int version = message.mid(13).toInt();
    if (version < 2)
        return fail(QStringLiteral("versie %1 van camt.053 wordt niet gelezen.").arg(message));

    // depth counts the open elements around the reader: 1 inside Document, 2 inside BkToCstmrStmt.
    // GrpHdr, Stmt and unknown elements are consumed whole, so only those two elements change it.
    int depth = 1;
    while (next()) {
        if (m_xml.isEndElement()) {
            --depth;
            continue;
        }
        const QStringView name = m_xml.name();
        if (depth == 1 && name == u"BkToCstmrStmt") {
            ++depth;
        } else if (depth == 2 && name == u"GrpHdr") {
            Node node;
            if (Status s = readNode(node, 0); !s)
                return s.error();
            m_messageId = node.textAt({u"MsgId"});
        } else if (depth == 2 && name == u"Stmt") {
            if (Status s = statement(); !s)
                return s.error();
        } else if (Status s = skip(); !s) {
            return s.error();
        }
    }
    if (m_xml.hasError())
        return xmlError();
    if (m_file.statements.isEmpty())
        return fail(QStringLiteral("er staat geen rekeningafschrift (Stmt) in."));
    if (m_unbooked > 0)
        m_file.warnings.append(
            QStringLiteral("%1 posten zijn overgeslagen omdat de bank ze nog niet heeft geboekt.")
                .arg(m_unbooked));
    // Run once after all statements are read, over the whole file.
    bankfile::checkBalances(m_file);
    return m_file;
}

} // namespace

// Each call uses a fresh Parser, so nothing is carried over between files.
Result<StatementFile> Camt053Reader::read(const QByteArray& bytes)
{
    Parser parser(bytes);
    return parser.run();
}
