#include "expression.h"

#include "fixednumber.h"
#include "precondition.h"

#include <QHash>
#include <QStringRef>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <list>
#include <unordered_map>

// What an evaluation means: the prepared text (simplified, upper case, blanks
// removed) with every variable substituted in list order as a whole word (Qt's
// \b: letters and digits of any script, marks and '_' are word characters),
// written "%1" with 'f' and 16 decimals, "(%1)" when negative; that text is
// scanned left to right with a number and an operator stack. A name is matched
// as the text it is: a '.' or '+' in a name has no pattern meaning.
//
// Doing this literally costs a regular expression per variable per evaluation.
// Instead each expression text is compiled once per list of names into tokens
// in which a whole-word variable is a single token. As long as every name is
// made of word characters, a substituted value only ever replaces a complete
// word run, and its neighbours are non-word characters, so the substituted text
// scans exactly like the token list with the value's written text in place of
// the token. Where that does not hold (a name with a non-word character, a
// name that could match inside the digits written for an earlier variable, a
// variable written right next to a '.' or a number, a value written as nan or
// inf) the text is substituted for real, still without regular expressions.

namespace
{

// What the caches may hold in all, so that a stream of distinct or huge texts
// cannot grow them without limit. An export goes through every expression
// text of its group at every length, under one list of names per user
// variable, and each program it compiled must still be there at the next
// length: a cache smaller than that compiles nearly everything again. An
// export of 5000 components of 5 items needs some 20 MB; a bound of 256 MB
// leaves room for much larger budgets (or several of them in one session)
// while staying a small share of what the machine has.
constexpr std::size_t max_cached_bytes = std::size_t(256) << 20;
constexpr int max_cached_length = 4096;
constexpr int max_upper_names = 1 << 16;

// Exact equality, told at once for shared copies of one text.
bool Same_Text(const QString& a, const QString& b)
{
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

bool Is_Word_Char(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_');
}

bool Is_Number_Char(ushort c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

bool Is_Operator(ushort c)
{
    return c == '+' || c == '-' || c == '*' || c == '/' || c == '^';
}

int Precedence(char oper)
{
    switch (oper)
    {
    case '^':
        return 3;
    case '*':
    case '/':
        return 2;
    default:
        return 1;
    }
}

bool Same_Bits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

QString Prepare(const QString& expression)
{
    return expression.simplified().toUpper().remove(QLatin1Char(' '));
}

// The operator stack only ever holds operators of strictly rising precedence
// (equal or higher ones are applied before a push), so it never holds more than
// three entries and the number stack never more than four.
template <typename T> class TSmallStack
{
public:
    int size() const { return count; }
    void push(T item)
    {
        STROVEL_REQUIRE(count < capacity);
        items[count++] = item;
    }
    T pop() { return items[--count]; }
    T top() const { return items[count - 1]; }

private:
    static constexpr int capacity = 8;
    T items[capacity];
    int count = 0;
};

double Apply_Operator(TSmallStack<double>* number_stack, TSmallStack<char>* oper_stack)
{
    STROVEL_REQUIRE(number_stack->size() > 1);
    STROVEL_REQUIRE(oper_stack->size());
    const double right = number_stack->pop();
    const double left = number_stack->pop();
    switch (oper_stack->pop())
    {
    case '+':
        return left + right;
    case '-':
        return left - right;
    case '*':
        return left * right;
    case '/':
        return left / right;
    case '^':
        return std::pow(left, right);
    default:
        return 0.0;
    }
}

enum class TTokenKind : unsigned char
{
    Number,
    Variable,
    Open,
    Close,
    Operator,
    Comma,
    Sqrt,
    Sumsq,
    Bad
};

struct TToken
{
    TTokenKind kind = TTokenKind::Bad;
    char oper = 0;
    // Number: the text, and the text with the operator before it, read as numbers
    bool ok = false;
    bool signed_ok = false;
    // Open: index of the matching Close token (-1: none); Variable: list index
    int link = -1;
    double value = 0.0;
    double signed_value = 0.0;
};

struct TProgram
{
    QString prepared;
    std::vector<TToken> tokens;
    std::vector<int> variables; // distinct variables referenced by the tokens
    bool substitute = false;    // only a real substitution of the text gives the exact result
    unsigned int last_use = 0;  // the epoch of its last evaluation (see TExpression::TState)
};

// The texts are looked up at every evaluation, and Qt's hash of a string goes
// character by character; this one takes them eight bytes at a time.
struct TText_Hash
{
    std::size_t operator()(const QString& text) const
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.constData());
        std::size_t count = sizeof(QChar) * static_cast<std::size_t>(text.size());
        std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ count;
        for (; count >= 8; count -= 8, bytes += 8)
        {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes, 8);
            hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 32;
        }
        if (count > 0)
        {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes, count);
            hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 32;
        }
        return static_cast<std::size_t>(hash);
    }
};

