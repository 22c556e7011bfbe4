#include "logline.h"

#include <algorithm>
#include <cstring>

namespace
{
const int column_width = 20;

// The column rule, in one place for measuring a line and for writing it: the
// first column is always written (so that even an empty line keeps the grid),
// padded to its column; a later text that ran over its column takes that room
// from the next one, and after a very long text the next one is right-aligned
// so it still ends on the grid. Empty later columns are skipped. `piece` is
// told each text with the blanks before and after it.
template <typename TPiece> void Lay_Out(const QStringList& columns, TPiece piece)
{
    const int first = columns.isEmpty() ? 0 : columns.first().length();
    piece(0, 0, std::max(0, column_width - first));
    int overflow = std::max(0, first - column_width);

    for (int column = 1; column < columns.size(); ++column)
    {
        const int length = columns.at(column).length();
        if (length == 0)
            continue;
        const int width = column_width - overflow;
        int piece_length = length;
        if (width > 0)
        {
            piece(column, 0, std::max(0, width - length));
            piece_length = std::max(length, width);
        }
        else if (width < 0)
        {
            piece(column, std::max(0, -width - length), 0);
            piece_length = std::max(length, -width);
        }
        else
        {
            piece(column, 0, 0);
        }
        overflow = std::max(0, piece_length - column_width);
    }
}
} // namespace

// Measured first and written in place: a report or an export writes a line per
// item and length, and growing each line piece by piece was a good part of
// their cost.
QString Format_Log_Line(const QStringList& columns)
{
    int size = 0;
    Lay_Out(columns, [&](int column, int before, int after)
            { size += before + (columns.isEmpty() ? 0 : columns.at(column).length()) + after; });

    // blanks are copied from here, a column's worth or more at a time
    static const QString blanks(4 * column_width, QLatin1Char(' '));
    QString line(size, Qt::Uninitialized);
    QChar* out = line.data();
    const auto put = [&out](const QChar* text, int length)
    {
        std::memcpy(static_cast<void*>(out), text,
                    sizeof(QChar) * static_cast<std::size_t>(length));
        out += length;
    };
    const auto pad = [&](int count)
    {
        for (; count > 0; count -= blanks.size())
            put(blanks.constData(), std::min(count, blanks.size()));
    };
    Lay_Out(columns,
            [&](int column, int before, int after)
            {
                pad(before);
                if (!columns.isEmpty())
                    put(columns.at(column).constData(), columns.at(column).length());
                pad(after);
            });
    return line;
}
