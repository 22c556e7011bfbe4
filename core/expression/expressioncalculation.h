#ifndef STROVEL_EXPRESSIONCALCULATION_H
#define STROVEL_EXPRESSIONCALCULATION_H

// Internal to the expression evaluator (core/expression*.cpp); users of
// TExpression include expression.h only.
//
// The calculation over tokens: the text is scanned left to right with a
// number stack and an operator stack, as the substituted text would be, a
// Variable token standing for its written value.

#include "expressiontokens.h"
#include "expressionvalue.h"

namespace Expression_Internal
{

struct TContext
{
    const TToken* tokens;
    TSlot* slots; // Variable tokens link into these; their written values are fresh
};

// The value of tokens [begin, end) at nesting `depth`; *valid tells whether
// they form an expression (0.0 when not).
double Calculate(const TContext& context, int begin, int end, int depth, bool* valid);

} // namespace Expression_Internal

#endif