using TPrograms = std::unordered_map<QString, TProgram, TText_Hash>;

// What a cached program takes, roughly: its hash node, its key (counted as a
// copy of its own) and what its members hold.
std::size_t Program_Bytes(const QString& expression, const TProgram& program)
{
    constexpr std::size_t string_header = 32;
    constexpr std::size_t hash_node = 64; // with its share of the bucket array
    return hash_node + sizeof(TProgram) + 2 * string_header +
           2 * static_cast<std::size_t>(expression.size() + program.prepared.size()) +
           program.tokens.capacity() * sizeof(TToken) + program.variables.capacity() * sizeof(int);
}

enum class TValueKind : unsigned char
{
    Number, // digits and '.': scans as number text
    Group,  // "(-digits)": scans as a parenthesised group
    Other   // nan, inf: only the substituted text tells
};

// A variable's value as written into the text, and what scanning it gives.
struct TWrittenValue
{
    bool fresh = false;
    TValueKind kind = TValueKind::Other;
    bool plain_ok = false;
    bool signed_fresh = false; // plus and minus are read only when a sign is written before
    bool plus_ok = false;
    bool minus_ok = false;
    double plain = 0.0; // Group: the value of the group
    double plus = 0.0;  // the text after a leading '+'
    double minus = 0.0; // the text after a leading '-'
    QString text;

    // The last values written, with what they gave: the derived variables
    // of a group go back and forth between a handful of values from one
    // item and one length to the next (Lc through a dozen of them).
    struct TRecent
    {
        quint64 bits = 0;
        bool used = false;
        TValueKind kind = TValueKind::Other;
        bool plain_ok = false;
        double plain = 0.0;
        QString text;
    };
    std::array<TRecent, 16> recent;
    unsigned int next_recent = 0;
};

bool Only_Number_Chars(const QString& text, int begin, int end)
{
    for (int i = begin; i < end; ++i)
    {
        if (!Is_Number_Char(text.at(i).unicode()))
            return false;
    }
    return true;
}

void Write_Value(TWrittenValue* written, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (const TWrittenValue::TRecent& recent : written->recent)
    {
        if (recent.used && recent.bits == bits)
        {
            written->fresh = true;
            written->kind = recent.kind;
            written->plain_ok = recent.plain_ok;
            written->plain = recent.plain;
            written->text = recent.text;
            written->signed_fresh = false;
            return;
        }
    }

    // what "%1" with 'f' and 16 decimals writes, without its cost for every
    // change of a local variable
    const QString number = Fixed_Number(value, 16);
    written->text = value < 0.0 ? QString(QLatin1Char('(') % number % QLatin1Char(')')) : number;
    written->fresh = true;
    const QString& text = written->text;
    const int size = text.size();
    if (size > 0 && Only_Number_Chars(text, 0, size))
    {
        written->kind = TValueKind::Number;
        written->plain = text.toDouble(&written->plain_ok);
        written->signed_fresh = false;
    }
    else if (size >= 3 && text.startsWith(QLatin1String("(-")) && text.endsWith(QLatin1Char(')')) &&
             Only_Number_Chars(text, 2, size - 1))
    {
        // inside the group the leading '-' is the sign of the number text
        written->kind = TValueKind::Group;
        written->plain = text.midRef(1, size - 2).toDouble(&written->plain_ok);
    }
    else
    {
        written->kind = TValueKind::Other;
    }
    written->signed_fresh = false;

    TWrittenValue::TRecent& recent =
        written->recent[written->next_recent++ % written->recent.size()];
    recent.bits = bits;
    recent.used = true;
    recent.kind = written->kind;
    recent.plain_ok = written->plain_ok;
    recent.plain = written->plain;
    recent.text = written->text;
}

struct TSlot
{
    QString upper;
    bool never_matches = false; // blanks never survive preparation
    TWrittenValue written;
};

// Everything that depends on the list of (upper-cased) names only.
struct TNameTable
{
    quint64 id = 0;
    std::vector<QString> names;
    bool substitute_all = false;
    int last_value_like = -1;
    TPrograms programs;
    std::size_t bytes = 0;     // the names and the programs, as counted for the bound
    unsigned int last_use = 0; // the epoch it was last the current list in
};

std::size_t Table_Bytes(const TNameTable& table)
{
    return sizeof(TNameTable) + table.names.capacity() * sizeof(QString);
}

