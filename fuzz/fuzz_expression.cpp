// Arbitrary UTF-8 as an expression, with one of a few variable sets loaded.
// Any crash, sanitizer report or hang is a fault; so is a result that differs
// from the literal reference evaluator, an invalid result other than 0.0, or
// a reason for the result that does not match it (given exactly when invalid).

#include "expression.h"
#include "literalexpression.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
struct TFuzzVariables
{
    TExpression expression;
    TLiteralExpression literal;

    void Set(const char* utf8, double value)
    {
        const QString name = QString::fromUtf8(utf8);
        expression.Set_Variable(name, value);
        literal.Set_Variable(name, value);
    }
};

std::vector<TFuzzVariables>& Sets()
{
    static std::vector<TFuzzVariables> sets = []
    {
        std::vector<TFuzzVariables> made(3);
        // budget-style names, one inside another, a negative and a tiny value
        made[0].Set("L", 500.0);
        made[0].Set("LC", 250.0);
        made[0].Set("CTEm", 0.0115);
        made[0].Set("Td", -0.5);
        made[0].Set("Sdev", 4e-17);
        made[0].Set("\xce\x94t", 1.5);
        // values written as nan and inf, a name that is a function's
        made[1].Set("A", std::numeric_limits<double>::quiet_NaN());
        made[1].Set("B", -std::numeric_limits<double>::infinity());
        made[1].Set("SQRT", 2.0);
        made[1].Set("X", 0.1);
        // names that force the substituting path
        made[2].Set("0", 7.0);
        made[2].Set("A.B", -2.0);
        made[2].Set("L", 0.5);
        return made;
    }();
    return sets;
}

bool Same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    TFuzzVariables& set = Sets()[data[0] % 3];
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, static_cast<int>(size - 1));
    bool valid = true;
    const double value = set.expression.Evaluate(text, &valid);
    if (!valid && value != 0.0)
        std::abort();
    bool literal_valid = true;
    const double literal_value = set.literal.Evaluate(text, &literal_valid);
    if (valid != literal_valid || !Same(value, literal_value))
        std::abort();
    if (set.expression.Problem(text).isEmpty() != valid)
        std::abort();
    return 0;
}
