#ifndef STROVEL_EXPRESSIONTOKENS_H
#define STROVEL_EXPRESSIONTOKENS_H

// Internal to the expression evaluator (core/expression*.cpp); users of
// TExpression include expression.h only.
//
// Prepared expression text and its tokens, and the character classes that
// tokenising and the substitution of values into the text must agree on.

#include <QChar>
#include <QHash>
#include <QString>

#include <vector>

namespace Expression_Internal
{

// Qt's \b: letters and digits of any script, marks and '_' are word characters.
inline bool Is_Word_Char(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_');
}

inline bool Is_Number_Char(ushort c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

inline bool Is_Operator(ushort c)
{
    return c == '+' || c == '-' || c == '*' || c == '/' || c == '^';
}

// The text that variables are substituted into: simplified, upper case,
// blanks removed.
QString Prepare(const QString& expression);

enum class TTokenKind : unsigned char
{
    NUMBER,
    VARIABLE,
    OPEN,
    CLOSE,
    OPERATOR,
    COMMA,
    SQRT,
    SUMSQ,
    BAD
};

struct TToken
{
    TTokenKind kind = TTokenKind::BAD;
    char oper = 0;
    // Number: the text, and the text with the operator before it, read as numbers
    bool ok = false;
    bool signed_ok = false;
    // Open: index of the matching Close token (-1: none); Variable: list index
    int link = -1;
    double value = 0.0;
    double signed_value = 0.0;
};

// Splits prepared text into tokens. With a lookup (upper-cased name -> list
// index), whole-word names become Variable tokens, and `variables` receives
// the distinct list indices referenced. Returns false if two pieces of number
// text (a number or a variable) touch, because their written texts would run
// together.
bool Tokenize(const QString& text, const QHash<QString, int>* lookup, std::vector<TToken>* tokens,
              std::vector<int>* variables);

} // namespace Expression_Internal

#endif