bool Value_Like(const QString& upper)
{
    // characters that the written text of some value can contain
    for (const QChar c : upper)
    {
        const ushort u = c.unicode();
        if (!Is_Number_Char(u) && u != '-' && u != '(' && u != ')' && u != 'n' && u != 'a' &&
            u != 'i' && u != 'f')
            return false;
    }
    return true;
}

struct TReference
{
    int begin;
    int end;
    int variable;
};

// Splits prepared text into tokens. With a lookup, whole-word names become
// Variable tokens. Returns false if two pieces of number text (a number or a
// variable) touch, because their written texts would run together.
bool Tokenize(const QString& text, const QHash<QString, int>* lookup, std::vector<TToken>* tokens,
              std::vector<int>* variables)
{
    const int size = text.size();
    const QChar* chars = text.constData();
    std::vector<TReference> references;
    if (lookup && !lookup->isEmpty())
    {
        int i = 0;
        while (i < size)
        {
            if (!Is_Word_Char(chars[i]))
            {
                ++i;
                continue;
            }
            int end = i + 1;
            while (end < size && Is_Word_Char(chars[end]))
                ++end;
            const auto found = lookup->constFind(QString(chars + i, end - i));
            if (found != lookup->constEnd())
            {
                references.push_back({i, end, found.value()});
                if (std::find(variables->begin(), variables->end(), found.value()) ==
                    variables->end())
                    variables->push_back(found.value());
            }
            i = end;
        }
    }

    tokens->clear();
    tokens->reserve(static_cast<size_t>(size));
    std::vector<int> open_tokens;
    size_t next_reference = 0;
    bool exact = true;
    int i = 0;
    while (i < size)
    {
        const int reference_start =
            next_reference < references.size() ? references[next_reference].begin : size;
        TToken token;
        int next = i + 1;
        const ushort c = chars[i].unicode();
        if (i == reference_start)
        {
            token.kind = TTokenKind::Variable;
            token.link = references[next_reference].variable;
            next = references[next_reference].end;
            ++next_reference;
        }
        else if (Is_Number_Char(c))
        {
            while (next < size && next != reference_start && Is_Number_Char(chars[next].unicode()))
                ++next;
            token.kind = TTokenKind::Number;
            token.value = QStringRef(&text, i, next - i).toDouble(&token.ok);
            if (!tokens->empty() && tokens->back().kind == TTokenKind::Operator)
                token.signed_value =
                    QStringRef(&text, i - 1, next - i + 1).toDouble(&token.signed_ok);
        }
        else if (c == '(')
        {
            token.kind = TTokenKind::Open;
            open_tokens.push_back(static_cast<int>(tokens->size()));
        }
        else if (c == ')')
        {
            token.kind = TTokenKind::Close;
            if (!open_tokens.empty())
            {
                (*tokens)[static_cast<size_t>(open_tokens.back())].link =
                    static_cast<int>(tokens->size());
                open_tokens.pop_back();
            }
        }
        else if (Is_Operator(c))
        {
            token.kind = TTokenKind::Operator;
            token.oper = static_cast<char>(c);
        }
        else if (c == ',')
        {
            token.kind = TTokenKind::Comma;
        }
        else
        {
            const QStringRef rest(&text, i, size - i);
            if (rest.startsWith(QLatin1String("SUMSQ("), Qt::CaseInsensitive))
            {
                token.kind = TTokenKind::Sumsq;
                next = i + 5;
            }
            else if (rest.startsWith(QLatin1String("SQRT("), Qt::CaseInsensitive))
            {
                token.kind = TTokenKind::Sqrt;
                next = i + 4;
            }
        }
        const bool number_text =
            token.kind == TTokenKind::Number || token.kind == TTokenKind::Variable;
        if (number_text && !tokens->empty() &&
            (tokens->back().kind == TTokenKind::Number ||
             tokens->back().kind == TTokenKind::Variable))
            exact = false;
        tokens->push_back(token);
        i = next;
    }
    return exact;
}

// Replaces every whole-word occurrence of name, leftmost first and without
// overlaps, as QString::replace with the pattern \bname\b does.
void Replace_Whole_Words(QString* text, const QString& name, TWrittenValue* written, double value)
{
    const int name_size = name.size();
    QString result;
    int copied = 0;
    int from = 0;
    while (true)
    {
        const int position = text->indexOf(name, from);
        if (position < 0)
            break;
        const int end = position + name_size;
        const bool before = position > 0 && Is_Word_Char(text->at(position - 1));
        const bool after = end < text->size() && Is_Word_Char(text->at(end));
        if (before == Is_Word_Char(text->at(position)) || after == Is_Word_Char(text->at(end - 1)))
        {
            from = position + 1;
            continue;
        }
        if (!written->fresh)
            Write_Value(written, value);
        result += QStringRef(text, copied, position - copied);
        result += written->text;
        copied = end;
        from = end;
    }
    if (copied == 0)
        return;
    result += QStringRef(text, copied, text->size() - copied);
    *text = result;
}

