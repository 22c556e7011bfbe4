/*
 * Turns a variable's double into the text that stands for it in an expression, and records how
 * that text scans. Write_Value sets the text, its kind and its plain reading, copying them from a
 * recent entry if the same bits were written before. Read_Signed works from that text, so its
 * results last only until the next Write_Value.
 */
#include "expressionvalue.h"

#include "expressiontokens.h"
#include "fixednumber.h"

#include <QStringBuilder>
#include <QStringRef>

namespace Expression_Internal
{

namespace
{

bool Only_Number_Chars(const QString& text, int begin, int end)
{
    for (int i = begin; i < end; ++i)
    {
        if (!Is_Number_Char(text.at(i).unicode()))
            return false;
    }
    return true;
}

} // namespace

void Write_Value(TWrittenValue* written, double value)
{
    const std::uint64_t bits = Value_Bits(value);
    if (const TRecentValues::TValues* recent_values = written->recent.Values())
    {
        for (const TRecentValue& recent : *recent_values)
        {
            if (recent.used && recent.bits == bits)
            {
                written->fresh = true;
                written->kind = recent.kind;
                written->plain_ok = recent.plain_ok;
                written->plain = recent.plain;
                written->text = recent.text;
                // Recent entries hold no signed readings, so plus and minus may still belong to
                // another value.
                written->signed_fresh = false;
                return;
            }
        }
    }

    // what "%1" with 'f' and 16 decimals writes, without its cost for every
    // change of a local variable
    const QString number = Fixed_Number(value, 16);
    // The parentheses keep the minus apart from an operator before it, as in 3-(-2). -0.0 is not
    // below 0.0 and gets none.
    written->text = value < 0.0 ? QString(QLatin1Char('(') % number % QLatin1Char(')')) : number;
    written->fresh = true;
    const QString& text = written->text;
    const int size = text.size();
    if (size > 0 && Only_Number_Chars(text, 0, size))
    {
        written->kind = TValueKind::NUMBER;
        written->plain = text.toDouble(&written->plain_ok);
        written->signed_fresh = false;
    }
    else if (size >= 3 && text.startsWith(QLatin1String("(-")) && text.endsWith(QLatin1Char(')')) &&
             Only_Number_Chars(text, 2, size - 1))
    {
        // inside the group the leading '-' is the sign of the number text
        written->kind = TValueKind::GROUP;
        written->plain = text.midRef(1, size - 2).toDouble(&written->plain_ok);
    }
    else
    {
        // plain and plain_ok are left as they were, so they mean something only for the other two
        // kinds.
        written->kind = TValueKind::OTHER;
    }
    written->signed_fresh = false;

    // Reached only when no entry has these bits, so entries stay distinct; a seventeenth value
    // overwrites the oldest.
    TRecentValue& recent = written->recent.Next();
    recent.bits = bits;
    recent.used = true;
    recent.kind = written->kind;
    recent.plain_ok = written->plain_ok;
    recent.plain = written->plain;
    recent.text = written->text;
}

void Read_Signed(TWrittenValue* written)
{
    // A text of 2.5 gives 2.5 and -2.5; a group fails both, since -(-2) is not number text.
    written->plus = QString(QLatin1Char('+') % written->text).toDouble(&written->plus_ok);
    written->minus = QString(QLatin1Char('-') % written->text).toDouble(&written->minus_ok);
    written->signed_fresh = true;
}

} // namespace Expression_Internal
