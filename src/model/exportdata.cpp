/*
 * Gathers a group's values length by length into one series per component item and one entry per
 * variable, then turns them into the lines of a CSV export. Calculate_Export_Uc reduces the series
 * to one combined uncertainty per length, and the text builders read those points, so it has to
 * run before Build_Export_Text. The data and fit lines exist twice, in full precision and as the
 * display shows them. Writing only joins the full lines already built and encodes them as Latin-1.
 * Clear_Export starts the next export.
 */
#include "exportdata.h"

#include "fixednumber.h"
#include "interpolation.h"
#include "precondition.h"
#include "safefile.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

QString Fixed(double value, int decimals)
{
    return Fixed_Number(value, decimals);
}

// Variables span many magnitudes; the display keeps about six significant
// digits so that the columns of the PDF stay narrow.
int Variable_Display_Decimals(double value)
{
    // The limits are tested before rounding, with the sign left out: 12.5 and -12.5 both get 4
    // decimals, while 9.999999 still counts as below 10 and gets 5. A NaN fails each comparison
    // and ends at 2.
    const double magnitude = std::fabs(value);
    if (magnitude < 10.0)
        return 5;
    if (magnitude < 100.0)
        return 4;
    if (magnitude < 1000.0)
        return 3;
    return 2;
}

// Room for a line's cells up front: a large export writes hundreds of
// thousands of them, and growing every line cell by cell was a good part of
// building its text.
void Reserve_Cells(QString* full, QString* display, std::size_t cells)
{
    // The count is capped before it becomes an int, which keeps count * 14 at 1.4 million
    // characters at most. Only the reservation is limited: a longer line still grows as its cells
    // are appended.
    const int count = static_cast<int>(std::min<std::size_t>(cells, 100000));
    full->reserve(full->size() + count * 14);
    display->reserve(display->size() + count * 10);
}

// Takes a value it does not use so that it has the signature Append_Value_Lines expects,
// interchangeable with Variable_Display_Decimals.
int Value_Display_Decimals(double)
{
    return 5;
}

// One data line in both precisions: the head cells, then every value with 9
// decimals in the full line and as the display shows it in the other.
void Append_Value_Lines(QStringList* full_lines, QStringList* display_lines, const QString& head,
                        const std::vector<double>& values, int (*display_decimals)(double))
{
    // The head goes in as it stands, so a name in it must already have passed through Csv_Cell.
    // Each value brings its own comma in front; without values both lines are just the head.
    QString full = head;
    QString display = head;
    Reserve_Cells(&full, &display, values.size());
    for (const double value : values)
    {
        full += QLatin1Char(',');
        Append_Fixed_Number(&full, value, 9);
        display += QLatin1Char(',');
        Append_Fixed_Number(&display, value, display_decimals(value));
    }
    full_lines->append(full);
    display_lines->append(display);
}

