// Why an expression cannot be evaluated, for the messages that name it. The
// evaluator itself says no more than valid or not; this scan reads the text
// as Evaluate prepares it (blanks removed), with the variables of the list in
// the places where Evaluate would substitute them, and names the first fault
// it finds. It runs only for a text that Evaluate refused, so whatever it
// names is a fault of that text; where it finds none it can put in words, it
// says so plainly.

#include "expression.h"
#include "expressiontokens.h"

#include <QHash>
#include <QStringRef>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Expression_Internal;

namespace
{

// Quoted text from the expression is cut, so that a message stays a line.
const int quote_limit = 40;

enum class TPieceKind
{
    VALUE,
    NUMBER,
    OPEN,
    CLOSE,
    OPERATOR,
    COMMA,
    SQRT,
    SUMSQ
};

struct TPiece
{
    TPieceKind kind;
    int begin; // in the prepared text
    int end;
    int variable = -1;     // Value: the index in the list
    int partner = -1;      // Open: the matching Close (pieces)
    bool number_ok = true; // Number: reads as a number
};

// Where a run of pieces stands, for the words of a fault found in it.
enum class TPlace
{
    WHOLE,
    GROUP,
    SQRT_ARGUMENT,
    SUMSQ_PART
};

class TProblemScan
{
public:
    TProblemScan(const QString& expression, const std::vector<TExpressionVariable>& list)
        : prepared(Prepare(expression)), typed(expression.simplified().remove(QLatin1Char(' '))),
          variables(list)
    {
        // upper-casing may change the length (ß); quotes then come from the upper-case text
        if (typed.size() != prepared.size())
            typed = prepared;
    }

    QString Problem()
    {
        if (prepared.isEmpty())
            return QStringLiteral("the expression is empty");
        Mark_Variables();
        QString problem = Read_Pieces();
        if (problem.isEmpty())
            problem = Match_Parentheses();
        if (problem.isEmpty())
            problem = Check(0, static_cast<int>(pieces.size()), TPlace::WHOLE, false);
        if (problem.isEmpty())
            problem = later;
        if (problem.isEmpty())
            problem = QStringLiteral("it is not a complete expression");
        return problem;
    }

private:
    QString Quote(int begin, int end) const
    {
        QString text = typed.mid(begin, end - begin);
        if (text.size() > quote_limit)
        {
            int cut = quote_limit;
            if (text.at(cut - 1).isHighSurrogate())
                --cut;
            text = text.left(cut) + QChar(0x2026);
        }
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }

    bool Word_At(int i) const
    {
        return i >= 0 && i < prepared.size() && Is_Word_Char(prepared.at(i));
    }

    int Word_End(int i) const
    {
        while (i < prepared.size() && owner[static_cast<size_t>(i)] < 0 &&
               Is_Word_Char(prepared.at(i)))
            ++i;
        return i;
    }

    // The places where Evaluate substitutes a variable: whole words (Qt's \b)
    // of its upper-cased name, longer names first, the first of two names
    // equal in upper case winning.
    void Mark_Variables()
    {
        owner.assign(static_cast<size_t>(prepared.size()), -1);
        QHash<QString, int> words;
        for (size_t v = 0; v < variables.size(); ++v)
        {
            const QString upper = variables[v].name.toUpper();
            if (upper.isEmpty() ||
                std::any_of(upper.begin(), upper.end(), [](QChar c) { return c.isSpace(); }))
                continue;
            const bool plain_word = std::all_of(upper.begin(), upper.end(), Is_Word_Char);
            if (plain_word)
            {
                if (!words.contains(upper))
                    words.insert(upper, static_cast<int>(v));
                continue;
            }
            Mark_Occurrences(upper, static_cast<int>(v));
        }
        if (words.isEmpty())
            return;
        int i = 0;
        while (i < prepared.size())
        {
            if (owner[static_cast<size_t>(i)] >= 0 || !Is_Word_Char(prepared.at(i)))
            {
                ++i;
                continue;
            }
            const int end = Word_End(i);
            // a run cut short by a marked name is no whole word
            const bool whole = end >= prepared.size() || !Is_Word_Char(prepared.at(end));
            const auto found = words.constFind(prepared.mid(i, end - i));
            if (whole && found != words.constEnd())
                Mark(i, end, found.value());
            i = end;
        }
    }

