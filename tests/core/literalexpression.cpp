/*
 * Evaluates an arithmetic text by rewriting it and then scanning it. Evaluate passes the text
 * through Substitute, which strips blanks, upper-cases and writes variable values in as digits,
 * and hands the outcome to Calculate. Calculate keeps a number stack and an operator stack, and
 * recurses for groups directly and for SQRT and SUMSQ through Function_Value. Failure travels back
 * through the valid flags with 0.0, while infinities and NaN that arise in the arithmetic count as
 * results. The variable list is the only lasting state, and its order decides which name is
 * replaced first.
 */
#include "literalexpression.h"

#include <QRegExp>
#include <QStringList>

#include <cmath>
#include <vector>

namespace
{
int Precedence(QChar oper)
{
    if (oper == QLatin1Char('^'))
        return 3;
    if (oper == QLatin1Char('*') || oper == QLatin1Char('/'))
        return 2;
    return 1;
}

bool Is_Operator(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('*') ||
           c == QLatin1Char('/') || c == QLatin1Char('^');
}

// Takes two numbers and one operator off the stacks, which must hold at least that many, and
// leaves pushing the result to the caller. The right operand was pushed last and so comes off
// first: for 10-4 the 4 is on top.
double Apply_Operator(std::vector<double>* number_stack, std::vector<QChar>* oper_stack)
{
    const double right = number_stack->back();
    number_stack->pop_back();
    const double left = number_stack->back();
    number_stack->pop_back();
    const QChar oper = oper_stack->back();
    oper_stack->pop_back();
    if (oper == QLatin1Char('+'))
        return left + right;
    if (oper == QLatin1Char('-'))
        return left - right;
    if (oper == QLatin1Char('*'))
        return left * right;
    if (oper == QLatin1Char('/'))
        return left / right;
    if (oper == QLatin1Char('^'))
        return std::pow(left, right);
    return 0.0;
}
} // namespace

// Names are compared with case, so Td and td are separate entries. A known name keeps its place
// and only changes value; a new one goes behind the names that are as long or longer, so equal
// lengths stay in order of arrival.
bool TLiteralExpression::Set_Variable(const QString& name, double value)
{
    if (name.isEmpty())
        return false;
    for (TExpressionVariable& variable : d_variables)
    {
        if (variable.name == name)
        {
            variable.value = value;
            return true;
        }
    }
    auto position = d_variables.begin();
    while (position != d_variables.end() && position->name.length() >= name.length())
        ++position;
    d_variables.insert(position, TExpressionVariable{name, value});
    return true;
}

void TLiteralExpression::Clear_Variables()
{
    d_variables.clear();
}

QString TLiteralExpression::Substitute(const QString& expression) const
{
    QString text = expression.simplified().toUpper().remove(QLatin1Char(' '));
    // Each pass works on the text left by the one before, so a later name made of digits can hit a
    // value already written: in 0.5000000000000000 the leading 0 is a whole word to a variable
    // named 0.
    for (const TExpressionVariable& variable : d_variables)
    {
        // the name is taken literally, not as a pattern
        const QRegExp pattern(
            QStringLiteral("(\\b%1\\b)").arg(QRegExp::escape(variable.name.toUpper())));
        QString value = QStringLiteral("%1").arg(variable.value, 0, 'f', 16);
        // Without the parentheses, 2*A with A at -3 would put a minus straight after the star,
        // which Calculate rejects.
        if (variable.value < 0.0)
            value = QStringLiteral("(%1)").arg(value);
        text.replace(pattern, value);
    }
    return text;
}

double TLiteralExpression::Evaluate(const QString& expression, bool* valid) const
{
    bool ok = false;
    if (valid)
        *valid = false;
    if (expression.isEmpty())
        return 0.0;
    const double result = Calculate(Substitute(expression), &ok, 0);
    if (valid)
        *valid = ok;
    return ok ? result : 0.0;
}