// Exact equality; the texts of one component are mostly shared copies, which
// the data pointer tells at once.
bool Same_Text(const QString& a, const QString& b)
{
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

// A cell quoted as RFC 4180 does, its double quotes doubled.
QString Csv_Quoted(const QString& text)
{
    // Works on a copy, as replace changes the string in place. The inner quotes are doubled before
    // the outer ones are added, otherwise those would be doubled too: a"b becomes "a""b".
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A cell that holds a comma, a double quote or a line break is quoted, so
// that it stays one cell for a spreadsheet and for the PDF writer; every
// other cell stands as it is.
QString Csv_Cell(const QString& text)
{
    for (const QChar c : text)
    {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            return Csv_Quoted(text);
    }
    return text;
}

QString Section_Title(const TExportSeries& series)
{
    // Both texts go into one arg call, which fills the places in a single pass; with chained calls
    // a component name holding "%2" would be filled in itself. The finished title is quoted as a
    // whole, so a comma in the name does not split it.
    if (series.is_variable)
        return Csv_Cell(QStringLiteral("%1 Component %2 Variable")
                            .arg(series.component_name, series.identifier));
    return Csv_Cell(
        QStringLiteral("%1 Component %2").arg(series.component_name, series.identifier));
}

// The polynomial in L (metres): the terms follow the constant with a plus sign,
// or with their own minus sign when negative.
QString Fit_Line(const QString& label, double c, double b, double a, int decimals)
{
    // The constant and both terms share one cell, as nothing between them is a comma. With c =
    // 0.5, b = -0.25 and a = 0.125 the cell reads 0.5, then -0.25L without an added sign, then
    // +0.125L^2, each with the decimals asked for.
    const QString linear = Fixed(b, decimals);
    const QString quadratic = Fixed(a, decimals);
    QString line = QStringLiteral(",,%1,%2").arg(label, Fixed(c, decimals));
    line += (b < 0.0 ? QString() : QStringLiteral("+")) + linear + QStringLiteral("L");
    line += (a < 0.0 ? QString() : QStringLiteral("+")) + quadratic +
            QStringLiteral("L^2 mm  (L is length in meters)");
    return line;
}

} // namespace

QByteArray To_Latin1_Replacing(const QString& text)
{
    // Code units up to 0xFF are the Latin-1 bytes of the same value. Each unit gives at most one
    // byte, so the reserved size is enough.
    QByteArray bytes;
    bytes.reserve(text.size());
    for (int i = 0; i < text.size(); ++i)
    {
        const QChar character = text.at(i);
        if (character.unicode() <= 0xFF)
        {
            bytes.append(static_cast<char>(character.unicode()));
            continue;
        }
        // A surrogate pair is one character in two code units; skipping the second half gives it
        // one question mark instead of two. A surrogate without its partner also becomes one.
        if (character.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        bytes.append('?');
    }
    return bytes;
}

void TExportData::Clear_Export()
{
    // The indexes hold positions in d_series and d_variables, and next_series and next_variable
    // point into them too, so all of these have to be reset together.
    d_series.clear();
    d_variables.clear();
    series_index[0].clear();
    series_index[1].clear();
    variable_index.clear();
    next_series = 0;
    next_variable = 0;
    // A cleared export must not be written with the text of the previous one.
    d_points.clear();
    definition_lines.clear();
    variable_lines.clear();
    data_lines.clear();
    data_display_lines.clear();
    fit_lines.clear();
    fit_display_lines.clear();
}

void TExportData::Add_Export_Section(const TReportSection& section, double length)
{
    // Variable sections have an index of their own, so a variable section and a component section
    // with the same component and item names stay separate series.
    QHash<TExportKey, std::size_t>& index = series_index[section.is_variable ? 1 : 0];
    for (const TReportRow& row : section.rows)
    {
        // A position equal to the size means "not found yet". The series after the last one used
        // is tried first, and the hash is asked only when that guess fails. With three series
        // after the first length, next_series is 3, so the second length's first row is looked up
        // and found at 0; the next two rows then match at 1 and 2 without a lookup.
        std::size_t position = d_series.size();
        if (next_series < d_series.size())
        {
            const TExportSeries& expected = d_series[next_series];
            if (expected.is_variable == section.is_variable &&
                Same_Text(expected.component_name, section.component_name) &&
                Same_Text(expected.name, row.name))
                position = next_series;
        }
        if (position == d_series.size())
        {
            const auto existing = index.constFind(TExportKey(section.component_name, row.name));
            if (existing != index.constEnd())
                position = *existing;
        }
        if (position < d_series.size())
        {
            TExportSeries& series = d_series[position];
            series.values.push_back(row.value);
            series.lengths.push_back(length);
            next_series = position + 1;
            continue;
        }

        // The row that creates a series also supplies its descriptive texts, divisor and degrees
        // of freedom. Later rows add only a value and a length.
        TExportSeries series;
        series.component_name = section.component_name;
        series.name = row.name;
        series.expression_type_text = row.expression_type_text;
        series.expression = row.expression;
        series.sensitivity_text = row.sensitivity_text;
        series.distribution_text = row.distribution_text;
        series.uncertainty_type_text = row.uncertainty_type_text;
        series.divisor = row.divisor;
        series.degrees_of_freedom = row.degrees_of_freedom;
        series.identifier = section.identifier;
        series.is_variable = section.is_variable;
        series.values.push_back(row.value);
        series.lengths.push_back(length);
        // Inserted before the push_back, while the size is still the position the new series will
        // take.
        index.insert(TExportKey(section.component_name, row.name), d_series.size());
        d_series.push_back(std::move(series));
        next_series = d_series.size();
    }
}

void TExportData::Add_Export_Variable(const TExportVariable& variable)
{
    // The same search as for the series: the expected position first, then the index. A known
    // variable has all the values handed over appended to its own, while a new one is stored
    // whole, values included.
    std::size_t position = d_variables.size();
    if (next_variable < d_variables.size())
    {
        const TExportVariable& expected = d_variables[next_variable];
        if (Same_Text(expected.name, variable.name) &&
            Same_Text(expected.component_name, variable.component_name))
            position = next_variable;
    }
    if (position == d_variables.size())
    {
        const auto existing =
            variable_index.constFind(TExportKey(variable.component_name, variable.name));
        if (existing != variable_index.constEnd())
            position = *existing;
    }
    if (position < d_variables.size())
    {
        std::vector<double>& values = d_variables[position].values;
        values.insert(values.end(), variable.values.begin(), variable.values.end());
        next_variable = position + 1;
        return;
    }
    variable_index.insert(TExportKey(variable.component_name, variable.name), d_variables.size());
    d_variables.push_back(variable);
    next_variable = d_variables.size();
}

void TExportData::Calculate_Export_Uc()
{
    d_points.clear();
    // Without this return the loop below would have no series to end it, and front() would be
    // called on an empty vector.
    if (d_series.empty())
        return;

    // The loop ends at the first index that some series lacks, so there are as many points as the
    // shortest series has values. Variable series take part in that test but not in the sum.
    for (std::size_t i = 0;; ++i)
    {
        double sum = 0.0;
        for (const TExportSeries& series : d_series)
        {
            if (series.lengths.size() < i + 1 || series.values.size() < i + 1)
                return;
            if (!series.is_variable)
                sum += series.values[i] * series.values[i];
        }
        // The root of the sum of squares: items of 3 and 4 at one length combine to 5. The lengths
        // are read from the first series, which relies on all series having met the lengths in the
        // same order.
        d_points.emplace_back(d_series.front().lengths[i], std::sqrt(sum));
    }
}

void TExportData::Build_Export_Text()
{
    // The builders append to these lists, so a second call without clearing would write the
    // export's lines twice.
    definition_lines.clear();
    variable_lines.clear();
    data_lines.clear();
    data_display_lines.clear();
    fit_lines.clear();
    fit_display_lines.clear();

    Build_Definition_Lines();
    Build_Variable_Lines();
    Build_Data_Lines();
    Build_Fit_Lines();
}

void TExportData::Build_Definition_Lines()
{
    for (std::size_t i = 0; i < d_series.size(); ++i)
    {
        const TExportSeries& series = d_series[i];
        // A heading is written whenever the component name differs from the previous series', so
        // the series of a component need to be adjacent to share one.
        if (i == 0 || series.component_name != d_series[i - 1].component_name)
        {
            definition_lines.append(QString());
            definition_lines.append(Section_Title(series));
            // The cells of the rows below follow this order: "Value" holds the expression type
            // text and "Type" the uncertainty type text. A change to the columns has to be made in
            // both places.
            definition_lines.append(
                QStringLiteral(",Source,Value,Expression,Type,Sensitivity,Distribution,Divisor"));
        }
        // The expression is always quoted: it is the cell that usually holds commas.
        definition_lines.append(QLatin1Char(',') + Csv_Cell(series.name) + QLatin1Char(',') +
                                Csv_Cell(series.expression_type_text) + QLatin1Char(',') +
                                Csv_Quoted(series.expression) + QLatin1Char(',') +
                                Csv_Cell(series.uncertainty_type_text) + QLatin1Char(',') +
                                Csv_Cell(series.sensitivity_text) + QLatin1Char(',') +
                                Csv_Cell(series.distribution_text) + QLatin1Char(',') +
                                Fixed(series.divisor, 6));
    }
}

void TExportData::Build_Variable_Lines()
{
    // The local variables of a component change with the length and are shown
    // in the data part instead.
    static const QStringList local_names = {QStringLiteral("CTEc"), QStringLiteral("CTEd"),
                                            QStringLiteral("Lc"), QStringLiteral("L")};
    for (const TExportVariable& variable : d_variables)
    {
        // Only variables without a component name pass. The test for empty values also guards the
        // front() below, which takes the value at the first length for the whole export.
        if (!variable.component_name.isEmpty() || variable.values.empty() ||
            local_names.contains(variable.name))
            continue;
        variable_lines.append(QStringLiteral(",%1,%2").arg(Csv_Cell(variable.name),
                                                           Fixed(variable.values.front(), 6)));
    }
}

void TExportData::Build_Data_Lines()
{
    if (!d_series.empty())
    {
        // Three cells come before the first number here and in the value rows below, so that each
        // value stands under its length.
        QString full = QStringLiteral(",,Position (mm)");
        QString display = full;
        for (double length : d_series.front().lengths)
        {
            full += QLatin1Char(',');
            Append_Fixed_Number(&full, length, 3);
            display += QLatin1Char(',');
            Append_Fixed_Number(&display, length, 1);
        }
        data_lines.append(full);
        data_display_lines.append(display);
    }

    // Holds the second cell of the next line and lives across the loop, since only the first line
    // of a block names it: items x and y of one component start as ",Source,x" and ",,y".
    QString label;
    for (std::size_t i = 0; i < d_series.size(); ++i)
    {
        const TExportSeries& series = d_series[i];
        if (i == 0 || series.component_name != d_series[i - 1].component_name)
        {
            const QString title = Section_Title(series);
            // Every line added to data_lines has its counterpart in data_display_lines, blank
            // lines and titles included, so one index means the same line in both.
            data_lines.append(QString());
            data_display_lines.append(QString());
            data_lines.append(title);
            data_display_lines.append(title);

            label = series.is_variable ? QStringLiteral(",Export Variables")
                                       : QStringLiteral(",Local Variables");
            for (const TExportVariable& variable : d_variables)
            {
                if (variable.component_name != series.component_name)
                    continue;
                Append_Value_Lines(&data_lines, &data_display_lines,
                                   label + QLatin1Char(',') + Csv_Cell(variable.name),
                                   variable.values, Variable_Display_Decimals);
                label = QStringLiteral(",");
            }
            // Set whether or not the component had variables; without any, the variables label is
            // dropped unused.
            label = QStringLiteral(",Source");
        }

        Append_Value_Lines(&data_lines, &data_display_lines,
                           label + QLatin1Char(',') + Csv_Cell(series.name), series.values,
                           Value_Display_Decimals);
        label = QStringLiteral(",");
    }

    data_lines.append(QString());
    data_display_lines.append(QString());
    data_lines.append(QStringLiteral("Uncertainty"));
    data_display_lines.append(QStringLiteral("Uncertainty"));
    std::vector<double> combined;
    combined.reserve(d_points.size());
    for (const TVector2& point : d_points)
        combined.push_back(point.y);
    Append_Value_Lines(&data_lines, &data_display_lines, QStringLiteral(",,Combined"), combined,
                       Value_Display_Decimals);
}

void TExportData::Build_Fit_Lines()
{
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    if (!Quadratic_Fit(d_points, &a, &b, &c))
    {
        // A failed fit is reported only in the text: both lists get the error lines, and the rest
        // of the export stays as built.
        const QStringList error_lines = {QStringLiteral(",,,Uc(K=1):, ERR"),
                                         QStringLiteral(",,,Uc(K=2):, ERR")};
        fit_lines = error_lines;
        fit_display_lines = error_lines;
        return;
    }

    // The fit is made in millimetres; the polynomial is written for L in metres.
    const QString k1 = QStringLiteral("Uc(K=1):");
    const QString k2 = QStringLiteral("Uc(K=2):");
    // With x in millimetres and L = x / 1000, b * x is b * 1000 * L and a * x^2 is a * 1000000 *
    // L^2. For b = 0.002 at 500 mm both forms give 1: 0.002 * 500 and 2 * 0.5. The K=2 line
    // doubles all three coefficients.
    fit_lines.append(Fit_Line(k1, c, b * 1000.0, a * 1000000.0, 6));
    fit_lines.append(Fit_Line(k2, 2.0 * c, b * 2000.0, a * 2000000.0, 6));
    fit_display_lines.append(Fit_Line(k1, c, b * 1000.0, a * 1000000.0, 5));
    fit_display_lines.append(Fit_Line(k2, 2.0 * c, b * 2000.0, a * 2000000.0, 5));
}

QByteArray TExportData::CSV_Bytes(const QString& group_name) const
{
    // The group name is quoted together with the words before it, so a comma in it leaves the
    // title a single cell. The display lists are not used here.
    QString text =
        Csv_Cell(QStringLiteral("Budget Definition - %1").arg(group_name)) + QStringLiteral("\n\n");
    for (const QString& line : definition_lines)
        text += line + QLatin1Char('\n');
    text += QStringLiteral("Global Variables\n\n");
    for (const QString& line : variable_lines)
        text += line + QLatin1Char('\n');
    text += QStringLiteral("Budget Data\n\n");
    for (const QString& line : data_lines)
        text += line + QLatin1Char('\n');
    text += QLatin1Char('\n');
    for (const QString& line : fit_lines)
        text += line + QLatin1Char('\n');
    return To_Latin1_Replacing(text);
}

bool TExportData::Write_CSV(QIODevice* device, const QString& group_name)
{
    STROVEL_REQUIRE(device != nullptr);

    QString reason;
    if (!TSafeFile::Write_All(device, CSV_Bytes(group_name), &reason))
    {
        // Set on failure only and not cleared by a later success, so the return value decides
        // whether the text applies.
        export_error = QStringLiteral("ERR:  %1").arg(reason);
        return false;
    }
    return true;
}

bool TExportData::Write_CSV(const QString& file_name, const QString& group_name)
{
    // Cleared before writing, so that after a failure no note of an earlier file remains; the new
    // note is taken only once the write has succeeded.
    export_note.clear();
    TSafeFile file(file_name);
    if (!file.Write(CSV_Bytes(group_name)))
    {
        export_error = QStringLiteral("ERR:  %1").arg(file.Error());
        return false;
    }
    export_note = file.Note();
    return true;
}
