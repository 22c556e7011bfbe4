#ifndef STROVEL_EXPRESSIONSUBSTITUTION_H
#define STROVEL_EXPRESSIONSUBSTITUTION_H

// Internal to the expression evaluator (core/expression*.cpp); users of
// TExpression include expression.h only.
//
// The substitution path: the written values put into the prepared text for
// real, for the texts whose tokens cannot stand for it (see expression.cpp).

#include "expressionvalue.h"

#include <QString>

#include <vector>

struct TExpressionVariable;

namespace Expression_Internal
{

// The value of `prepared` with every variable substituted in list order as a
// whole word; `slots` is parallel to `variables`, and the written values of
// the variables substituted are fresh afterwards.
double Substituted(const QString& prepared, std::vector<TSlot>* slots,
                   const std::vector<TExpressionVariable>& variables, bool* valid);

} // namespace Expression_Internal

#endif
