/*
 * Turns an expression into upper-case text without blanks and splits it into a flat list of
 * tokens. A first pass looks up runs of word characters among the variable names; the second walks
 * the text again and gives a name found there precedence over other readings of the same
 * characters. Brackets are paired by token index on the way, and numbers are parsed both alone and
 * with an operator before them.
 */
#include "expressiontokens.h"

#include <QStringRef>

#include <algorithm>

namespace Expression_Internal
{

QString Prepare(const QString& expression)
{
    // simplified() first turns tabs and line breaks into plain spaces, so removing that one
    // character is enough. It also joins 1 2 into 12.
    return expression.simplified().toUpper().remove(QLatin1Char(' '));
}

namespace
{

struct TReference
{
    int begin;
    int end;
    int variable;
};

} // namespace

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
            // The whole run is looked up, never a part of it: in 2L+L the run 2L is no reference
            // to L, the last L is.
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
            token.kind = TTokenKind::VARIABLE;
            token.link = references[next_reference].variable;
            next = references[next_reference].end;
            ++next_reference;
        }
        else if (Is_Number_Char(c))
        {
            // A name made of digits can begin inside a number: with a variable 5, the text 1.5
            // gives the number 1. and then the variable.
            while (next < size && next != reference_start && Is_Number_Char(chars[next].unicode()))
                ++next;
            token.kind = TTokenKind::NUMBER;
            token.value = QStringRef(&text, i, next - i).toDouble(&token.ok);
            // An operator token is one character long, so it sits at i - 1. In 3-2 the last token
            // holds 2 and -2; in 3*2 the text *2 is no number and signed_ok is false.
            if (!tokens->empty() && tokens->back().kind == TTokenKind::OPERATOR)
                token.signed_value =
                    QStringRef(&text, i - 1, next - i + 1).toDouble(&token.signed_ok);
        }
        else if (c == '(')
        {
            token.kind = TTokenKind::OPEN;
            open_tokens.push_back(static_cast<int>(tokens->size()));
        }
        else if (c == ')')
        {
            token.kind = TTokenKind::CLOSE;
            // A surplus ')' is linked from nowhere and an unclosed '(' keeps -1: in ((1) the inner
            // one gets link 3, the outer none.
            if (!open_tokens.empty())
            {
                (*tokens)[static_cast<size_t>(open_tokens.back())].link =
                    static_cast<int>(tokens->size());
                open_tokens.pop_back();
            }
        }
        else if (Is_Operator(c))
        {
            token.kind = TTokenKind::OPERATOR;
            token.oper = static_cast<char>(c);
        }
        else if (c == ',')
        {
            token.kind = TTokenKind::COMMA;
        }
        else
        {
            // The '(' must follow the name but is not consumed, so the next round makes it an OPEN
            // token that can be paired.
            const QStringRef rest(&text, i, size - i);
            if (rest.startsWith(QLatin1String("SUMSQ("), Qt::CaseInsensitive))
            {
                token.kind = TTokenKind::SUMSQ;
                next = i + 5;
            }
            else if (rest.startsWith(QLatin1String("SQRT("), Qt::CaseInsensitive))
            {
                token.kind = TTokenKind::SQRT;
                next = i + 4;
            }
        }
        const bool number_text =
            token.kind == TTokenKind::NUMBER || token.kind == TTokenKind::VARIABLE;
        // A.5 gives a variable and then a number: a positive value written for A would run
        // straight into .5 and scan as one number.
        if (number_text && !tokens->empty() &&
            (tokens->back().kind == TTokenKind::NUMBER ||
             tokens->back().kind == TTokenKind::VARIABLE))
            exact = false;
        tokens->push_back(token);
        i = next;
    }
    return exact;
}

} // namespace Expression_Internal
