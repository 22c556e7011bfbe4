#ifndef STROVEL_EXPRESSION_H
#define STROVEL_EXPRESSION_H

#include <QString>

#include <cstddef>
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
//
// What is kept grows with the distinct texts and lists of names in use, up to
// Cache_Bound() bytes per evaluator: enough for every text of an export of a
// very large budget at every length. Results never depend on it.
class TExpression
{
public:
    static constexpr int Max_Nesting = 256;

    TExpression();
    ~TExpression();
    TExpression(const TExpression& other);
    TExpression& operator=(const TExpression& other);

    double Evaluate(const QString& expression, bool* valid = nullptr) const;
    // Why Evaluate finds the expression invalid with the present variables,
    // in a few words for a message ("a parenthesis is not closed", "unknown
    // name 'Tx'"); empty when it is valid. Numeric results such as 1/0 are
    // valid. Costs an evaluation and a scan of the text: meant for the texts
    // that failed, not for every evaluation.
    QString Problem(const QString& expression) const;

    bool Set_Variable(const QString& name, double value);
    bool Append_Variable(const TExpressionVariable& variable);
    void Clear_Variables();

    int Variable_Count() const;
    QString Variable_Name(int index) const;
    double Variable_Value(int index) const;
    double Find_Variable(const QString& name, bool* found = nullptr) const;

    // The most each evaluator keeps of compiled texts, in bytes (an estimate);
    // the setting holds for every evaluator of the program from its next
    // compiled text on.
    static std::size_t Cache_Bound();
    static void Set_Cache_Bound(std::size_t bytes);
    // What this evaluator keeps now, counted as for the bound, and how many
    // texts it has compiled (each text not found in what it keeps).
    std::size_t Cached_Bytes() const;
    unsigned long long Compiled_Count() const;

private:
    // variables ordered by descending name length, equal lengths in insertion order
    std::vector<TExpressionVariable> d_variables;
    // compiled expressions and written values; kept in step with d_variables
    struct TState;
    std::unique_ptr<TState> state;
};

#endif
