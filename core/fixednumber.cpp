#include "fixednumber.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{

using TWide = unsigned __int128;

// 10^0 to 10^19, every power of ten a 64-bit integer holds.
constexpr std::uint64_t powers_of_ten[20] = {1ull,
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
                                             100000000000000000ull,
                                             1000000000000000000ull,
                                             10000000000000000000ull};

// Qt writes the exact binary value rounded to the decimals, a value exactly
// half-way rounded up. For value = m * 2^e (m an integer of 53 bits) that is
// m * 10^decimals * 2^e rounded half up, which 128-bit integers hold exactly
// for up to 17 decimals. False when the result does not fit in 64 bits.
bool Scaled_Digits(double value, int decimals, std::uint64_t* scaled)
{
    int exponent = 0;
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(std::frexp(value, &exponent), 53));
    exponent -= 53;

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

// For up to 9 decimals the product with the power of ten in doubles is
// within half a unit in its last place of the exact one, so unless it falls
// that close to a half its rounding is the exact one; the exact arithmetic
// is needed only then (and for large products, whose fraction doubles no
// longer hold).
bool Quick_Scaled_Digits(double value, int decimals, std::uint64_t* scaled)
{
    if (decimals > 9)
        return false;
    const double product = value * static_cast<double>(powers_of_ten[decimals]);
    if (!(product < 4503599627370496.0)) // 2^52
        return false;
    // truncation is the floor here, and exact, as is the fraction below 2^52
    const auto whole = static_cast<std::uint64_t>(product);
    const double fraction = product - static_cast<double>(whole);
    // at least one unit in the last place of the product, also for tiny ones
    const double margin = product * 0x1p-50 + 0x1p-1000;
    if (fraction <= 0.5 - margin)
        *scaled = whole;
    else if (fraction >= 0.5 + margin)
        *scaled = whole + 1;
    else
        return false;
    return true;
}

// The number of decimal digits of `value`, at least one.
int Digit_Count(std::uint64_t value)
{
    // from the bit length (1233/4096 is just above log10(2)): the estimate is
    // the count less one, or one more less one when below that power of ten
    const int bits = 64 - __builtin_clzll(value | 1);
    const int estimate = (bits * 1233) >> 12;
    return std::max(1, estimate + 1 - (value < powers_of_ten[estimate] ? 1 : 0));
}

const char two_digits[] = "00010203040506070809"
                          "10111213141516171819"
                          "20212223242526272829"
                          "30313233343536373839"
                          "40414243444546474849"
                          "50515253545556575859"
                          "60616263646566676869"
                          "70717273747576777879"
                          "80818283848586878889"
                          "90919293949596979899";

} // namespace

int Fixed_Number_Latin1(double value, int decimals, char* out)
{
    std::uint64_t scaled = 0;
    if (!(value >= 0.0 && value < 1e15) || std::signbit(value) || decimals < 0 || decimals > 17)
        return -1;
    if (!Quick_Scaled_Digits(value, decimals, &scaled) && !Scaled_Digits(value, decimals, &scaled))
        return -1;

    // at least one digit before the point
    const int digits = std::max(Digit_Count(scaled), decimals + 1);
    const int length = digits + (decimals > 0 ? 1 : 0);
    // written from the right, two digits at a time
    char* p = out + length;
    int written = 0;
    while (written + 2 <= decimals)
    {
        const auto pair = static_cast<unsigned>(scaled % 100);
        scaled /= 100;
        p -= 2;
        std::memcpy(p, two_digits + 2 * pair, 2);
        written += 2;
    }
    if (written < decimals)
    {
        *--p = static_cast<char>('0' + scaled % 10);
        scaled /= 10;
        ++written;
    }
    if (decimals > 0)
        *--p = '.';
    for (written = digits - decimals; written >= 2; written -= 2)
    {
        const auto pair = static_cast<unsigned>(scaled % 100);
        scaled /= 100;
        p -= 2;
        std::memcpy(p, two_digits + 2 * pair, 2);
    }
    if (written == 1)
        *--p = static_cast<char>('0' + scaled % 10);
    return length;
}

void Append_Fixed_Number(QString* text, double value, int decimals)
{
    char digits[Fixed_Number_Latin1_Size];
    const int length = Fixed_Number_Latin1(value, decimals, digits);
    if (length < 0)
    {
        text->append(QString::number(value, 'f', decimals));
        return;
    }

    // Written in place: a large export appends over a million numbers, and a
    // string for each of them was a good part of its cost.
    const int start = text->size();
    text->resize(start + length);
    QChar* out = text->data() + start;
    for (int i = 0; i < length; ++i)
        out[i] = QLatin1Char(digits[i]);
}

QString Fixed_Number(double value, int decimals)
{
    QString text;
    Append_Fixed_Number(&text, value, decimals);
    return text;
}

QString Significant_Number(double value, int digits)
{
    digits = std::max(digits, 1);
    // Scientific notation with digits - 1 decimals rounds once, at the last
    // significant digit, and carries into the exponent (9.96 gives 1.0e+01);
    // its digits are then set out in fixed notation.
    const QString scientific = QString::number(std::fabs(value), 'e', digits - 1);
    const int e = scientific.indexOf(QLatin1Char('e'));
    if (e < 0)
        return QString::number(value, 'g', digits);
    const QString mantissa =
        digits == 1 ? scientific.left(1) : scientific.left(1) + scientific.mid(2, digits - 1);
    const int decimals = digits - 1 - scientific.mid(e + 1).toInt();
    QString text;
    if (decimals <= 0)
        text = mantissa + QString(-decimals, QLatin1Char('0'));
    else if (decimals < digits)
        text =
            mantissa.left(digits - decimals) + QLatin1Char('.') + mantissa.mid(digits - decimals);
    else
        text = QStringLiteral("0.") + QString(decimals - digits, QLatin1Char('0')) + mantissa;
    return value < 0.0 ? QLatin1Char('-') + text : text;
}

QString Trimmed_Fixed_Number(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (!text.contains(QLatin1Char('.')))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}
