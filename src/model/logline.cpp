#include "logline.h"

#include <algorithm>

namespace
{
const int column_width = 20;

void Append_Blanks(QString* line, int count)
{
    if (count <= 0)
        return;
    const int start = line->size();
    line->resize(start + count);
    std::fill(line->begin() + start, line->end(), QLatin1Char(' '));
}
} // namespace

// Built in one string: a report or an export writes a line per item and
// length, and padded copies of every column were a good part of their cost.
QString Format_Log_Line(const QStringList& columns)
{
    // Room for the usual line: its texts and a column of padding each. Large
    // exports keep hundreds of thousands of these, so no more is taken.
    int expected = 0;
    for (const QString& text : columns)
        expected += text.length() + column_width;
    QString line;
    line.reserve(qMax(expected, column_width));

    // The first column is always written, so that even an empty line keeps the grid.
    if (!columns.isEmpty())
        line.append(columns.first());
    Append_Blanks(&line, column_width - line.length());
    int overflow = line.length() - column_width;

    for (int column = 1; column < columns.size(); ++column)
    {
        const QString& text = columns.at(column);
        if (text.isEmpty())
            continue;
        // A text that ran over its column takes that room from the next one; after a
        // very long text the next one is right-aligned so it still ends on the grid.
        const int width = column_width - overflow;
        int piece_length = text.length();
        if (width > 0)
        {
            line.append(text);
            Append_Blanks(&line, width - piece_length);
            piece_length = qMax(piece_length, width);
        }
        else if (width < 0)
        {
            Append_Blanks(&line, -width - piece_length);
            line.append(text);
            piece_length = qMax(piece_length, -width);
        }
        else
        {
            line.append(text);
        }
        overflow = qMax(0, piece_length - column_width);
    }
    return line;
}
