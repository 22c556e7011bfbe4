#include "expressionnames.h"

#include <QRegularExpression>
#include <QSet>

#include <cstring>

namespace
{
bool Is_Ascii(const QString& text)
{
    for (const QChar c : text)
    {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool Is_Ascii_Space(ushort c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool Is_Name_Separator(ushort c)
{
    switch (c)
    {
    case '*':
    case '+':
    case '-':
    case '/':
    case '^':
    case ',':
    case '(':
    case ')':
        return true;
    default:
        return Is_Ascii_Space(c);
    }
}

// Length of "SQRT(" or "SUMSQ(" in any case, with blanks before the bracket,
// starting at `start`; 0 when there is none.
int Function_Call_Length(const QChar* text, int start, int size)
{
    static const char* const words[] = {"sumsq", "sqrt"};
    for (const char* word : words)
    {
        int i = start;
        for (const char* w = word; *w; ++w, ++i)
        {
            if (i >= size || QChar::toLower(text[i].unicode()) != static_cast<ushort>(*w))
                break;
        }
        if (i - start != static_cast<int>(std::strlen(word)))
            continue;
        while (i < size && Is_Ascii_Space(text[i].unicode()))
            ++i;
        if (i < size && text[i] == QLatin1Char('('))
            return i + 1 - start;
    }
    return 0;
}

// The names of an expression of plain ASCII, found in one pass. Every report
// and export asks for the names of every item, and the general route through
// regular expressions and splitting dominated the calculation of large
// groups; for ASCII text both find the same words.
QStringList Names_In_Ascii_Expression(const QString& expression)
{
    const QChar* text = expression.constData();
    const int size = expression.size();
    QStringList names;
    QSet<QString> seen;
    int token_start = -1;
    const auto end_token = [&](int end)
    {
        if (token_start < 0)
            return;
        if (text[token_start].isLetter())
        {
            const QString name = expression.mid(token_start, end - token_start);
            if (!seen.contains(name))
            {
                seen.insert(name);
                names.append(name);
            }
        }
        token_start = -1;
    };

    int i = 0;
    while (i < size)
    {
        const int call = Function_Call_Length(text, i, size);
        if (call > 0)
        {
            end_token(i);
            i += call;
            continue;
        }
        const ushort c = text[i].unicode();
        if (Is_Name_Separator(c))
            end_token(i);
        else if (token_start < 0)
            token_start = i;
        ++i;
    }
    end_token(size);
    return names;
}
} // namespace

QStringList Expression_Names_Of(const QString& expression)
{
    if (Is_Ascii(expression))
        return Names_In_Ascii_Expression(expression);

    // Blanks between a function word and its bracket do not matter to the
    // evaluator, so they must not turn the word into a variable name here.
    static const QRegularExpression functions(QStringLiteral("(sumsq|sqrt)\\s*\\("),
                                              QRegularExpression::CaseInsensitiveOption |
                                                  QRegularExpression::UseUnicodePropertiesOption);
    QString text = expression;
    text.replace(functions, QStringLiteral(" "));
    for (const QChar c : QStringLiteral("*+-/^,()"))
        text.replace(c, QLatin1Char(' '));

    QStringList names;
    QSet<QString> seen;
    const QStringList tokens = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& token : tokens)
    {
        if (token.at(0).isLetter() && !seen.contains(token))
        {
            seen.insert(token);
            names.append(token);
        }
    }
    return names;
}