    // A name with other than word characters, found as Evaluate finds it.
    void Mark_Occurrences(const QString& upper, int variable)
    {
        int from = 0;
        while (true)
        {
            const int position = prepared.indexOf(upper, from);
            if (position < 0)
                return;
            const int end = position + upper.size();
            const bool before = Word_At(position - 1);
            const bool after = Word_At(end);
            bool taken = false;
            for (int i = position; i < end && !taken; ++i)
                taken = owner[static_cast<size_t>(i)] >= 0;
            if (taken || before == Is_Word_Char(prepared.at(position)) ||
                after == Is_Word_Char(prepared.at(end - 1)))
            {
                from = position + 1;
                continue;
            }
            Mark(position, end, variable);
            from = end;
        }
    }

    void Mark(int begin, int end, int variable)
    {
        for (int i = begin; i < end; ++i)
            owner[static_cast<size_t>(i)] = variable;
    }

    bool Function_At(int i, int end) const
    {
        const QStringRef word(&prepared, i, end - i);
        return end < prepared.size() && prepared.at(end) == QLatin1Char('(') &&
               (word == QLatin1String("SQRT") || word == QLatin1String("SUMSQ"));
    }

    // Names, characters and values: what no arrangement of the text could mend.
    QString Read_Pieces()
    {
        const int size = prepared.size();
        int i = 0;
        while (i < size)
        {
            const int variable = owner[static_cast<size_t>(i)];
            if (variable >= 0)
            {
                int end = i;
                while (end < size && owner[static_cast<size_t>(end)] == variable)
                    ++end;
                // written into the text as nan or inf, which reads as a name
                if (!std::isfinite(variables[static_cast<size_t>(variable)].value))
                    return QStringLiteral("the value of '%1' is not a finite number")
                        .arg(variables[static_cast<size_t>(variable)].name);
                pieces.push_back({TPieceKind::VALUE, i, end, variable});
                i = end;
                continue;
            }
            const QChar c = prepared.at(i);
            if (Is_Number_Char(c.unicode()))
            {
                int end = i;
                while (end < size && owner[static_cast<size_t>(end)] < 0 &&
                       Is_Number_Char(prepared.at(end).unicode()))
                    ++end;
                if (end < size && owner[static_cast<size_t>(end)] < 0 &&
                    Is_Word_Char(prepared.at(end)))
                {
                    const int word_end = Word_End(end);
                    if (!Function_At(end, word_end))
                        return Number_Onto_Word(i, end, word_end);
                }
                TPiece piece{TPieceKind::NUMBER, i, end};
                QStringRef(&prepared, i, end - i).toDouble(&piece.number_ok);
                pieces.push_back(piece);
                i = end;
                continue;
            }
            if (Is_Word_Char(c))
            {
                const int end = Word_End(i);
                const QStringRef word(&prepared, i, end - i);
                if (Function_At(i, end))
                {
                    pieces.push_back(
                        {word == QLatin1String("SQRT") ? TPieceKind::SQRT : TPieceKind::SUMSQ, i,
                         end});
                    i = end;
                    continue;
                }
                if (word == QLatin1String("SQRT") || word == QLatin1String("SUMSQ"))
                    return QStringLiteral("%1 needs its argument in parentheses")
                        .arg(Quote(i, end));
                return QStringLiteral("unknown name %1").arg(Quote(i, end));
            }
            TPieceKind kind = TPieceKind::OPERATOR;
            if (c == QLatin1Char('('))
                kind = TPieceKind::OPEN;
            else if (c == QLatin1Char(')'))
                kind = TPieceKind::CLOSE;
            else if (c == QLatin1Char(','))
                kind = TPieceKind::COMMA;
            else if (!Is_Operator(c.unicode()))
                return QStringLiteral("the character %1 cannot be read")
                    .arg(Quote(i, c.isHighSurrogate() && i + 1 < size ? i + 2 : i + 1));
            pieces.push_back({kind, i, i + 1});
            ++i;
        }
        return QString();
    }

