#ifndef STROVEL_EXPRESSION_H
#define STROVEL_EXPRESSION_H

#include <QString>

#include <vector>

struct TExpressionVariable
{
    QString name;
    double value = 0.0;
};

// Evaluates the arithmetic expressions of the component items: numbers, named
// variables, + - * / ^, parentheses, SQRT and SUMSQ. An expression that cannot
// be read yields 0.0 with the validity flag false.
class TExpression
{
public:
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
    // implementation detail of the evaluator (owned; rebuilt when variables change)
    struct TState;
    TState* state = nullptr;
};

#endif
