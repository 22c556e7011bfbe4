#ifndef STROVEL_EXPRESSION_H
#define STROVEL_EXPRESSION_H

#include <QString>

#include <memory>
#include <vector>

struct TExpressionVariable
{
    QString name;
    double value = 0.0;
};

// Evaluates the arithmetic expressions of the component items: numbers, named
// variables, + - * / ^, parentheses, SQRT and SUMSQ. An expression that cannot
// be read yields 0.0 with the validity flag false.
//
// The result is that of substituting every variable, longest name first, as a
// whole word into the upper-cased text (written with 16 fixed decimals) and
// scanning that text. Evaluation runs once per item, identifier and length, so
// the evaluator keeps per expression text what does not depend on the values
// (an evaluator is therefore not safe for concurrent use; copies are
// independent). Groups and function calls nest at most Max_Nesting levels
// deep; deeper text is invalid.
class TExpression
{
public:
    static constexpr int Max_Nesting = 256;

    TExpression();
    ~TExpression();
    TExpression(const TExpression& other);
    TExpression& operator=(const TExpression& other);

    double Evaluate(const QString& expression, bool* valid = nullptr) const;

    bool Set_Variable(const QString& name, double value);
    bool Append_Variable(const TExpressionVariable& variable);
    void Clear_Variables();

    int Variable_Count() const;
    QString Variable_Name(int index) const;
    double Variable_Value(int index) const;
    double Find_Variable(const QString& name, bool* found = nullptr) const;

private:
    // variables ordered by descending name length, equal lengths in insertion order
    std::vector<TExpressionVariable> d_variables;
    // compiled expressions and written values; kept in step with d_variables
    struct TState;
    std::unique_ptr<TState> state;
};

#endif