struct TContext
{
    const TToken* tokens;
    TSlot* slots;
};

int Closing_Bracket(const TToken* tokens, int open, int end)
{
    // the partner must lie inside the text being scanned
    const int partner = tokens[open].link;
    return partner >= 0 && partner < end ? partner : -1;
}

bool Number_Value(const TContext& context, int number, char sign, double* value)
{
    if (number < 0)
        return false;
    const TToken& token = context.tokens[number];
    if (token.kind == TTokenKind::Number)
    {
        *value = sign ? token.signed_value : token.value;
        return sign ? token.signed_ok : token.ok;
    }
    TWrittenValue& written = context.slots[token.link].written;
    if (sign && !written.signed_fresh)
    {
        written.plus = QString(QLatin1Char('+') % written.text).toDouble(&written.plus_ok);
        written.minus = QString(QLatin1Char('-') % written.text).toDouble(&written.minus_ok);
        written.signed_fresh = true;
    }
    switch (sign)
    {
    case 0:
        *value = written.plain;
        return written.plain_ok;
    case '+':
        *value = written.plus;
        return written.plus_ok;
    case '-':
        *value = written.minus;
        return written.minus_ok;
    default:
        return false; // "*1.5" and the like are no numbers
    }
}

double Calculate(const TContext& context, int begin, int end, int depth, bool* valid);

double Function_Value(const TContext& context, int function, int end, int depth,
                      int* function_length, bool* valid)
{
    STROVEL_REQUIRE(function_length);
    STROVEL_REQUIRE(valid);
    *valid = false;
    const TToken* tokens = context.tokens;
    const int open = function + 1;
    if (open >= end)
        return 0.0;
    const int close = Closing_Bracket(tokens, open, end);
    if (close < 0)
        return 0.0;
    // here the length is the index of the closing parenthesis among the tokens
    *function_length = close;
    bool ok = false;
    if (tokens[function].kind == TTokenKind::Sqrt)
    {
        const double argument = Calculate(context, open + 1, close, depth + 1, &ok);
        if (!ok)
            return 0.0;
        *valid = true;
        return std::sqrt(argument);
    }
    // every comma splits, also one inside nested parentheses
    double sum = 0.0;
    int part = open + 1;
    for (int i = open + 1; i <= close; ++i)
    {
        if (i < close && tokens[i].kind != TTokenKind::Comma)
            continue;
        const double value = Calculate(context, part, i, depth + 1, &ok);
        if (!ok)
            return 0.0;
        sum += value * value;
        part = i + 1;
    }
    *valid = true;
    return std::sqrt(sum);
}

double Calculate(const TContext& context, int begin, int end, int depth, bool* valid)
{
    *valid = false;
    if (begin >= end || depth > TExpression::Max_Nesting)
        return 0.0;
    const TToken* tokens = context.tokens;
    TSmallStack<double> number_stack;
    TSmallStack<char> oper_stack;
    // An operator at position 0 is part of the first number text; a leading
    // '-' also negates a first operand that is a group or a function call.
    char sign = 0;
    bool first = true; // no operator seen yet: the number text still starts at 0
    bool has_value = false;
    double pending = 0.0;
    int number = -1;
    int i = begin;
    if (tokens[i].kind == TTokenKind::Operator)
    {
        sign = tokens[i].oper;
        ++i;
    }
    auto take = [&](double value)
    {
        pending = first && sign == '-' ? -value : value;
        has_value = true;
    };
    while (i < end)
    {
        const TToken& token = tokens[i];
        switch (token.kind)
        {
        case TTokenKind::Number:
            number = i;
            ++i;
            break;
        case TTokenKind::Variable:
        {
            const TWrittenValue& written = context.slots[token.link].written;
            if (written.kind == TValueKind::Number)
            {
                number = i;
                ++i;
                break;
            }
            // written "(-digits)": a group, one level deeper
            if (depth + 1 > TExpression::Max_Nesting || !written.plain_ok)
                return 0.0;
            take(written.plain);
            ++i;
            break;
        }
        case TTokenKind::Open:
        {
            const int close = Closing_Bracket(tokens, i, end);
            if (close < 0)
                return 0.0;
            bool ok = false;
            const double value = Calculate(context, i + 1, close, depth + 1, &ok);
            if (!ok)
                return 0.0;
            take(value);
            i = close + 1;
            break;
        }
        case TTokenKind::Operator:
        {
            double left = pending;
            if (!has_value && !Number_Value(context, number, first ? sign : 0, &left))
                return 0.0;
            number_stack.push(left);
            const int precedence = Precedence(token.oper);
            while (oper_stack.size() && Precedence(oper_stack.top()) >= precedence)
                number_stack.push(Apply_Operator(&number_stack, &oper_stack));
            oper_stack.push(token.oper);
            has_value = false;
            first = false;
            number = -1;
            ++i;
            break;
        }
        case TTokenKind::Sqrt:
        case TTokenKind::Sumsq:
        {
            int function_length = 0;
            bool ok = false;
            const double value = Function_Value(context, i, end, depth, &function_length, &ok);
            if (!ok)
                return 0.0;
            take(value);
            i = function_length + 1;
            break;
        }
        case TTokenKind::Close:
        case TTokenKind::Comma:
        case TTokenKind::Bad:
            return 0.0;
        }
    }
    if (has_value)
    {
        number_stack.push(pending);
    }
    else if (number >= 0 || (first && sign))
    {
        double value = 0.0;
        if (!Number_Value(context, number, first ? sign : 0, &value))
            return 0.0;
        number_stack.push(value);
    }
    if (number_stack.size() != oper_stack.size() + 1)
        return 0.0;
    while (oper_stack.size())
        number_stack.push(Apply_Operator(&number_stack, &oper_stack));
    *valid = true;
    return number_stack.top();
}

