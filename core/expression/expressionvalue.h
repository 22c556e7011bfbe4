#ifndef STROVEL_EXPRESSIONVALUE_H
#define STROVEL_EXPRESSIONVALUE_H

// Internal to the expression evaluator (core/expression*.cpp); users of
// TExpression include expression.h only.
//
// The variables as the evaluator sees them: each value's text as it is
// written into an expression, and what scanning that text gives.

#include <QString>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace Expression_Internal
{

// A value is the one written before only if its bits are: -0.0 equals 0.0
// but is written otherwise.
inline std::uint64_t Value_Bits(double value)
{
    static_assert(sizeof(std::uint64_t) == sizeof(double), "a double is 64 bits");
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

enum class TValueKind : unsigned char
{
    NUMBER, // digits and '.': scans as number text
    GROUP,  // "(-digits)": scans as a parenthesised group
    OTHER   // nan, inf: only the substituted text tells
};

// One value written before, with what it gave.
struct TRecentValue
{
    std::uint64_t bits = 0;
    bool used = false;
    TValueKind kind = TValueKind::OTHER;
    bool plain_ok = false;
    double plain = 0.0;
    QString text;
};

// The last values a variable was written with: the derived variables of a
// group go back and forth between a handful of values from one item and one
// length to the next (Lc through a dozen of them). Held apart from the slot,
// which a new name moves along the list of variables; a copy is a copy.
class TRecentValues
{
public:
    static constexpr std::size_t Count = 16;
    using TValues = std::array<TRecentValue, Count>;

    TRecentValues() = default;
    TRecentValues(const TRecentValues& other)
        : values(other.values ? std::make_unique<TValues>(*other.values) : nullptr)
    {
    }
    TRecentValues& operator=(const TRecentValues& other)
    {
        if (this != &other)
            values = other.values ? std::make_unique<TValues>(*other.values) : nullptr;
        return *this;
    }
    TRecentValues(TRecentValues&&) noexcept = default;
    TRecentValues& operator=(TRecentValues&&) noexcept = default;

    // null until a value was written
    const TValues* Values() const { return values.get(); }
    // the entry for the next value to be kept
    TRecentValue& Next()
    {
        if (!values)
            values = std::make_unique<TValues>();
        return (*values)[next++ % Count];
    }

private:
    std::unique_ptr<TValues> values;
    unsigned int next = 0;
};

// A variable's value as written into the text, and what scanning it gives.
struct TWrittenValue
{
    bool fresh = false;
    TValueKind kind = TValueKind::OTHER;
    bool plain_ok = false;
    bool signed_fresh = false; // plus and minus are read only when a sign is written before
    bool plus_ok = false;
    bool minus_ok = false;
    double plain = 0.0; // Group: the value of the group
    double plus = 0.0;  // the text after a leading '+'
    double minus = 0.0; // the text after a leading '-'
    QString text;

    TRecentValues recent;
};

// Writes `value` into `written` (its text, "(text)" when negative, and what
// scanning it gives); `written` is fresh afterwards.
void Write_Value(TWrittenValue* written, double value);
// Reads the written text after a leading '+' and '-' (plus, minus).
void Read_Signed(TWrittenValue* written);

// A variable of the list, beside its name and value.
struct TSlot
{
    QString upper;
    bool never_matches = false; // blanks never survive preparation
    TWrittenValue written;
};

} // namespace Expression_Internal

#endif
