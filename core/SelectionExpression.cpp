/*
 * Turns a stored selection, given as a list of text parts, into a tree of Node objects, then lets
 * that tree filter cached rows, become parameterised SQL or be written back as text.
 * Expression::parse tokenizes each part, tagging every token with its part index, and one
 * recursive-descent Parser reads the joined stream. Expression::resolve then changes the nodes in
 * place: it looks up each field's kind, converts literals and the values typed for "<waarde>"
 * slots, and rewrites group-column tests into Group nodes. Evaluating, toSql and toText all read
 * these resolved fields, so resolve should run before them; an unresolved slot is a null value,
 * which makes its comparison Unknown. Copies of an Expression, and the results of both(), share
 * their nodes, so resolving one resolves them all.
 */
#include "core/SelectionExpression.h"

#include "core/EntryChecks.h"
#include "core/Formats.h"
#include "core/Money.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>

namespace selection {

namespace {

// The open-value marker, matched without regard to case both as a bare token and inside quoted
// text; the slot it makes stays open until resolve is given a value for its part.
const QString kPlaceholder = QStringLiteral("<waarde>");
// Example: "12,5" becomes 125000 and a Money of 1234 cents becomes 123400, so every number
// compares as an exact integer.
constexpr qint64 kScale = 10000; // numbers are compared as units of 1/10000

// Three-valued logic as in SQL: a comparison with a null side is Unknown, and a filter keeps a row
// only when the result is True.
enum class Truth { False, True, Unknown };

// Unknown stays Unknown, so NOT (BEDRAG > 5) also drops rows where BEDRAG is null.
Truth truthNot(Truth t)
{
    return t == Truth::Unknown ? t : (t == Truth::True ? Truth::False : Truth::True);
}

} // namespace

// One node type for the whole tree; which members matter depends on kind. Or and And have two or
// more children, Not, IsNull, Upper and Trim have one, Compare and Like have the left and right
// operand, and Group has the code or nothing. A default node is Always, the empty condition that
// matches every row.
struct Node
{
    enum class Kind {
        Always,
        Or,
        And,
        Not,
        Compare,
        Like,
        IsNull,
        Group,
        Field,
        Upper,
        Trim,
        Literal,
        Slot
    };
    Kind kind = Kind::Always;
    QList<std::shared_ptr<Node>> children;
    QString name; // Field: the column; Compare: the operator
    // 'C' text, 'N' number or 'D' date, copied from the column list by resolve and used to convert
    // the operand values; the group column is always 'C'.
    QChar columnKind = u'C';
    bool negated = false; // IsNull: IS NOT NULL; Group: not a member
    bool exact = false;   // "==": text compared without trimming the value
    // Literal: the text as written and, once resolved, its value. Slot: the text around
    // "<waarde>" and the part it belongs to.
    QString text;
    QString suffix;
    bool quoted = false;
    // Slot: index of the part whose typed value fills it, the key into resolve's values.
    int part = -1;
    QVariant value; // resolved: QString, qint64 (1/10000 units) or QDate; group code
    // Set once resolveValue has stored a value; an open slot keeps this false and is reported by
    // openParts.
    bool resolved = false;
};

using NodePtr = std::shared_ptr<Node>;

namespace {

// ---------- Reading the stored text ----------

struct Token
{
    // Slot is the placeholder outside quotes; inside a quoted string it stays part of a String
    // token.
    enum class Type { End, Ident, String, Number, Slot, LParen, RParen, Op, Comma };
    Type type = Type::End;
    QString text;
    int part = -1;
    int position = 0;
};

// part counts from 0 and the message counts from 1, so part 0 is reported as "Deel 1".
UserError syntaxError(const QString& what, int part)
{
    return UserError(QStringLiteral("SelFout"), {},
                     QStringLiteral("Deel %1 van de selectie: %2").arg(part + 1).arg(what));
}

// Reads one part left to right; the order of the checks matters, because the placeholder starts
// with '<' and must be tried before the operator branch.
Result<QList<Token>> tokenize(const QString& s, int part)
{
    QList<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.part = part;
        t.position = int(i);
        if (c == u'(' || c == u')' || c == u',') {
            t.type = c == u'(' ? Token::Type::LParen
                               : (c == u')' ? Token::Type::RParen : Token::Type::Comma);
            t.text = c;
            ++i;
        } else if (c == u'\'') {
            QString value;
            qsizetype j = i + 1;
            for (;;) {
                if (j >= n)
                    return syntaxError(QStringLiteral("tekst zonder afsluitend aanhalingsteken"),
                                       part);
                if (s[j] == u'\'') {
                    if (j + 1 < n && s[j + 1] == u'\'') {
                        value += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                value += s[j++];
            }
            t.type = Token::Type::String;
            t.text = value;
            i = j + 1;
        } else if (c == u'"') {
            const qsizetype end = s.indexOf(u'"', i + 1);
            if (end < 0)
                return syntaxError(QStringLiteral("veldnaam zonder afsluitend aanhalingsteken"),
                                   part);
            t.type = Token::Type::Ident;
            t.text = s.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (s.mid(i, kPlaceholder.size()).compare(kPlaceholder, Qt::CaseInsensitive) == 0) {
            t.type = Token::Type::Slot;
            i += kPlaceholder.size();
        } else if (c == u'<' || c == u'>' || c == u'=' || c == u'!') {
            QString op(c);
            if (i + 1 < n && (s[i + 1] == u'=' || (c == u'<' && s[i + 1] == u'>')))
                op += s[i + 1];
            if (op == u"!")
                return syntaxError(QStringLiteral("onbekend teken '!'"), part);
            t.type = Token::Type::Op;
            t.text = op == u"!=" ? QStringLiteral("<>") : op;
            i += op.size();
        } else if (c.isDigit() || ((c == u'-' || c == u'+') && i + 1 < n && s[i + 1].isDigit())) {
            qsizetype j = i + 1;
            while (j < n && s[j].isDigit())
                ++j;
            // One decimal separator, '.' or ',', and only when a digit follows; in "7." the number
            // is "7" and the dot is then refused as an unknown character.
            if (j + 1 < n && (s[j] == u'.' || s[j] == u',') && s[j + 1].isDigit()) {
                ++j;
                while (j < n && s[j].isDigit())
                    ++j;
            }
            t.type = Token::Type::Number;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c.isLetter() || c == u'_') {
            qsizetype j = i + 1;
            while (j < n &&
                   (s[j].isLetterOrNumber() || s[j] == u'_' || s[j] == u'$' || s[j] == u'.'))
                ++j;
            t.type = Token::Type::Ident;
            t.text = s.mid(i, j - i);
            i = j;
        } else {
            return syntaxError(QStringLiteral("onbekend teken '%1'").arg(c), part);
        }
        out.append(t);
    }
    return out;
}

// Recursive descent with precedence OR, then AND, then NOT, then a single comparison; m_pos
// indexes the joined tokens of all parts.
class Parser
{
public:
    explicit Parser(QList<Token> tokens) : m_tokens(std::move(tokens)) {}

    // No tokens at all gives an Always node; tokens left over after a complete condition are an
    // error.
    Result<NodePtr> parseAll()
    {
        if (m_tokens.isEmpty())
            return std::make_shared<Node>();
        auto root = parseOr();
        if (!root)
            return root;
        if (peek().type != Token::Type::End)
            return error(QStringLiteral("onverwacht '%1'").arg(peek().text));
        return root;
    }

private:
    // Past the end a shared End token is returned, so lookahead never reads out of range.
    const Token& peek() const
    {
        static const Token end;
        return m_pos < m_tokens.size() ? m_tokens[m_pos] : end;
    }
    // At the end an End token is returned and m_pos is not moved.
    Token take() { return m_pos < m_tokens.size() ? m_tokens[m_pos++] : Token(); }
    bool keyword(const char* word) const
    {
        return peek().type == Token::Type::Ident &&
               peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    // Errors name the part of the current token, of the last token when all are used, or part 0
    // when there are none.
    UserError error(const QString& what) const
    {
        const int part = m_pos < m_tokens.size() ? m_tokens[m_pos].part
                                                 : (m_tokens.isEmpty() ? 0 : m_tokens.last().part);
        return syntaxError(what, part);
    }

    // A single operand is returned unwrapped; "A = 1 OR B = 2 OR C = 3" becomes one Or node with
    // three children, not a nested chain.
    Result<NodePtr> parseOr()
    {
        auto first = parseAnd();
        if (!first)
            return first;
        if (!keyword("OR"))
            return first;
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Or;
        node->children.append(*first);
        while (keyword("OR")) {
            take();
            auto next = parseAnd();
            if (!next)
                return next;
            node->children.append(*next);
        }
        return node;
    }

    // Same shape as parseOr, one level tighter, so "A = 1 OR B = 2 AND C = 3" gives Or(A, And(B,
    // C)).
    Result<NodePtr> parseAnd()
    {
        auto first = parseNot();
        if (!first)
            return first;
        if (!keyword("AND"))
            return first;
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::And;
        node->children.append(*first);
        while (keyword("AND")) {
            take();
            auto next = parseNot();
            if (!next)
                return next;
            node->children.append(*next);
        }
        return node;
    }

    // NOT applies to what follows it and recurses, so "NOT NOT A = 1" gives two nested Not nodes.
    Result<NodePtr> parseNot()
    {
        if (keyword("NOT")) {
            take();
            auto inner = parseNot();
            if (!inner)
                return inner;
            auto node = std::make_shared<Node>();
            node->kind = Node::Kind::Not;
            node->children.append(*inner);
            return node;
        }
        if (peek().type == Token::Type::LParen) {
            // A bracket opens either a condition or an operand ("(A = 1)" vs "(A) = 1").
            const int saved = m_pos;
            take();
            auto inner = parseOr();
            if (inner && peek().type == Token::Type::RParen) {
                take();
                if (peek().type != Token::Type::Op && !keyword("LIKE") && !keyword("IS") &&
                    !keyword("NOT"))
                    return inner;
            }
            m_pos = saved;
        }
        return parseComparison();
    }

    // Reads an operand followed by IS [NOT] NULL, [NOT] LIKE and an operand, or an operator and an
    // operand; anything else is an error.
    Result<NodePtr> parseComparison()
    {
        auto lhs = parseOperand();
        if (!lhs)
            return lhs;
        auto node = std::make_shared<Node>();
        node->children.append(*lhs);
        if (keyword("IS")) {
            take();
            node->kind = Node::Kind::IsNull;
            if (keyword("NOT")) {
                take();
                node->negated = true;
            }
            if (!keyword("NULL"))
                return error(QStringLiteral("NULL verwacht na IS"));
            take();
            return node;
        }
        bool negatedLike = false;
        if (keyword("NOT")) {
            take();
            negatedLike = true;
            if (!keyword("LIKE"))
                return error(QStringLiteral("LIKE verwacht na NOT"));
        }
        if (keyword("LIKE")) {
            take();
            node->kind = Node::Kind::Like;
            auto rhs = parseOperand();
            if (!rhs)
                return rhs;
            node->children.append(*rhs);
            if (!negatedLike)
                return node;
            // NOT LIKE becomes Not over Like, so evaluating and writing SQL need no separate kind;
            // written back as text it appears as "NOT (... LIKE ...)".
            auto negation = std::make_shared<Node>();
            negation->kind = Node::Kind::Not;
            negation->children.append(node);
            return negation;
        }
        if (peek().type != Token::Type::Op)
            return error(QStringLiteral("vergelijking verwacht"));
        const QString op = take().text;
        node->kind = Node::Kind::Compare;
        // "==" is stored as "=" with exact set; exact only stops resolve from trimming a typed
        // text value.
        node->exact = op == u"==";
        node->name = op == u"==" ? QStringLiteral("=") : op;
        auto rhs = parseOperand();
        if (!rhs)
            return rhs;
        node->children.append(*rhs);
        return node;
    }

    // Reads exactly one token, or a function call of one operand; UPPER and TRIM count as
    // functions only when a bracket follows, otherwise they are field names.
    Result<NodePtr> parseOperand()
    {
        const Token t = take();
        auto node = std::make_shared<Node>();
        switch (t.type) {
        case Token::Type::Ident: {
            const QString upper = t.text.toUpper();
            if ((upper == u"UPPER" || upper == u"TRIM") && peek().type == Token::Type::LParen) {
                take();
                auto inner = parseOperand();
                if (!inner)
                    return inner;
                if (take().type != Token::Type::RParen)
                    return error(QStringLiteral("')' verwacht"));
                node->kind = upper == u"UPPER" ? Node::Kind::Upper : Node::Kind::Trim;
                node->children.append(*inner);
                return node;
            }
            // Keywords cannot stand as field names, so "A = AND" fails here with a clear message.
            if (upper == u"AND" || upper == u"OR" || upper == u"NOT" || upper == u"NULL" ||
                upper == u"LIKE" || upper == u"IS")
                return error(QStringLiteral("veldnaam verwacht in plaats van %1").arg(t.text));
            node->kind = Node::Kind::Field;
            // "L.NAAM" names the same column as "NAAM".
            node->name = t.text.section(u'.', -1).toUpper();
            return node;
        }
        case Token::Type::String: {
            // A placeholder inside quotes makes a quoted Slot: for '%<waarde>%' text is "%" and
            // suffix is "%", and the typed value goes between them.
            const qsizetype slot = t.text.indexOf(kPlaceholder, 0, Qt::CaseInsensitive);
            if (slot >= 0) {
                // Searching again from just after the first match finds a second placeholder in
                // the same string.
                if (t.text.indexOf(kPlaceholder, slot + 1, Qt::CaseInsensitive) >= 0)
                    return error(QStringLiteral("twee open waarden in één tekst"));
                node->kind = Node::Kind::Slot;
                node->quoted = true;
                node->text = t.text.left(slot);
                node->suffix = t.text.mid(slot + kPlaceholder.size());
                node->part = t.part;
                return node;
            }
            node->kind = Node::Kind::Literal;
            node->quoted = true;
            node->text = t.text;
            return node;
        }
        // The number keeps its written text; it is converted only at resolve, according to the
        // kind of the field it is compared with.
        case Token::Type::Number:
            node->kind = Node::Kind::Literal;
            node->text = t.text;
            return node;
        // A bare slot has no prefix or suffix, and its typed value is converted like a literal.
        case Token::Type::Slot:
            node->kind = Node::Kind::Slot;
            node->part = t.part;
            return node;
        default:
            return error(t.type == Token::Type::End
                             ? QStringLiteral("de voorwaarde houdt te vroeg op")
                             : QStringLiteral("onverwacht '%1'").arg(t.text));
        }
    }

    QList<Token> m_tokens;
    int m_pos = 0;
};

// ---------- Resolving columns and values ----------

NodePtr fieldOf(const NodePtr& operand)
{
    if (!operand)
        return nullptr;
    if (operand->kind == Node::Kind::Field)
        return operand;
    if ((operand->kind == Node::Kind::Upper || operand->kind == Node::Kind::Trim) &&
        !operand->children.isEmpty())
        return fieldOf(operand->children.first());
    return nullptr;
}

// The value counterpart of fieldOf: a Literal or Slot under any UPPER/TRIM, or null.
NodePtr valueOf(const NodePtr& operand)
{
    if (!operand)
        return nullptr;
    if (operand->kind == Node::Kind::Literal || operand->kind == Node::Kind::Slot)
        return operand;
    if ((operand->kind == Node::Kind::Upper || operand->kind == Node::Kind::Trim) &&
        !operand->children.isEmpty())
        return valueOf(operand->children.first());
    return nullptr;
}

// Empty text counts as 0 and ',' as '.'; the fraction is padded or cut to 4 digits without
// rounding, so "1,23456" gives 12345. For "-2,5" whole is -2 and frac 5000, giving -25000.
Result<qint64> readNumber(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        t = QStringLiteral("0");
    t.replace(u',', u'.');
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d+(\\.\\d+)?$"));
    if (!number.match(t).hasMatch())
        return UserError(QStringLiteral("GetalFout"), text);
    const qsizetype dot = t.indexOf(u'.');
    QString whole = dot < 0 ? t : t.left(dot);
    QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    // For "-0.5" w is 0, so the sign has to come from the text: 0 - 5000 = -5000, which w alone
    // would lose.
    frac = (frac + QStringLiteral("0000")).left(4);
    bool ok = false;
    const qint64 w = whole.toLongLong(&ok);
    // The whole part may be at most 90000000000, so w * kScale stays below 9 * 10^14, far inside
    // qint64.
    if (!ok || std::llabs(w) > 900000000000000LL / kScale)
        return UserError(QStringLiteral("GetalFout"), text);
    const qint64 f = frac.toLongLong();
    return whole.startsWith(u'-') ? w * kScale - f : w * kScale + f;
}

// An ISO yyyy-MM-dd date is taken as is; any other text goes through entry::date, whose error is
// returned unchanged.
Result<QDate> readDate(const QString& text)
{
    const QString t = text.trimmed();
    const QDate iso = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (iso.isValid())
        return iso;
    const auto checked = entry::date(t, false);
    if (!checked.ok)
        return checked.error;
    return *formats::parseDate(checked.text);
}

// A slot with no entry in values is left as it is, so one resolved earlier keeps its earlier
// value. Typed text for a text column is trimmed unless the comparison is exact. A quoted slot on
// a text column stores only the typed text; on a number or date column that text alone is parsed
// and the prefix and suffix are not used.
Status resolveValue(const NodePtr& v, QChar kind, bool exact, const QHash<int, QString>& values)
{
    QString text;
    if (v->kind == Node::Kind::Slot) {
        const auto it = values.constFind(v->part);
        if (it == values.constEnd())
            return {}; // stays open until a value is given
        text = *it;
        if (kind == u'C' && !exact)
            text = text.trimmed();
        if (v->quoted && kind == u'C') {
            v->value = text; // prefix and suffix join it when the pattern is made
            v->resolved = true;
            return {};
        }
    } else {
        text = v->text;
    }
    if (kind == u'N') {
        auto n = readNumber(text);
        if (!n)
            return n.error();
        v->value = *n;
    } else if (kind == u'D') {
        auto d = readDate(text);
        if (!d)
            return d.error();
        v->value = *d;
    } else {
        v->value = text;
    }
    v->resolved = true;
    return {};
}

// Logical nodes recurse and stop at the first error. Any other node needs a field on one side; in
// "1 < BEDRAG" the field is BEDRAG on the right and the literal on the left is the value to
// convert.
Status resolveNode(const NodePtr& node, const QHash<QString, QChar>& columns,
                   const QHash<int, QString>& values)
{
    switch (node->kind) {
    case Node::Kind::Always:
        return {};
    case Node::Kind::Or:
    case Node::Kind::And:
    case Node::Kind::Not:
        for (const NodePtr& c : node->children)
            if (const Status s = resolveNode(c, columns, values); !s)
                return s;
        return {};
    default:
        break;
    }
    // QList::value gives a null pointer when the child is missing, as for IsNull's single child.
    const NodePtr lhs = node->children.value(0);
    const NodePtr rhs = node->children.value(1);
    NodePtr field = fieldOf(lhs);
    NodePtr other = rhs;
    if (!field && rhs) {
        field = fieldOf(rhs);
        other = lhs;
    }
    if (!field)
        return UserError(QStringLiteral("SelFout"), {},
                         QStringLiteral("Een vergelijking zonder veld."));
    // Every field of the comparison must be known.
    for (const NodePtr& side : {lhs, rhs}) {
        const NodePtr f = fieldOf(side);
        if (!f)
            continue;
        // The group column needs no entry in the column list and always counts as text.
        if (f->name == QLatin1String(groupColumn)) {
            f->columnKind = u'C';
            continue;
        }
        const auto it = columns.constFind(f->name);
        if (it == columns.constEnd())
            return UserError(
                QStringLiteral("SelFout"), {},
                QStringLiteral("De selectie gebruikt het onbekende veld %1.").arg(f->name));
        f->columnKind = *it;
    }
    // The value is converted by the field's kind, so in "BEDRAG = '12,5'" the quoted text still
    // becomes the number 125000.
    const QChar kind = field->columnKind;

    // "X = 'A1'" becomes Group with code A1, "<>" sets negated, IS NULL becomes Group with no code
    // and negated set (in no group), and IS NOT NULL the same with negated clear.
    if (field->name == QLatin1String(groupColumn)) {
        // Group membership: an exact code, bound, never a prefix.
        const NodePtr code = valueOf(other);
        if (node->kind == Node::Kind::IsNull) {
            node->kind = Node::Kind::Group;
            node->negated = !node->negated; // IS NULL: in no group
            node->children.clear();
            node->resolved = true;
            return {};
        }
        if (node->kind != Node::Kind::Compare || (node->name != u"=" && node->name != u"<>") ||
            !code)
            return UserError(QStringLiteral("SelFout"), {},
                             QStringLiteral("Een groep kan alleen gelijk of ongelijk zijn."));
        // The code is resolved as untrimmed-only-if-exact text; a slot left open keeps the node
        // usable, with an empty code.
        if (const Status s = resolveValue(code, u'C', false, values); !s)
            return s;
        node->kind = Node::Kind::Group;
        node->negated = node->name == u"<>";
        node->children = {code};
        return {};
    }
    // Only text columns allow LIKE, because the pattern is matched against the value's text.
    if (node->kind == Node::Kind::Like && kind != u'C')
        return UserError(QStringLiteral("SelFout"), {},
                         QStringLiteral("Het veld %1 is geen tekstveld.").arg(field->name));
    if (node->kind == Node::Kind::IsNull)
        return {};
    // Comparing two fields leaves valueOf null and nothing to convert.
    const NodePtr value = valueOf(other);
    if (value)
        return resolveValue(value, kind, node->exact, values);
    return {};
}

// Each open part appears once, in the order met; openParts sorts them afterwards.
void collectOpen(const NodePtr& node, QList<int>& parts)
{
    if (!node)
        return;
    if (node->kind == Node::Kind::Slot && !node->resolved && !parts.contains(node->part))
        parts.append(node->part);
    for (const NodePtr& c : node->children)
        collectOpen(c, parts);
}

// Matches rewritten Group nodes and also group fields not yet rewritten, so it answers the same
// before and after resolve.
bool findGroup(const NodePtr& node)
{
    if (!node)
        return false;
    if (node->kind == Node::Kind::Group ||
        (node->kind == Node::Kind::Field && node->name == QLatin1String(groupColumn)))
        return true;
    for (const NodePtr& c : node->children)
        if (findGroup(c))
            return true;
    return false;
}

// ---------- Evaluating over rows ----------

QString escapeLike(const QString& s)
{
    QString r;
    for (QChar c : s) {
        if (c == u'%' || c == u'_' || c == u'\\')
            r += u'\\';
        r += c;
    }
    return r;
}

// The pattern of a LIKE, with "\" escaping: typed values are taken literally, the wildcards of
// the stored text stay wildcards.
QString patternOf(const NodePtr& v)
{
    if (v->kind == Node::Kind::Slot)
        return QString(v->text).replace(u'\\', QStringLiteral("\\\\")) +
               escapeLike(v->value.toString()) +
               QString(v->suffix).replace(u'\\', QStringLiteral("\\\\"));
    return QString(v->value.toString()).replace(u'\\', QStringLiteral("\\\\"));
}

bool likeMatch(const QString& s, qsizetype si, const QString& p, qsizetype pi)
{
    while (pi < p.size()) {
        const QChar c = p[pi];
        if (c == u'%') {
            while (pi < p.size() && p[pi] == u'%')
                ++pi;
            // A % at the end of the pattern matches whatever is left, so "ab%" matches "abc"
            // without trying splits.
            if (pi == p.size())
                return true;
            for (qsizetype k = si; k <= s.size(); ++k)
                if (likeMatch(s, k, p, pi))
                    return true;
            return false;
        }
        // Any pattern character other than % needs a subject character, so a longer pattern than
        // subject fails here.
        if (si >= s.size())
            return false;
        if (c == u'_') {
            ++si;
            ++pi;
            continue;
        }
        QChar literal = c;
        // A backslash as the last pattern character is compared as itself.
        if (c == u'\\' && pi + 1 < p.size())
            literal = p[++pi];
        if (s[si] != literal)
            return false;
        ++si;
        ++pi;
    }
    // The whole subject must be used, so "ab" does not match "abc".
    return si == s.size();
}

// Removes only ' ' from both ends; tabs and other blanks stay, as in the filter's TRIM.
QString trimSpaces(const QString& s)
{
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && s[a] == u' ')
        ++a;
    while (b > a && s[b - 1] == u' ')
        --b;
    return s.mid(a, b - a);
}

// Compare uses this, so 'AB ' equals 'AB' whichever side has the blanks.
QString trimTrailing(const QString& s)
{
    qsizetype b = s.size();
    while (b > 0 && s[b - 1] == u' ')
        --b;
    return s.left(b);
}

// Evaluates the tree against one row; indexes maps upper-case field names to row positions and is
// built by toFilter.
struct Evaluator
{
    const CachedDataset& dataset;
    const CachedDataset::Row& row;
    const QHash<QString, int>& indexes;
    const std::function<bool(const QVariant&, const QString&)>& inGroup;

    // A column missing from the row, or a null value, gives a null QVariant, so comparisons with
    // it are Unknown.
    QVariant columnValue(const QString& name, QChar kind) const
    {
        const int i = indexes.value(name, -1);
        if (i < 0 || i >= row.size())
            return {};
        const QVariant& v = row[i];
        if (v.isNull() || !v.isValid())
            return {};
        if (kind == u'N') {
            // Money cents times 100 gives units: 1234 cents becomes 123400.
            if (v.typeId() == qMetaTypeId<Money>())
                return QVariant(v.value<Money>().cents() * (kScale / 100));
            // A double is rounded to the nearest 1/10000; any other value is read as an integer
            // first, then as text, and unreadable text gives null.
            if (v.typeId() == QMetaType::Double)
                return QVariant(qint64(std::llround(v.toDouble() * kScale)));
            bool ok = false;
            const qint64 n = v.toLongLong(&ok);
            if (ok)
                return QVariant(n * kScale);
            auto parsed = readNumber(v.toString());
            return parsed ? QVariant(*parsed) : QVariant();
        }
        // Dates keep only the date of a QDateTime; any other type gives null.
        if (kind == u'D') {
            if (v.typeId() == QMetaType::QDateTime)
                return QVariant(v.toDateTime().date());
            return v.typeId() == QMetaType::QDate ? v : QVariant();
        }
        return QVariant(v.toString());
    }

    // Upper and Trim pass a null through; a quoted text slot compares as prefix, typed value and
    // suffix joined, and any open slot or unresolved literal gives an invalid, null QVariant.
    QVariant operand(const NodePtr& n) const
    {
        switch (n->kind) {
        case Node::Kind::Field:
            return columnValue(n->name, n->columnKind);
        case Node::Kind::Upper: {
            const QVariant v = operand(n->children.first());
            return v.isNull() ? v : QVariant(v.toString().toUpper());
        }
        case Node::Kind::Trim: {
            const QVariant v = operand(n->children.first());
            return v.isNull() ? v : QVariant(trimSpaces(v.toString()));
        }
        case Node::Kind::Slot:
            if (n->quoted && n->value.typeId() == QMetaType::QString)
                return QVariant(n->text + n->value.toString() + n->suffix);
            return n->value;
        default:
            return n->value;
        }
    }

    // Or is True once any child is True and And is False once any child is False; otherwise an
    // Unknown child makes the result Unknown.
    Truth eval(const NodePtr& n) const
    {
        switch (n->kind) {
        case Node::Kind::Always:
            return Truth::True;
        case Node::Kind::Or: {
            Truth r = Truth::False;
            for (const NodePtr& c : n->children) {
                const Truth t = eval(c);
                if (t == Truth::True)
                    return Truth::True;
                if (t == Truth::Unknown)
                    r = Truth::Unknown;
            }
            return r;
        }
        case Node::Kind::And: {
            Truth r = Truth::True;
            for (const NodePtr& c : n->children) {
                const Truth t = eval(c);
                if (t == Truth::False)
                    return Truth::False;
                if (t == Truth::Unknown)
                    r = Truth::Unknown;
            }
            return r;
        }
        case Node::Kind::Not:
            return truthNot(eval(n->children.first()));
        // Never Unknown: a missing column reads as null, so IS NULL is True for it.
        case Node::Kind::IsNull: {
            const bool isNull = operand(n->children.first()).isNull();
            return (isNull != n->negated) ? Truth::True : Truth::False;
        }
        case Node::Kind::Group: {
            // Without a RECORD_ID column the index is -1 and the callback gets a null id.
            const QVariant id = row.value(indexes.value(QStringLiteral("RECORD_ID"), -1));
            const QString code =
                n->children.isEmpty() ? QString() : n->children.first()->value.toString();
            // No callback means no member; for the IS [NOT] NULL form the callback gets an empty
            // code.
            const bool member = inGroup && inGroup(id, code);
            return member != n->negated ? Truth::True : Truth::False;
        }
        // Unknown when the subject is null or the pattern value is still open.
        case Node::Kind::Like: {
            const QVariant s = operand(n->children[0]);
            const NodePtr p = n->children[1];
            const NodePtr pv = valueOf(p);
            if (s.isNull() || (!fieldOf(p) && (!pv || !pv->resolved)))
                return Truth::Unknown;
            QString pattern;
            // A field used as the pattern has its backslashes doubled, so its own % and _ stay
            // wildcards but nothing in it escapes.
            if (const NodePtr f = fieldOf(p)) {
                const QVariant pv = operand(p);
                if (pv.isNull())
                    return Truth::Unknown;
                pattern = QString(pv.toString()).replace(u'\\', QStringLiteral("\\\\"));
            } else {
                pattern = patternOf(valueOf(p));
                // Upper-casing after escaping keeps the escapes, so UPPER('%<waarde>') with "ab"
                // gives "%AB".
                if (p->kind == Node::Kind::Upper)
                    pattern = pattern.toUpper();
            }
            return likeMatch(s.toString(), 0, pattern, 0) ? Truth::True : Truth::False;
        }
        // Dates compare as dates and two LongLong values as numbers; every other pair compares as
        // case-sensitive text with trailing blanks dropped. The exact flag plays no part here: it
        // only stopped resolve from trimming.
        case Node::Kind::Compare: {
            const QVariant a = operand(n->children[0]);
            const QVariant b = operand(n->children[1]);
            if (a.isNull() || b.isNull())
                return Truth::Unknown;
            int c = 0;
            if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate) {
                c = a.toDate() < b.toDate() ? -1 : (b.toDate() < a.toDate() ? 1 : 0);
            } else if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
                c = a.toLongLong() < b.toLongLong() ? -1
                                                    : (b.toLongLong() < a.toLongLong() ? 1 : 0);
            } else {
                // Text compares as the database does: trailing blanks do not count.
                c = QString::compare(trimTrailing(a.toString()), trimTrailing(b.toString()),
                                     Qt::CaseSensitive);
            }
            const QString& op = n->name;
            bool r = false;
            if (op == u"=")
                r = c == 0;
            else if (op == u"<>")
                r = c != 0;
            else if (op == u"<")
                r = c < 0;
            else if (op == u">")
                r = c > 0;
            else if (op == u"<=")
                r = c <= 0;
            else if (op == u">=")
                r = c >= 0;
            return r ? Truth::True : Truth::False;
        }
        default:
            // A bare field or literal as a whole condition is neither true nor false.
            return Truth::Unknown;
        }
    }
};

// ---------- Writing SQL and text ----------

QString quotedColumn(const QString& alias, const QString& name)
{
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return (alias.isEmpty() ? QString() : alias + u'.') + u'"' + n + u'"';
}

// Numbers go back as an integer when whole and as a double otherwise: 120000 units gives 12,
// 125000 gives 12.5.
QVariant sqlValue(const NodePtr& v, QChar kind)
{
    if (kind == u'N') {
        const qint64 units = v->value.toLongLong();
        if (units % kScale == 0)
            return QVariant(units / kScale);
        return QVariant(double(units) / double(kScale));
    }
    if (kind == u'D')
        return v->value;
    return QVariant(v->kind == Node::Kind::Slot && v->quoted
                        ? v->text + v->value.toString() + v->suffix
                        : v->value.toString());
}

using ColumnSql = std::function<QString(const QString&)>;

// kind flows from a Compare or Like down to its operands so each parameter has the field's type;
// logical nodes reset it, and every And/Or child is bracketed so precedence survives.
void writeSql(const NodePtr& n, const ColumnSql& column, QString& out, QVariantList& params,
              QChar kind = u'C', bool insideFunction = false)
{
    switch (n->kind) {
    case Node::Kind::Always:
        out += QStringLiteral("1 = 1");
        return;
    case Node::Kind::Or:
    case Node::Kind::And: {
        const QString joiner =
            n->kind == Node::Kind::Or ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
        for (int i = 0; i < n->children.size(); ++i) {
            if (i > 0)
                out += joiner;
            out += u'(';
            writeSql(n->children[i], column, out, params);
            out += u')';
        }
        return;
    }
    case Node::Kind::Not:
        out += QStringLiteral("NOT (");
        writeSql(n->children.first(), column, out, params);
        out += u')';
        return;
    case Node::Kind::IsNull:
        writeSql(n->children.first(), column, out, params);
        out += n->negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL");
        return;
    case Node::Kind::Group:
        // A subquery on GROEPREL; without a code it tests membership in any group.
        out += column(QStringLiteral("RECORD_ID"));
        out += n->negated ? QStringLiteral(" NOT IN ") : QStringLiteral(" IN ");
        out += QStringLiteral("(SELECT G.\"RECORD_ID\" FROM \"GROEPREL\" G");
        if (!n->children.isEmpty()) {
            out += QStringLiteral(" WHERE G.\"GROEPSCODE\" = ?");
            params.append(n->children.first()->value.toString());
        }
        out += u')';
        return;
    case Node::Kind::Compare:
    case Node::Kind::Like: {
        NodePtr field = fieldOf(n->children[0]);
        if (!field)
            field = fieldOf(n->children[1]);
        // The kind comes from the left field if there is one, else from the right.
        const QChar k = field ? field->columnKind : u'C';
        writeSql(n->children[0], column, out, params, k);
        if (n->kind == Node::Kind::Like) {
            out += QStringLiteral(" LIKE ");
            const NodePtr p = n->children[1];
            if (fieldOf(p)) {
                writeSql(p, column, out, params, k);
            } else {
                // The pattern is bound whole, wildcards escaped where they came from the user.
                const bool upper = p->kind == Node::Kind::Upper;
                out +=
                    upper ? QStringLiteral("UPPER(CAST(? AS VARCHAR(1000)))") : QStringLiteral("?");
                params.append(patternOf(valueOf(p)));
            }
            // The ESCAPE clause makes the server read the backslashes that patternOf added.
            out += QStringLiteral(" ESCAPE '\\'");
        } else {
            // "==" is written as "="; exactness shows only in the untrimmed bound value.
            out += u' ' + n->name + u' ';
            writeSql(n->children[1], column, out, params, k);
        }
        return;
    }
    case Node::Kind::Field:
        out += column(n->name);
        return;
    case Node::Kind::Upper:
    case Node::Kind::Trim:
        out += n->kind == Node::Kind::Upper ? QStringLiteral("UPPER(") : QStringLiteral("TRIM(");
        writeSql(n->children.first(), column, out, params, kind, true);
        out += u')';
        return;
    // Every value is bound as a parameter in the converted form from sqlValue; none is written
    // into the SQL text.
    case Node::Kind::Literal:
    case Node::Kind::Slot:
        // Inside a function the server cannot tell the type of a bare parameter.
        out += insideFunction ? QStringLiteral("CAST(? AS VARCHAR(1000))") : QStringLiteral("?");
        params.append(sqlValue(n, kind));
        return;
    }
}

// Doubles single quotes and wraps the result in them, so O'Brien becomes 'O''Brien'.
QString quoteText(const QString& s)
{
    return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Writes the condition back in the stored syntax: top-level And/Or without brackets, nested ones
// with them, so "A = 1 AND (B = 2 OR C = 3)" survives a round trip. The empty condition writes
// nothing.
void writeText(const NodePtr& n, QString& out, bool top = true)
{
    switch (n->kind) {
    case Node::Kind::Always:
        return;
    case Node::Kind::Or:
    case Node::Kind::And: {
        const QString joiner =
            n->kind == Node::Kind::Or ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
        if (!top)
            out += u'(';
        for (int i = 0; i < n->children.size(); ++i) {
            if (i > 0)
                out += joiner;
            writeText(n->children[i], out, false);
        }
        if (!top)
            out += u')';
        return;
    }
    case Node::Kind::Not:
        out += QStringLiteral("NOT (");
        writeText(n->children.first(), out, true);
        out += u')';
        return;
    case Node::Kind::IsNull:
        writeText(n->children.first(), out, false);
        out += n->negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL");
        return;
    // The group column name comes back with the code or the IS [NOT] NULL form, undoing resolve's
    // rewrite.
    case Node::Kind::Group:
        out += QLatin1String(groupColumn);
        if (n->children.isEmpty())
            out += n->negated ? QStringLiteral(" IS NULL") : QStringLiteral(" IS NOT NULL");
        else
            out += (n->negated ? QStringLiteral(" <> ") : QStringLiteral(" = ")) +
                   quoteText(n->children.first()->value.toString());
        return;
    case Node::Kind::Compare:
        writeText(n->children[0], out, false);
        out += u' ' + (n->exact ? QStringLiteral("==") : n->name) + u' ';
        writeText(n->children[1], out, false);
        return;
    case Node::Kind::Like:
        writeText(n->children[0], out, false);
        out += QStringLiteral(" LIKE ");
        writeText(n->children[1], out, false);
        return;
    case Node::Kind::Field:
        // The field comes back in upper case without its alias: "l.naam" is written as NAAM.
        out += n->name;
        return;
    case Node::Kind::Upper:
    case Node::Kind::Trim:
        out += n->kind == Node::Kind::Upper ? QStringLiteral("UPPER(") : QStringLiteral("TRIM(");
        writeText(n->children.first(), out, false);
        out += u')';
        return;
    // Literals are written as they were typed, so "12,5" stays "12,5" and is not reformatted.
    case Node::Kind::Literal:
        if (n->quoted) {
            out += quoteText(n->text);
        } else {
            out += n->text;
        }
        return;
    // A resolved slot is written with its value, so the text no longer holds the placeholder; an
    // open slot writes the placeholder back inside its quotes.
    case Node::Kind::Slot:
        if (n->resolved) {
            if (n->quoted)
                out += quoteText(n->text + n->value.toString() + n->suffix);
            else if (n->value.typeId() == QMetaType::LongLong)
                out += formats::decimal(n->value.toLongLong(), 4, 0).remove(u'.');
            else
                out += n->value.toString();
        } else {
            out += n->quoted ? quoteText(n->text + kPlaceholder + n->suffix) : kPlaceholder;
        }
        return;
    }
}

} // namespace

// A new expression is empty and matches every row.
Expression::Expression() : m_root(std::make_shared<Node>()) {}
Expression::~Expression() = default;
// Copying copies the shared pointer, so the copy and the original share nodes, and resolving one
// changes both.
Expression::Expression(const Expression&) = default;
Expression& Expression::operator=(const Expression&) = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

// The parts become one token stream. A non-empty part after earlier tokens must start with AND or
// OR; a leading AND or OR is dropped while nothing precedes it, and empty parts add nothing. Parts
// "NAAM = 'X'" and "AND BEDRAG > <waarde>" give one And node whose slot belongs to part 1.
Result<Expression> Expression::parse(const QStringList& parts)
{
    QList<Token> tokens;
    for (int i = 0; i < parts.size(); ++i) {
        auto t = tokenize(parts[i], i);
        if (!t)
            return t.error();
        // A part after the first must begin with its connector.
        if (!tokens.isEmpty() && !t->isEmpty()) {
            const QString first = t->first().text.toUpper();
            if (t->first().type != Token::Type::Ident || (first != u"AND" && first != u"OR"))
                return syntaxError(QStringLiteral("AND of OR verwacht aan het begin"), i);
        } else if (tokens.isEmpty() && !t->isEmpty() && t->first().type == Token::Type::Ident) {
            const QString first = t->first().text.toUpper();
            if (first == u"AND" || first == u"OR")
                t->removeFirst();
        }
        tokens += *t;
    }
    Parser parser(tokens);
    auto root = parser.parseAll();
    if (!root)
        return root.error();
    Expression e;
    e.m_root = *root;
    return e;
}

// True only when the root is Always, which parse gives only when there are no tokens at all.
bool Expression::isEmpty() const
{
    return m_root->kind == Node::Kind::Always;
}

// Ascending part indexes of the slots still open.
QList<int> Expression::openParts() const
{
    QList<int> parts;
    collectOpen(m_root, parts);
    std::sort(parts.begin(), parts.end());
    return parts;
}

bool Expression::usesGroups() const
{
    return findGroup(m_root);
}

// Names are upper-cased to match the upper-cased Field names; with duplicate names the later
// column wins.
Status Expression::resolve(const QList<Column>& columns, const QHash<int, QString>& values)
{
    QHash<QString, QChar> byName;
    for (const Column& c : columns)
        byName.insert(c.name.toUpper(), c.kind);
    return resolveNode(m_root, byName, values);
}

// An empty side returns the other; otherwise a new And takes both roots without copying them, so
// later resolves on either reach the combination.
Expression Expression::both(const Expression& a, const Expression& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    Expression e;
    e.m_root = std::make_shared<Node>();
    e.m_root->kind = Node::Kind::And;
    e.m_root->children = {a.m_root, b.m_root};
    return e;
}

// The returned predicate is True only when the tree evaluates to True. The index map is cached per
// dataset address and rebuilt when a different dataset is passed; copies of the predicate share
// that cache and the tree, so resolving later also changes the filter.
CachedDataset::Predicate
Expression::toFilter(std::function<bool(const QVariant&, const QString&)> inGroup) const
{
    auto root = m_root;
    auto indexes = std::make_shared<QHash<QString, int>>();
    auto forDataset = std::make_shared<const CachedDataset*>(nullptr);
    return [root, indexes, forDataset, inGroup](const CachedDataset& d,
                                                const CachedDataset::Row& row) {
        if (*forDataset != &d) {
            indexes->clear();
            for (int i = 0; i < d.fields().size(); ++i)
                indexes->insert(d.fields()[i].name.toUpper(), i);
            *forDataset = &d;
        }
        Evaluator e{d, row, *indexes, inGroup};
        return e.eval(root) == Truth::True;
    };
}

// An empty alias writes bare quoted column names.
Expression::Sql Expression::toSql(const QString& alias) const
{
    return toSql([&alias](const QString& name) { return quotedColumn(alias, name); });
}

// Parameters are appended in the same order as the question marks are written.
Expression::Sql Expression::toSql(const std::function<QString(const QString&)>& column) const
{
    Sql sql;
    writeSql(m_root, column, sql.text, sql.params);
    return sql;
}

QString Expression::toText() const
{
    QString out;
    writeText(m_root, out);
    return out;
}

// Only doubles single quotes and adds none around the value, so O'Brien becomes O''Brien for
// placing inside an existing quoted string.
QString quoteForStorage(const QString& value)
{
    return QString(value).replace(u'\'', QStringLiteral("''"));
}

} // namespace selection
