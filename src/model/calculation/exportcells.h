#ifndef STROVEL_EXPORTCELLS_H
#define STROVEL_EXPORTCELLS_H

#include "fixednumber.h"

#include <QLatin1String>
#include <QString>
#include <QStringBuilder>

#include <cstring>
#include <string>
#include <vector>

// The cells of one data line in both precisions, built as Latin-1 text (they
// hold only numbers and commas) and joined to the line's head at the end. A
// large export writes over a million of these numbers; a value that repeats
// the one before (a constant item, a local variable between its steps) copies
// that cell, and the display text is mostly rounded from the full one instead
// of being written from the value again.
class TValueCells
{
public:
    // Without `with_display` only the full precision is written, as the CSV
    // needs.
    TValueCells(int decimals, int (*display_decimals_of)(double), bool with_display = true)
        : full_decimals(decimals), display_decimals(display_decimals_of), displayed(with_display)
    {
    }
    // the cells point into themselves
    TValueCells(const TValueCells&) = delete;
    TValueCells& operator=(const TValueCells&) = delete;

    void Clear(std::size_t cells)
    {
        full.Clear(cells * 16);
        if (displayed)
            display.Clear(cells * 10);
        has_previous = false;
    }

    void Append(double value)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        if (!has_previous || bits != previous_bits)
            Write(value, bits);
        full.Append_Cell(full_cell);
        if (displayed)
            display.Append_Cell(display_cell);
    }

    QString Full_Line(const QString& head) const { return head % full.Text(); }
    QString Display_Line(const QString& head) const { return head % display.Text(); }
    // the cells in full precision, plain ASCII
    QLatin1String Full_Cells() const { return full.Text(); }

private:
    // A cell's text: in place, or beside for Qt's long texts of huge values.
    // Cells are read 32 characters at a time when shorter, so one in place
    // always has room for that.
    struct TCell
    {
        char text[Fixed_Number_Latin1_Size];
        std::string long_text;
        const char* data = text;
        int length = 0;

        // Qt's text is plain ASCII: digits, '-', '.', nan, inf
        void Set_Qt_Text(const QString& qt_text)
        {
            long_text = qt_text.toStdString();
            length = static_cast<int>(long_text.size());
            if (long_text.size() <= sizeof text)
            {
                std::memcpy(text, long_text.data(), long_text.size());
                data = text;
            }
            else
            {
                data = long_text.data();
            }
        }
        void Set_Short(int text_length)
        {
            data = text;
            length = text_length;
        }
    };

    // The cells of a line one after another, each after a comma.
    class TBuffer
    {
    public:
        void Clear(std::size_t expected)
        {
            size = 0;
            if (bytes.size() < expected + slack)
                bytes.resize(expected + slack);
        }
        void Append_Cell(const TCell& cell)
        {
            const auto length = static_cast<std::size_t>(cell.length);
            if (size + 1 + length + slack > bytes.size())
                bytes.resize(2 * (size + 1 + length + slack));
            char* out = bytes.data() + size;
            *out++ = ',';
            // a fixed-size copy is a couple of moves; the slack takes its excess
            if (length <= short_cell)
                std::memcpy(out, cell.data, short_cell);
            else
                std::memcpy(out, cell.data, length);
            size += 1 + length;
        }
        QLatin1String Text() const { return QLatin1String(bytes.data(), static_cast<int>(size)); }

    private:
        static constexpr std::size_t short_cell = 32;
        static constexpr std::size_t slack = 64;
        static_assert(Fixed_Number_Latin1_Size >= short_cell, "a cell in place holds a short copy");
        std::vector<char> bytes;
        std::size_t size = 0;
    };

    void Write(double value, quint64 bits);

    const int full_decimals;
    int (*const display_decimals)(double);
    const bool displayed;
    TBuffer full;
    TBuffer display;
    bool has_previous = false;
    quint64 previous_bits = 0;
    TCell full_cell;
    TCell display_cell;
};

#endif
