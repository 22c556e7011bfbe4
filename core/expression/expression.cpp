#include "expression.h"

#include "expressioncache.h"
#include "expressioncalculation.h"
#include "expressionsubstitution.h"
#include "expressiontokens.h"
#include "expressionvalue.h"
#include "precondition.h"

#include <QHash>

#include <algorithm>

// What an evaluation means: the prepared text (simplified, upper case, blanks
// removed) with every variable substituted in list order as a whole word (Qt's
// \b: letters and digits of any script, marks and '_' are word characters),
// written "%1" with 'f' and 16 decimals, "(%1)" when negative; that text is
// scanned left to right with a number and an operator stack. A name is matched
// as the text it is: a '.' or '+' in a name has no pattern meaning.
//
// Done literally that costs a regular expression per variable per evaluation.
// Instead each expression text is compiled once per list of names into tokens
// in which a whole-word variable is a single token. As long as every name is
// made of word characters, a substituted value only ever replaces a complete
// word run, and its neighbours are non-word characters, so the substituted text
// scans exactly like the token list with the value's written text in place of
// the token. Where that does not hold (a name with a non-word character, a
// name that could match inside the digits written for an earlier variable, a
// variable written right next to a '.' or a number, a value written as nan or
// inf) the text is substituted for real, still without regular expressions.
//
// The units behind this one: expressiontokens (prepared text and tokenising),
// expressioncache (compiling, the programs kept and their bound),
// expressionvalue (the written values of the variables), expressioncalculation
// (scanning tokens) and expressionsubstitution (the real substitution).

using namespace Expression_Internal;

namespace
{

bool Same_Bits(double a, double b)
{
    return Value_Bits(a) == Value_Bits(b);
}

} // namespace

struct TExpression::TState
{
    std::vector<TSlot> slots; // parallel to d_variables
    // name -> position in d_variables: a calculation sets the local variables
    // of every group item in a list that also holds every user variable, too
    // long to scan at every setting
    QHash<QString, size_t> positions;
    TProgramCache cache;
};

TExpression::TExpression() : state(std::make_unique<TState>()) {}

TExpression::~TExpression() = default;

TExpression::TExpression(const TExpression& other)
    : d_variables(other.d_variables), state(std::make_unique<TState>(*other.state))
{
}

TExpression& TExpression::operator=(const TExpression& other)
{
    if (this != &other)
    {
        d_variables = other.d_variables;
        *state = *other.state;
    }
    return *this;
}

double TExpression::Evaluate(const QString& expression, bool* valid) const
{
    if (valid)
        *valid = false;
    if (expression.isEmpty())
        return 0.0;
    TState& s = *state;
    TProgram uncached;
    const TProgram* program = &s.cache.Program(expression, s.slots, &uncached);

    if (program->has_last)
    {
        bool same = true;
        for (size_t i = 0; same && i < program->variables.size(); ++i)
            same = Same_Bits(d_variables[static_cast<size_t>(program->variables[i])].value,
                             program->last_values[i]);
        if (same)
        {
            if (valid)
                *valid = program->last_ok;
            return program->last_ok ? program->last_result : 0.0;
        }
    }

    bool substitute = program->substitute;
    for (size_t i = 0; !substitute && i < program->variables.size(); ++i)
    {
        const int variable = program->variables[i];
        TWrittenValue& written = s.slots[static_cast<size_t>(variable)].written;
        if (!written.fresh)
            Write_Value(&written, d_variables[static_cast<size_t>(variable)].value);
        substitute = written.kind == TValueKind::OTHER;
    }

    bool ok = false;
    double result = 0.0;
    if (substitute)
    {
        result = Substituted(program->prepared, &s.slots, d_variables, &ok);
    }
    else
    {
        const TContext context{program->tokens.data(), s.slots.data()};
        result = Calculate(context, 0, static_cast<int>(program->tokens.size()), 0, &ok);
        // A text substituted for real depends on every variable, not only on
        // its own: only a calculation over tokens is remembered.
        if (!program->substitute && program != &uncached)
        {
            program->last_values.clear();
            for (const int variable : program->variables)
                program->last_values.push_back(d_variables[static_cast<size_t>(variable)].value);
            program->last_result = result;
            program->last_ok = ok;
            program->has_last = true;
        }
    }
    if (!ok)
        return 0.0;
    if (valid)
        *valid = true;
    return result;
}

bool TExpression::Set_Variable(const QString& name, double value)
{
    if (name.isEmpty())
        return false;
    const auto existing = state->positions.constFind(name);
    if (existing != state->positions.constEnd())
    {
        const size_t i = *existing;
        if (!Same_Bits(d_variables[i].value, value))
        {
            d_variables[i].value = value;
            state->slots[i].written.fresh = false;
        }
        return true;
    }
    // after every name at least as long: the list is ordered by length
    const auto place = std::partition_point(d_variables.begin(), d_variables.end(),
                                            [&name](const TExpressionVariable& variable)
                                            { return variable.name.size() >= name.size(); });
    const auto position = static_cast<size_t>(place - d_variables.begin());
    TSlot slot;
    slot.upper = state->cache.Upper_Name(name);
    slot.never_matches =
        std::any_of(slot.upper.begin(), slot.upper.end(), [](QChar c) { return c.isSpace(); });
    d_variables.insert(d_variables.begin() + static_cast<std::ptrdiff_t>(position),
                       TExpressionVariable{name, value});
    state->slots.insert(state->slots.begin() + static_cast<std::ptrdiff_t>(position), slot);
    for (size_t i = position; i < d_variables.size(); ++i)
        state->positions.insert(d_variables[i].name, i);
    state->cache.Name_Added(state->slots[position].upper, static_cast<int>(position));
    return true;
}

bool TExpression::Append_Variable(const TExpressionVariable& variable)
{
    return Set_Variable(variable.name, variable.value);
}

void TExpression::Clear_Variables()
{
    d_variables.clear();
    state->slots.clear();
    state->positions.clear();
    state->cache.Names_Cleared();
}

std::size_t TExpression::Cache_Bound()
{
    return Expression_Internal::Cache_Bound();
}

void TExpression::Set_Cache_Bound(std::size_t bytes)
{
    Expression_Internal::Set_Cache_Bound(bytes);
}

std::size_t TExpression::Cached_Bytes() const
{
    return state->cache.Cached_Bytes();
}

unsigned long long TExpression::Compiled_Count() const
{
    return state->cache.Compiled_Count();
}

int TExpression::Variable_Count() const
{
    return static_cast<int>(d_variables.size());
}

QString TExpression::Variable_Name(int index) const
{
    STROVEL_REQUIRE(static_cast<unsigned int>(index) < d_variables.size());
    return d_variables[static_cast<size_t>(index)].name;
}

double TExpression::Variable_Value(int index) const
{
    STROVEL_REQUIRE(static_cast<unsigned int>(index) < d_variables.size());
    return d_variables[static_cast<size_t>(index)].value;
}

double TExpression::Find_Variable(const QString& name, bool* found) const
{
    if (found)
        *found = false;
    const auto existing = state->positions.constFind(name);
    if (existing == state->positions.constEnd())
        return 0.0;
    if (found)
        *found = true;
    return d_variables[*existing].value;
}
