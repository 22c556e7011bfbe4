#include "logline.h"

namespace
{
const int column_width = 20;

int Overflow(const QString& piece)
{
    return piece.length() > column_width ? piece.length() - column_width : 0;
}
} // namespace

QString Format_Log_Line(const QStringList& columns)
{
    // The first column is always written, so that even an empty line keeps the grid.
    QString line = (columns.isEmpty() ? QString() : columns.first()).leftJustified(column_width);
    int overflow = Overflow(line);

    for (int column = 1; column < columns.size(); ++column)
    {
        const QString& text = columns.at(column);
        if (text.isEmpty())
            continue;
        // A text that ran over its column takes that room from the next one; after a
        // very long text the next one is right-aligned so it still ends on the grid.
        const int width = column_width - overflow;
        QString piece;
        if (width > 0)
            piece = text.leftJustified(width);
        else if (width < 0)
            piece = text.rightJustified(-width);
        else
            piece = text;
        line += piece;
        overflow = Overflow(piece);
    }
    return line;
}
