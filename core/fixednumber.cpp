#include "fixednumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace
{

// Qt rounds a value exactly half-way between two results up; the standard
// conversion rounds it to even. Such a value is an odd multiple of
// 2^-(decimals + 1): written m * 2^e with m odd, e is -(decimals + 1).
bool Is_Half_Way(double value, int decimals)
{
    if (value == 0.0)
        return false;
    int exponent = 0;
    // value = mantissa * 2^exponent with an integer mantissa of 53 bits
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(std::frexp(value, &exponent), 53));
    exponent -= 53;
    while ((mantissa & 1u) == 0)
    {
        mantissa >>= 1;
        ++exponent;
    }
    return exponent == -(decimals + 1);
}

} // namespace

QString Fixed_Number(double value, int decimals)
{
    if (!(value >= 0.0 && value < 1e15) || std::signbit(value) || decimals < 0 || decimals > 17 ||
        Is_Half_Way(value, decimals))
        return QString::number(value, 'f', decimals);

    char digits[40];
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    if (written.ec != std::errc())
        return QString::number(value, 'f', decimals);
    return QString::fromLatin1(digits, static_cast<int>(written.ptr - digits));
}