double TLiteralExpression::Calculate(const QString& text, bool* valid, int depth) const
{
    *valid = false;
    // The whole text has depth 0, so Max_Nesting brackets inside one another still pass and one
    // more fails.
    if (text.isEmpty() || depth > TExpression::Max_Nesting)
        return 0.0;
    std::vector<double> number_stack;
    std::vector<QChar> oper_stack;
    int position = 0;
    int number_start = 0;
    bool has_value = false;
    double value = 0.0;
    while (position < text.length())
    {
        const QChar c = text.at(position);
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
        {
            ++position;
        }
        else if (c == QLatin1Char('('))
        {
            const int close = Closing_Bracket(text, position);
            if (close < 0)
                return 0.0;
            bool ok = false;
            value = Calculate(text.mid(position + 1, close - position - 1), &ok, depth + 1);
            if (!ok)
                return 0.0;
            // number_start is 0 only during the first operand, so the leading minus that was
            // stepped over is applied here: -(2)+1 gives -1.
            if (number_start == 0 && text.at(0) == QLatin1Char('-'))
                value = -value;
            has_value = true;
            position = close + 1;
        }
        else if (c == QLatin1Char(')'))
        {
            return 0.0;
        }
        else if (Is_Operator(c))
        {
            if (position == 0)
            {
                position = 1;
                continue;
            }
            double left = value;
            if (!has_value)
            {
                bool ok = false;
                left = text.mid(number_start, position - number_start).toDouble(&ok);
                if (!ok)
                    return 0.0;
            }
            number_stack.push_back(left);
            // Reducing on equal precedence too makes every operator group to the left, ^ included:
            // 2^3^2 is 8^2 = 64.
            while (!oper_stack.empty() && Precedence(oper_stack.back()) >= Precedence(c))
                number_stack.push_back(Apply_Operator(&number_stack, &oper_stack));
            oper_stack.push_back(c);
            has_value = false;
            number_start = position + 1;
            ++position;
        }
        else
        {
            int function_length = 0;
            bool ok = false;
            value = Function_Value(text.mid(position), &function_length, &ok, depth);
            if (!ok)
                return 0.0;
            if (number_start == 0 && text.at(0) == QLatin1Char('-'))
                value = -value;
            has_value = true;
            // function_length holds the index of the closing bracket, so one more is needed to get
            // past it.
            position += function_length + 1;
        }
    }
    if (has_value)
    {
        number_stack.push_back(value);
    }
    else if (number_start < text.length())
    {
        bool ok = false;
        const double number = text.mid(number_start).toDouble(&ok);
        if (!ok)
            return 0.0;
        number_stack.push_back(number);
    }
    // A trailing operator leaves one number too few, as in 2+.
    if (number_stack.size() != oper_stack.size() + 1)
        return 0.0;
    double result = number_stack.back();
    // The operators left over rise in precedence towards the top, so 2+3*4 first makes 12 and then
    // 14.
    while (!oper_stack.empty())
    {
        result = Apply_Operator(&number_stack, &oper_stack);
        number_stack.push_back(result);
    }
    *valid = true;
    return result;
}

double TLiteralExpression::Function_Value(const QString& text, int* function_length, bool* valid,
                                          int depth) const
{
    *valid = false;
    if (text.startsWith(QLatin1String("SUMSQ("), Qt::CaseInsensitive))
    {
        const int close = Closing_Bracket(text, 5);
        if (close < 0)
            return 0.0;
        *function_length = close;
        // The split ignores nesting, so the argument (3,4) falls apart into (3 and 4), and both
        // fail.
        const QStringList parts = text.mid(6, close - 6).split(QLatin1Char(','));
        double sum = 0.0;
        for (const QString& part : parts)
        {
            bool ok = false;
            const double value = Calculate(part, &ok, depth + 1);
            if (!ok)
                return 0.0;
            sum += value * value;
        }
        *valid = true;
        // The result is the root of the sum, so SUMSQ(3,4) is 5 and not 25.
        return std::sqrt(sum);
    }
    if (text.startsWith(QLatin1String("SQRT("), Qt::CaseInsensitive))
    {
        const int close = Closing_Bracket(text, 4);
        if (close < 0)
            return 0.0;
        *function_length = close;
        bool ok = false;
        const double value = Calculate(text.mid(5, close - 5), &ok, depth + 1);
        if (!ok)
            return 0.0;
        *valid = true;
        return std::sqrt(value);
    }
    return 0.0;
}

// start is the index of the opening bracket itself, which is left out of the count, so the first
// closing bracket met at depth 0 is its partner. Gives -1 when there is none.
int TLiteralExpression::Closing_Bracket(const QString& text, int start)
{
    if (text.isEmpty() || start >= text.length())
        return -1;
    int depth = 0;
    for (int i = start; i < text.length(); ++i)
    {
        const QChar c = text.at(i);
        if (c.unicode() > 255)
            continue;
        if (c == QLatin1Char('(') && i > start)
        {
            ++depth;
        }
        else if (c == QLatin1Char(')'))
        {
            if (depth == 0)
                return i;
            --depth;
        }
    }
    return -1;
}