std::atomic<std::size_t> cache_bound{max_cached_bytes};

} // namespace

struct TExpression::TState
{
    std::vector<TSlot> slots; // parallel to d_variables
    // name -> position in d_variables: a calculation sets the local variables
    // of every group item, and a scan of a list holding every user variable
    // made large budgets quadratic
    QHash<QString, size_t> positions;
    bool names_changed = true;

    // The lists of names met so far. A report sets its user variables one
    // after another and an export does so again at every length, so a group
    // with many user variables goes through as many lists, in the same order
    // each time.
    std::list<TNameTable> tables;
    using TTableIterator = std::list<TNameTable>::iterator;
    QHash<quint64, TTableIterator> tables_by_id;
    // The tables by their number of names, for a list met in no known order.
    std::unordered_map<size_t, std::vector<TTableIterator>> tables_by_size;
    // The list in use when the cache has no room for another one; nothing is
    // cached for it.
    TNameTable transient;
    TNameTable* current = nullptr; // valid while !names_changed
    quint64 next_id = 1;

    std::size_t cached_bytes = 0; // tables and programs, as counted for the bound
    std::size_t cached_programs = 0;
    unsigned long long compiled = 0;
    // texts and lists not kept since the last sweep, for want of room
    std::size_t refused = 0;
    // A run of evaluations under variables loaded afresh (an export length,
    // a report) is an epoch, and so is every long stretch of evaluations
    // without a new load. What a full cache has not used in this epoch or
    // the one before is what it may drop.
    unsigned int epoch = 1;
    unsigned int evaluations_in_epoch = 0;

    // Adding a name to a known list always gives the same list. Followed
    // from table to table, the list after a change is found without comparing
    // it name by name with the lists of its size (with a list per user
    // variable that was quadratic in their number at every length).
    using TStep = QPair<QString, int>;           // upper-cased name, its place in the list
    QHash<quint64, QHash<TStep, quint64>> steps; // table id (0: the empty list) -> next
    bool known = true;                           // the current names are those of table known_id
    quint64 known_id = 0;                        // 0: no names at all
    // one step from a known list not followed yet; learnt when its list is found
    bool pending = false;
    quint64 pending_from = 0;
    TStep pending_step;

    // upper name -> first variable in list order with it, for the table
    // `lookup_id` only: only compiling needs it, and one per list made the
    // lists quadratic in memory.
    QHash<QString, int> lookup;
    quint64 lookup_id = 0;

    // The upper-case names handed out before, so that the names of a list
    // set again after Clear_Variables share their text with the tables made
    // for them, and comparing a list with a table is mostly comparing pointers.
    QHash<QString, QString> upper_names;

    TState() = default;
    TState(const TState& other) { *this = other; }
    TState& operator=(const TState& other)
    {
        if (this == &other)
            return *this;
        slots = other.slots;
        positions = other.positions;
        names_changed = other.names_changed;
        tables = other.tables;
        transient = other.transient;
        next_id = other.next_id;
        cached_bytes = other.cached_bytes;
        cached_programs = other.cached_programs;
        compiled = other.compiled;
        refused = other.refused;
        epoch = other.epoch;
        evaluations_in_epoch = other.evaluations_in_epoch;
        steps = other.steps;
        known = other.known;
        known_id = other.known_id;
        pending = other.pending;
        pending_from = other.pending_from;
        pending_step = other.pending_step;
        lookup = other.lookup;
        lookup_id = other.lookup_id;
        upper_names = other.upper_names;

        tables_by_size.clear();
        tables_by_id.clear();
        for (auto table = tables.begin(); table != tables.end(); ++table)
        {
            tables_by_size[table->names.size()].push_back(table);
            tables_by_id.insert(table->id, table);
        }
        current = nullptr;
        if (other.current == &other.transient)
            current = &transient;
        else if (other.current)
            current = &*tables_by_id.value(other.current->id);
        return *this;
    }

