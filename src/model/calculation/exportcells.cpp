#include "exportcells.h"

namespace
{

// `full` (a fixed-point text with `full_decimals` decimals, the exact value
// rounded half up) rounded to `decimals` fewer, into `out`. That is the text of
// the exact value with `decimals` unless `full` lies exactly half-way between
// two results, which may be a rounding of a value just below: -1 then.
int Rounded_Text(const char* full, int length, int full_decimals, int decimals, char* out)
{
    const int point = length - full_decimals - 1;
    const int kept = decimals > 0 ? point + 1 + decimals : point;
    const int next = point + 1 + decimals;
    bool up = full[next] > '5';
    if (full[next] == '5')
    {
        for (int i = next + 1; i < length && !up; ++i)
            up = full[i] != '0';
        if (!up)
            return -1;
    }
    std::memcpy(out, full, static_cast<std::size_t>(kept));
    if (!up)
        return kept;
    for (int i = kept - 1; i >= 0; --i)
    {
        if (out[i] == '.')
            continue;
        if (out[i] != '9')
        {
            ++out[i];
            return kept;
        }
        out[i] = '0';
    }
    // carried out of the first digit: 9.99999 -> 10.0000
    std::memmove(out + 1, out, static_cast<std::size_t>(kept));
    out[0] = '1';
    return kept + 1;
}

} // namespace

void TValueCells::Write(double value, quint64 bits)
{
    has_previous = true;
    previous_bits = bits;
    const int decimals = display_decimals(value);
    const int length = Fixed_Number_Latin1(value, full_decimals, full_cell.text);
    if (length < 0)
    {
        // the values only Qt writes: negative, not finite, huge
        full_cell.Set_Qt_Text(Fixed_Number(value, full_decimals));
        if (displayed)
            display_cell.Set_Qt_Text(Fixed_Number(value, decimals));
        return;
    }
    full_cell.Set_Short(length);
    if (!displayed)
        return;
    int rounded = decimals < full_decimals ? Rounded_Text(full_cell.text, length, full_decimals,
                                                          decimals, display_cell.text)
                                           : -1;
    if (rounded < 0)
        rounded = Fixed_Number_Latin1(value, decimals, display_cell.text);
    display_cell.Set_Short(rounded);
}