    // Digits straight before a word: an exponent, or a number and a name
    // without an operator between them.
    QString Number_Onto_Word(int begin, int word_begin, int word_end) const
    {
        int end = word_begin + 1;
        const bool exponent =
            prepared.at(word_begin) == QLatin1Char('E') &&
            ((end < prepared.size() && prepared.at(end).isDigit()) ||
             (end + 1 < prepared.size() && Is_Operator(prepared.at(end).unicode()) &&
              prepared.at(end + 1).isDigit()));
        if (exponent)
        {
            end = std::max(end, word_end);
            if (end < prepared.size() && Is_Operator(prepared.at(end).unicode()))
                ++end;
            while (end < prepared.size() && Is_Number_Char(prepared.at(end).unicode()))
                ++end;
            return QStringLiteral("a number cannot be written with an exponent: %1")
                .arg(Quote(begin, end));
        }
        return QStringLiteral("a number and a name run together: %1").arg(Quote(begin, word_end));
    }

    QString Match_Parentheses()
    {
        std::vector<int> open;
        std::size_t deepest = 0;
        for (std::size_t p = 0; p < pieces.size(); ++p)
        {
            if (pieces[p].kind == TPieceKind::OPEN)
            {
                open.push_back(static_cast<int>(p));
                deepest = std::max(deepest, open.size());
            }
            else if (pieces[p].kind == TPieceKind::CLOSE)
            {
                if (open.empty())
                    return QStringLiteral("a closing parenthesis has no opening one");
                pieces[static_cast<std::size_t>(open.back())].partner = static_cast<int>(p);
                open.pop_back();
            }
        }
        if (open.size() == 1)
            return QStringLiteral("a parenthesis is not closed");
        if (!open.empty())
            return QStringLiteral("%1 parentheses are not closed").arg(open.size());
        if (deepest > static_cast<std::size_t>(TExpression::Max_Nesting))
            return QStringLiteral("parentheses and functions nest more than %1 levels deep")
                .arg(TExpression::Max_Nesting);
        return QString();
    }

    // A variable's value is written as digits, or as a group when negative.
    bool Written_As_Number(int p) const
    {
        const TPiece& piece = Piece(p);
        if (piece.kind == TPieceKind::NUMBER)
            return true;
        return piece.kind == TPieceKind::VALUE &&
               !std::signbit(variables[static_cast<std::size_t>(piece.variable)].value);
    }

    const TPiece& Piece(int p) const { return pieces[static_cast<std::size_t>(p)]; }

    QString Piece_Text(int p) const
    {
        const TPiece& piece = Piece(p);
        return Quote(piece.begin, piece.end);
    }