    QString Upper_Name(const QString& name)
    {
        const auto known_name = upper_names.constFind(name);
        if (known_name != upper_names.constEnd())
            return *known_name;
        if (upper_names.size() >= max_upper_names)
            upper_names.clear();
        const QString upper = name.toUpper();
        upper_names.insert(name, upper);
        return upper;
    }

    void Drop_Table(TTableIterator table)
    {
        std::vector<TTableIterator>& same_size = tables_by_size[table->names.size()];
        same_size.erase(std::find(same_size.begin(), same_size.end(), table));
        tables_by_id.remove(table->id);
        steps.remove(table->id); // steps into it fail their look-up by id
        cached_bytes -= table->bytes;
        cached_programs -= static_cast<std::size_t>(table->programs.size());
        tables.erase(table);
    }

    // The names have changed: a variable of a new name sits at `place`.
    void Name_Added(const QString& upper, int place)
    {
        const TStep step(upper, place);
        if (known)
        {
            const auto from = steps.constFind(known_id);
            if (from != steps.constEnd())
            {
                const auto next = from->constFind(step);
                if (next != from->constEnd() && tables_by_id.contains(*next))
                {
                    known_id = *next;
                    pending = false;
                    return;
                }
            }
            pending = true;
            pending_from = known_id;
            pending_step = step;
            known = false;
            return;
        }
        pending = false;
    }

    void Names_Cleared()
    {
        known = true;
        known_id = 0;
        pending = false;
        Next_Epoch();
    }

    void Next_Epoch()
    {
        ++epoch;
        evaluations_in_epoch = 0;
    }

    // Counts an evaluation; a stretch this long without a new load of the
    // variables ends its epoch.
    void Count_Evaluation()
    {
        if (++evaluations_in_epoch >= (1u << 20))
            Next_Epoch();
    }

    bool Recently_Used(unsigned int last_use) const { return last_use + 1 >= epoch; }

    TNameTable& Names()
    {
        if (!names_changed)
            return *current;
        names_changed = false;

        TTableIterator found = tables.end();
        if (known && known_id != 0)
            found = tables_by_id.value(known_id, tables.end());
        if (found == tables.end())
        {
            for (const TTableIterator& table : tables_by_size[slots.size()])
            {
                bool same = true;
                for (size_t i = 0; same && i < slots.size(); ++i)
                    same = Same_Text(table->names[i], slots[i].upper);
                if (same)
                {
                    found = table;
                    break;
                }
            }
        }
        if (found == tables.end())
        {
            const std::size_t bytes = sizeof(TNameTable) + slots.size() * sizeof(QString);
            if (Make_Room(bytes))
            {
                tables.emplace_back();
                found = std::prev(tables.end());
                Fill_Table(&*found);
                cached_bytes += found->bytes;
                tables_by_size[slots.size()].push_back(found);
                tables_by_id.insert(found->id, found);
            }
        }

        TNameTable* table = nullptr;
        if (found == tables.end())
        {
            Fill_Table(&transient);
            table = &transient;
        }
        else
        {
            table = &*found;
            // learnt only while the list the step was taken from is still kept
            if (pending && (pending_from == 0 || tables_by_id.contains(pending_from)))
                steps[pending_from].insert(pending_step, table->id);
        }
        table->last_use = epoch;
        pending = false;
        known = true;
        known_id = table->id;
        current = table;
        return *table;
    }

    void Fill_Table(TNameTable* table)
    {
        *table = TNameTable();
        table->id = next_id++;
        table->names.reserve(slots.size());
        for (size_t i = 0; i < slots.size(); ++i)
        {
            const TSlot& slot = slots[i];
            table->names.push_back(slot.upper);
            if (slot.never_matches)
                continue;
            if (Value_Like(slot.upper))
                table->last_value_like = static_cast<int>(i);
            if (!std::all_of(slot.upper.begin(), slot.upper.end(), Is_Word_Char))
                table->substitute_all = true;
        }
        table->bytes = Table_Bytes(*table);
    }

