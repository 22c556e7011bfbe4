#ifndef STROVEL_LITERALEXPRESSION_H
#define STROVEL_LITERALEXPRESSION_H

#include "expression.h"

#include <QString>

#include <vector>

// Reference evaluator for tests and benchmarks: the evaluation rules read as
// literally as possible, with one regular expression per variable per
// evaluation and a character scan over QString copies. Slow on purpose; the
// real evaluator must give bit-identical results.
class TLiteralExpression
{
public:
    double Evaluate(const QString& expression, bool* valid = nullptr) const;

    bool Set_Variable(const QString& name, double value);
    void Clear_Variables();
    const std::vector<TExpressionVariable>& Variables() const { return d_variables; }

    // the text after preparation and substitution, as it is scanned
    QString Substitute(const QString& expression) const;

private:
    double Calculate(const QString& text, bool* valid, int depth) const;
    double Function_Value(const QString& text, int* function_length, bool* valid, int depth) const;
    static int Closing_Bracket(const QString& text, int start);

    std::vector<TExpressionVariable> d_variables;
};

#endif
