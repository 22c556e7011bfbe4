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
    Number, // digits and '.': scans as number text
    Group,  // "(-digits)": scans as a parenthesised group
    Other   // nan, inf: only the substituted text tells
};

// A variable's value as written into the text, and what scanning it gives.
struct TWrittenValue
{
    bool fresh = false;
    TValueKind kind = TValueKind::Other;
    bool plain_ok = false;
    bool signed_fresh = false; // plus and minus are read only when a sign is written before
    bool plus_ok = false;
    bool minus_ok = false;
    double plain = 0.0; // Group: the value of the group
    double plus = 0.0;  // the text after a leading '+'
    double minus = 0.0; // the text after a leading '-'
    QString text;

    // The last values written, with what they gave: the derived variables
    // of a group go back and forth between a handful of values from one
    // item and one length to the next (Lc through a dozen of them).
    struct TRecent
    {
        std::uint64_t bits = 0;
        bool used = false;
        TValueKind kind = TValueKind::Other;
        bool plain_ok = false;
        double plain = 0.0;
        QString text;
    };
    std::array<TRecent, 16> recent;
    unsigned int next_recent = 0;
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