    const QHash<QString, int>& Lookup(const TNameTable& table)
    {
        if (lookup_id == table.id)
            return lookup;
        lookup.clear();
        for (size_t i = 0; i < table.names.size(); ++i)
        {
            const QString& upper = table.names[i];
            if (upper.isEmpty() || !std::all_of(upper.begin(), upper.end(), Is_Word_Char))
                continue;
            if (!lookup.contains(upper))
                lookup.insert(upper, static_cast<int>(i));
        }
        lookup_id = table.id;
        return lookup;
    }

    // Room for `bytes` more; false when what needs it is better not kept.
    //
    // What a full cache keeps stays: an export uses its texts round and
    // round (item after item, length after length), and dropping the oldest
    // would drop each just before its next use. Now and then, once a quarter
    // of what is kept has been refused, what has not been used in this epoch
    // or the last goes, so that texts and lists no longer in use make room.
    bool Make_Room(std::size_t bytes)
    {
        const std::size_t bound = cache_bound.load(std::memory_order_relaxed);
        if (cached_bytes > bound)
            Trim(bound); // the bound was lowered
        if (cached_bytes + bytes <= bound)
            return true;
        if (++refused < std::max<std::size_t>(64, (cached_programs + tables.size()) / 4))
            return false;
        refused = 0;
        Sweep();
        return cached_bytes + bytes <= bound;
    }

    // Down to the bound whatever was used: other lists first, then the
    // current one's programs.
    void Trim(std::size_t bound)
    {
        for (auto table = tables.begin(); table != tables.end() && cached_bytes > bound;)
        {
            const auto next = std::next(table);
            if (&*table != current)
                Drop_Table(table);
            table = next;
        }
        if (!current || current == &transient)
            return;
        for (auto program = current->programs.begin();
             program != current->programs.end() && cached_bytes > bound;)
        {
            const std::size_t program_bytes = Program_Bytes(program->first, program->second);
            current->bytes -= program_bytes;
            cached_bytes -= program_bytes;
            --cached_programs;
            program = current->programs.erase(program);
        }
    }

    void Sweep()
    {
        for (auto table = tables.begin(); table != tables.end();)
        {
            const auto next = std::next(table);
            if (!Recently_Used(table->last_use) && &*table != current)
            {
                Drop_Table(table);
                table = next;
                continue;
            }
            for (auto program = table->programs.begin(); program != table->programs.end();)
            {
                if (Recently_Used(program->second.last_use))
                {
                    ++program;
                    continue;
                }
                const std::size_t program_bytes = Program_Bytes(program->first, program->second);
                table->bytes -= program_bytes;
                cached_bytes -= program_bytes;
                --cached_programs;
                program = table->programs.erase(program);
            }
            table = next;
        }
    }

    static TProgram Compile(const QString& expression, const TNameTable& table,
                            const QHash<QString, int>& lookup)
    {
        TProgram program;
        program.prepared = Prepare(expression);
        if (table.substitute_all)
        {
            program.substitute = true;
            return program;
        }
        const bool exact = Tokenize(program.prepared, &lookup, &program.tokens, &program.variables);
        // a name that digits can match must not come after a variable written into the text
        const bool value_like_later =
            std::any_of(program.variables.begin(), program.variables.end(),
                        [&](int variable) { return variable < table.last_value_like; });
        program.substitute = !exact || value_like_later;
        if (program.substitute)
            program.tokens.clear();
        // kept for as long as the program is: no room reserved beyond its own
        program.tokens.shrink_to_fit();
        program.variables.shrink_to_fit();
        return program;
    }

    double Substituted(const QString& prepared, const std::vector<TExpressionVariable>& variables,
                       bool* valid)
    {
        QString text = prepared;
        for (size_t i = 0; i < slots.size(); ++i)
        {
            TSlot& slot = slots[i];
            if (!slot.never_matches)
                Replace_Whole_Words(&text, slot.upper, &slot.written, variables[i].value);
        }
        std::vector<TToken> tokens;
        Tokenize(text, nullptr, &tokens, nullptr);
        const TContext context{tokens.data(), slots.data()};
        return Calculate(context, 0, static_cast<int>(tokens.size()), 0, valid);
    }
};

TExpression::TExpression() : state(std::make_unique<TState>()) {}

TExpression::~TExpression() = default;

TExpression::TExpression(const TExpression& other)
    : d_variables(other.d_variables), state(std::make_unique<TState>(*other.state))
{
}

TExpression& TExpression::operator=(const TExpression& other)
{
    if (this != &other)
    {
        d_variables = other.d_variables;
        *state = *other.state;
    }
    return *this;
}

