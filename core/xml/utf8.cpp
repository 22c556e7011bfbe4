/*
 * Checks bytes for well-formed UTF-8: Utf8_Sequence_Length judges the one sequence at an index,
 * and First_Invalid_Utf8 steps from sequence to sequence by its result until it gets 0 or reaches
 * the end.
 */
#include "utf8.h"

int Utf8_Sequence_Length(const uchar* bytes, qint64 i, qint64 size)
{
    const uchar lead = bytes[i];
    if (lead < 0x80)
        return 1;
    int count = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        count = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        count = 2;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        count = 3;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    else
        return 0;
    // The last byte sits at i + count, so a three-byte sequence at i = 1 needs a size of at least
    // 4.
    if (i + count >= size)
        return 0;
    for (int k = 1; k <= count; ++k)
    {
        const uchar next = bytes[i + k];
        // Only the second byte has a narrowed range: E0 80 80 fails because 80 is below A0.
        if (k == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF))
            return 0;
    }
    return count + 1;
}

qint64 First_Invalid_Utf8(const QByteArray& data)
{
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const qint64 size = data.size();
    for (qint64 i = 0; i < size;)
    {
        const int length = Utf8_Sequence_Length(bytes, i, size);
        if (length == 0)
            return i;
        i += length;
    }
    return -1;
}