    // The pieces [begin, end), balanced in parentheses, as one operand
    // sequence: a leading sign, then operands joined by operators.
    QString Check(int begin, int end, TPlace place, bool in_sumsq)
    {
        if (begin >= end)
        {
            switch (place)
            {
            case TPlace::WHOLE:
                return QStringLiteral("the expression is empty");
            case TPlace::GROUP:
                return QStringLiteral("empty parentheses");
            case TPlace::SQRT_ARGUMENT:
                return QStringLiteral("SQRT has no argument");
            case TPlace::SUMSQ_PART:
                return QStringLiteral("an argument of SUMSQ is empty");
            }
        }
        bool expect_operand = true;
        int p = begin;
        while (p < end)
        {
            const TPiece& piece = Piece(p);
            switch (piece.kind)
            {
            case TPieceKind::OPERATOR:
                if (expect_operand && p > begin)
                {
                    const TPiece& before = Piece(p - 1);
                    return QStringLiteral("two operators in a row: %1")
                        .arg(Quote(before.begin, piece.end));
                }
                // At the start a sign. A "*" there makes a number unreadable,
                // though not a group after it ("*(5)" is 5).
                if (p == begin && prepared.at(piece.begin) != QLatin1Char('+') &&
                    prepared.at(piece.begin) != QLatin1Char('-') && later.isEmpty())
                    later =
                        QStringLiteral("the operator %1 has no value before it").arg(Piece_Text(p));
                expect_operand = true;
                ++p;
                break;
            case TPieceKind::NUMBER:
            case TPieceKind::VALUE:
            {
                // a number written straight onto a variable's value runs into its digits
                if (p + 1 < end && Written_As_Number(p) && Written_As_Number(p + 1))
                    return QStringLiteral("a number and a name run together: %1")
                        .arg(Quote(piece.begin, Piece(p + 1).end));
                const bool discarded = p + 1 < end && Piece(p + 1).kind != TPieceKind::OPERATOR &&
                                       Piece(p + 1).kind != TPieceKind::COMMA;
                if (piece.kind == TPieceKind::NUMBER && !piece.number_ok && !discarded)
                    return QStringLiteral("%1 cannot be read as a number").arg(Piece_Text(p));
                expect_operand = false;
                ++p;
                break;
            }
            case TPieceKind::OPEN:
            {
                const QString inner = Check(p + 1, piece.partner, TPlace::GROUP, in_sumsq);
                if (!inner.isEmpty())
                    return inner;
                expect_operand = false;
                p = piece.partner + 1;
                break;
            }
            case TPieceKind::SQRT:
            case TPieceKind::SUMSQ:
            {
                const TPiece& open = Piece(p + 1);
                const QString inner = piece.kind == TPieceKind::SQRT
                                          ? Check(p + 2, open.partner, TPlace::SQRT_ARGUMENT, false)
                                          : Check_Sumsq(p + 2, open.partner);
                if (!inner.isEmpty())
                    return inner;
                expect_operand = false;
                p = open.partner + 1;
                break;
            }
            case TPieceKind::COMMA:
                if (place == TPlace::SQRT_ARGUMENT)
                    return QStringLiteral("SQRT takes one argument");
                if (in_sumsq)
                    return QStringLiteral("SUMSQ splits its arguments at every comma, also "
                                          "one inside parentheses");
                return QStringLiteral("a comma outside SUMSQ");
            case TPieceKind::CLOSE:
                return QStringLiteral("a closing parenthesis has no opening one");
            }
        }
        if (expect_operand)
            return QStringLiteral("the operator %1 has no value after it").arg(Piece_Text(end - 1));
        return QString();
    }

    // SUMSQ splits at every comma between its parentheses, as Evaluate does.
    QString Check_Sumsq(int begin, int end)
    {
        int part = begin;
        for (int p = begin; p <= end; ++p)
        {
            if (p < end && Piece(p).kind != TPieceKind::COMMA)
                continue;
            if (!Balanced(part, p))
                return QStringLiteral("SUMSQ splits its arguments at every comma, also one "
                                      "inside parentheses");
            const QString problem = Check(part, p, TPlace::SUMSQ_PART, true);
            if (!problem.isEmpty())
                return problem;
            part = p + 1;
        }
        return QString();
    }

    bool Balanced(int begin, int end) const
    {
        for (int p = begin; p < end; ++p)
        {
            const TPiece& piece = Piece(p);
            if (piece.kind == TPieceKind::CLOSE)
                return false;
            if (piece.kind == TPieceKind::OPEN)
            {
                if (piece.partner >= end)
                    return false;
                p = piece.partner;
            }
        }
        return true;
    }

    const QString prepared;
    QString typed;
    const std::vector<TExpressionVariable>& variables;
    std::vector<int> owner; // per character of `prepared`: the variable there, or -1
    std::vector<TPiece> pieces;
    // a fault that Evaluate overlooks in some texts ("*(5)" is 5): named only
    // when nothing surer is found
    QString later;
};

} // namespace

QString TExpression::Problem(const QString& expression) const
{
    bool valid = false;
    Evaluate(expression, &valid);
    if (valid)
        return QString();
    return TProblemScan(expression, d_variables).Problem();
}
