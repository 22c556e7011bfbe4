/*
 * Works out an arithmetic expression by recursion: Calculate handles one sequence of operands and
 * starts again, one level deeper, for a group or a function argument. An operand waits as a token
 * index or a finished value until an operator or the end of the range completes it, and only then
 * goes on the number stack. A failure at any depth is passed up at once as 0.0 with the valid flag
 * false, so callers must test the flag and not the value. The flag speaks of form only: SQRT of a
 * negative number is valid and gives NaN.
 */
#include "expressioncalculation.h"

#include "expression.h"
#include "precondition.h"

#include <cmath>

namespace Expression_Internal
{

namespace
{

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
    // Neither pop nor top checks for an empty stack; callers test the size first.
    T pop() { return items[--count]; }
    T top() const { return items[count - 1]; }

private:
    static constexpr int capacity = 8;
    T items[capacity];
    int count = 0;
};

// Takes two numbers and one operator off the stacks. The caller pushes the result back, so a step
// leaves one number and one operator fewer.
double Apply_Operator(TSmallStack<double>* number_stack, TSmallStack<char>* oper_stack)
{
    STROVEL_REQUIRE(number_stack->size() > 1);
    STROVEL_REQUIRE(oper_stack->size());
    // The right operand was pushed last and comes off first: 7-2 pops 2, then 7.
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

// In SUMSQ((1,2),3) the first part ends at the inner comma, so the partner of its parenthesis lies
// beyond `end` and the part is refused.
int Closing_Bracket(const TToken* tokens, int open, int end)
{
    // the partner must lie inside the text being scanned
    const int partner = tokens[open].link;
    return partner >= 0 && partner < end ? partner : -1;
}

// `number` is a token index, or -1 when no operand was met, which is how 1+*2 fails at its second
// operator. `sign` is 0 unless the operand is the first one and has an operator before it.
bool Number_Value(const TContext& context, int number, char sign, double* value)
{
    if (number < 0)
        return false;
    const TToken& token = context.tokens[number];
    if (token.kind == TTokenKind::NUMBER)
    {
        *value = sign ? token.signed_value : token.value;
        return sign ? token.signed_ok : token.ok;
    }
    TWrittenValue& written = context.slots[token.link].written;
    if (sign && !written.signed_fresh)
        Read_Signed(&written);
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
    if (tokens[function].kind == TTokenKind::SQRT)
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
    // The closing parenthesis ends the last part as a comma would: SUMSQ(3,4) adds 9 and 16 and
    // gives 5. An empty part fails, as Calculate refuses an empty range.
    for (int i = open + 1; i <= close; ++i)
    {
        if (i < close && tokens[i].kind != TTokenKind::COMMA)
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

} // namespace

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
    if (tokens[i].kind == TTokenKind::OPERATOR)
    {
        sign = tokens[i].oper;
        ++i;
    }
    auto take = [&](double value)
    {
        // The sign is applied before any operator, so -(2)^2 is 4, not -4.
        pending = first && sign == '-' ? -value : value;
        has_value = true;
    };
    while (i < end)
    {
        const TToken& token = tokens[i];
        switch (token.kind)
        {
        case TTokenKind::NUMBER:
            number = i;
            ++i;
            break;
        case TTokenKind::VARIABLE:
        {
            const TWrittenValue& written = context.slots[token.link].written;
            if (written.kind == TValueKind::NUMBER)
            {
                // Only the index is kept, since a leading sign belongs to the text of the number
                // and is read with it.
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
        case TTokenKind::OPEN:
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
        case TTokenKind::OPERATOR:
        {
            double left = pending;
            if (!has_value && !Number_Value(context, number, first ? sign : 0, &left))
                return 0.0;
            number_stack.push(left);
            const int precedence = Precedence(token.oper);
            // Equal precedence is applied too, so operators group from the left: 8-3-2 is 3, and
            // 2^3^2 is 64.
            while (oper_stack.size() && Precedence(oper_stack.top()) >= precedence)
                number_stack.push(Apply_Operator(&number_stack, &oper_stack));
            oper_stack.push(token.oper);
            has_value = false;
            first = false;
            number = -1;
            ++i;
            break;
        }
        case TTokenKind::SQRT:
        case TTokenKind::SUMSQ:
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
        case TTokenKind::CLOSE:
        case TTokenKind::COMMA:
        case TTokenKind::BAD:
            return 0.0;
        }
    }
    if (has_value)
    {
        number_stack.push(pending);
    }
    else if (number >= 0 || (first && sign))
    {
        // A lone sign also comes here, with `number` still -1, and is refused.
        double value = 0.0;
        if (!Number_Value(context, number, first ? sign : 0, &value))
            return 0.0;
        number_stack.push(value);
    }
    // After "1+" there is one number for one operator, so the missing right operand is caught
    // here.
    if (number_stack.size() != oper_stack.size() + 1)
        return 0.0;
    // Precedence rises towards the top, so working down from there is right: 1+2*3 takes 2*3
    // first, then 1+6.
    while (oper_stack.size())
        number_stack.push(Apply_Operator(&number_stack, &oper_stack));
    *valid = true;
    return number_stack.top();
}

} // namespace Expression_Internal
