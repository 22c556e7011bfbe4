#include "fixednumber.h"

#include <cmath>
#include <cstdint>

namespace
{

using TWide = unsigned __int128;

// Qt writes the exact binary value rounded to the decimals, a value exactly
// half-way rounded up. For value = m * 2^e (m an integer of 53 bits) that is
// m * 10^decimals * 2^e rounded half up, which 128-bit integers hold exactly
// for up to 17 decimals. False when the result does not fit in 64 bits.
bool Scaled_Digits(double value, int decimals, std::uint64_t* scaled)
{
    int exponent = 0;
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(std::frexp(value, &exponent), 53));
    exponent -= 53;

    static const std::uint64_t powers_of_ten[18] = {1ull,
                                                    10ull,
                                                    100ull,
                                                    1000ull,
                                                    10000ull,
                                                    100000ull,
                                                    1000000ull,
                                                    10000000ull,
                                                    100000000ull,
                                                    1000000000ull,
                                                    10000000000ull,
                                                    100000000000ull,
                                                    1000000000000ull,
                                                    10000000000000ull,
                                                    100000000000000ull,
                                                    1000000000000000ull,
                                                    10000000000000000ull,
                                                    100000000000000000ull};
    TWide wide = static_cast<TWide>(mantissa) * powers_of_ten[decimals];
    if (exponent >= 0)
    {
        if (exponent >= 64 || (wide >> (64 - exponent)) != 0)
            return false;
        wide <<= exponent;
    }
    else
    {
        const int shift = -exponent;
        if (shift >= 128)
        {
            wide = 0; // below 2^-17 of the last decimal: nothing rounds up
        }
        else
        {
            const bool half = ((wide >> (shift - 1)) & 1u) != 0;
            wide >>= shift;
            if (half)
                ++wide;
        }
    }
    if ((wide >> 64) != 0)
        return false;
    *scaled = static_cast<std::uint64_t>(wide);
    return true;
}

} // namespace

void Append_Fixed_Number(QString* text, double value, int decimals)
{
    std::uint64_t scaled = 0;
    if (!(value >= 0.0 && value < 1e15) || std::signbit(value) || decimals < 0 || decimals > 17 ||
        !Scaled_Digits(value, decimals, &scaled))
    {
        text->append(QString::number(value, 'f', decimals));
        return;
    }

    // the digits from the right, with the point after `decimals` of them and
    // at least one digit before it
    char digits[48];
    char* end = digits + sizeof digits;
    char* p = end;
    int written = 0;
    while (scaled != 0 || written <= decimals)
    {
        if (written == decimals && decimals > 0)
            *--p = '.';
        *--p = static_cast<char>('0' + scaled % 10);
        scaled /= 10;
        ++written;
    }

    // Written in place: a large export appends over a million numbers, and a
    // string for each of them was a good part of its cost.
    const int start = text->size();
    const int length = static_cast<int>(end - p);
    text->resize(start + length);
    QChar* out = text->data() + start;
    for (int i = 0; i < length; ++i)
        out[i] = QLatin1Char(p[i]);
}

QString Fixed_Number(double value, int decimals)
{
    QString text;
    Append_Fixed_Number(&text, value, decimals);
    return text;
}