double TExpression::Evaluate(const QString& expression, bool* valid) const
{
    if (valid)
        *valid = false;
    if (expression.isEmpty())
        return 0.0;
    TState& s = *state;
    TNameTable& table = s.Names();

    TProgram uncached;
    const TProgram* program = nullptr;
    s.Count_Evaluation();
    const auto found = table.programs.find(expression);
    if (found != table.programs.end())
    {
        found->second.last_use = s.epoch;
        program = &found->second;
    }
    else
    {
        uncached = TState::Compile(expression, table, s.Lookup(table));
        ++s.compiled;
        const std::size_t bytes = Program_Bytes(expression, uncached);
        if (&table != &s.transient && expression.size() <= max_cached_length && s.Make_Room(bytes))
        {
            table.bytes += bytes;
            s.cached_bytes += bytes;
            ++s.cached_programs;
            uncached.last_use = s.epoch;
            program = &table.programs.emplace(expression, std::move(uncached)).first->second;
        }
        else
        {
            program = &uncached;
        }
    }

    bool substitute = program->substitute;
    for (size_t i = 0; !substitute && i < program->variables.size(); ++i)
    {
        const int variable = program->variables[i];
        TWrittenValue& written = s.slots[static_cast<size_t>(variable)].written;
        if (!written.fresh)
            Write_Value(&written, d_variables[static_cast<size_t>(variable)].value);
        substitute = written.kind == TValueKind::Other;
    }

    bool ok = false;
    double result = 0.0;
    if (substitute)
    {
        result = s.Substituted(program->prepared, d_variables, &ok);
    }
    else
    {
        const TContext context{program->tokens.data(), s.slots.data()};
        result = Calculate(context, 0, static_cast<int>(program->tokens.size()), 0, &ok);
    }
    if (!ok)
        return 0.0;
    if (valid)
        *valid = true;
    return result;
}

bool TExpression::Set_Variable(const QString& name, double value)
{
    if (name.isEmpty())
        return false;
    const auto existing = state->positions.constFind(name);
    if (existing != state->positions.constEnd())
    {
        const size_t i = *existing;
        if (!Same_Bits(d_variables[i].value, value))
        {
            d_variables[i].value = value;
            state->slots[i].written.fresh = false;
        }
        return true;
    }
    // after every name at least as long: the list is ordered by length
    const auto place = std::partition_point(d_variables.begin(), d_variables.end(),
                                            [&name](const TExpressionVariable& variable)
                                            { return variable.name.size() >= name.size(); });
    const auto position = static_cast<size_t>(place - d_variables.begin());
    TSlot slot;
    slot.upper = state->Upper_Name(name);
    slot.never_matches =
        std::any_of(slot.upper.begin(), slot.upper.end(), [](QChar c) { return c.isSpace(); });
    d_variables.insert(d_variables.begin() + static_cast<std::ptrdiff_t>(position),
                       TExpressionVariable{name, value});
    state->slots.insert(state->slots.begin() + static_cast<std::ptrdiff_t>(position), slot);
    for (size_t i = position; i < d_variables.size(); ++i)
        state->positions.insert(d_variables[i].name, i);
    state->names_changed = true;
    state->Name_Added(state->slots[position].upper, static_cast<int>(position));
    return true;
}

bool TExpression::Append_Variable(const TExpressionVariable& variable)
{
    return Set_Variable(variable.name, variable.value);
}

void TExpression::Clear_Variables()
{
    d_variables.clear();
    state->slots.clear();
    state->positions.clear();
    state->names_changed = true;
    state->Names_Cleared();
}

std::size_t TExpression::Cache_Bound()
{
    return cache_bound.load(std::memory_order_relaxed);
}

void TExpression::Set_Cache_Bound(std::size_t bytes)
{
    cache_bound.store(bytes, std::memory_order_relaxed);
}

std::size_t TExpression::Cached_Bytes() const
{
    return state->cached_bytes;
}

unsigned long long TExpression::Compiled_Count() const
{
    return state->compiled;
}

int TExpression::Variable_Count() const
{
    return static_cast<int>(d_variables.size());
}

QString TExpression::Variable_Name(int index) const
{
    STROVEL_REQUIRE(static_cast<unsigned int>(index) < d_variables.size());
    return d_variables[static_cast<size_t>(index)].name;
}

double TExpression::Variable_Value(int index) const
{
    STROVEL_REQUIRE(static_cast<unsigned int>(index) < d_variables.size());
    return d_variables[static_cast<size_t>(index)].value;
}

double TExpression::Find_Variable(const QString& name, bool* found) const
{
    if (found)
        *found = false;
    const auto existing = state->positions.constFind(name);
    if (existing == state->positions.constEnd())
        return 0.0;
    if (found)
        *found = true;
    return d_variables[*existing].value;
}
