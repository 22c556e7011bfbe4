#include "exporttext.h"

#include "chunkwriter.h"
#include "correlations.h"
#include "exportcells.h"
#include "fixednumber.h"
#include "interpolation.h"
#include "threadcount.h"

#include <QBuffer>
#include <QHash>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <thread>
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
    const double magnitude = std::fabs(value);
    if (magnitude < 10.0)
        return 5;
    if (magnitude < 100.0)
        return 4;
    if (magnitude < 1000.0)
        return 3;
    return 2;
}

int Value_Display_Decimals(double)
{
    return 5;
}

// A cell quoted as RFC 4180 does, its double quotes doubled.
QString Csv_Quoted(const QString& text)
{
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
    // Without surrogates Qt's own conversion (one '?' per character outside
    // Latin-1) is the same, and many times faster on the megabytes of a large
    // export; a surrogate pair is one character and one '?'.
    const ushort* units = text.utf16();
    const int size = text.size();
    // four characters at a time: a surrogate is 0xD800 to 0xDFFF, and a
    // lane of (unit & 0xF800) ^ 0xD800 is zero just for those
    constexpr quint64 ones = 0x0001000100010001ull;
    constexpr quint64 highs = 0x8000800080008000ull;
    quint64 found = 0;
    int i = 0;
    for (; i + 4 <= size; i += 4)
    {
        quint64 word = 0;
        std::memcpy(&word, units + i, sizeof word);
        const quint64 lanes = (word & (0xF800 * ones)) ^ (0xD800 * ones);
        found |= (lanes - ones) & ~lanes & highs;
    }
    for (; i < size; ++i)
        found |= (units[i] & 0xF800) == 0xD800 ? 1 : 0;
    if (found == 0)
        return text.toLatin1();

    QByteArray bytes(size, Qt::Uninitialized);
    char* out = bytes.data();
    for (int at = 0; at < size; ++at)
    {
        const QChar character = text.at(at);
        if (character.unicode() <= 0xFF)
        {
            *out++ = static_cast<char>(character.unicode());
            continue;
        }
        if (character.isHighSurrogate() && at + 1 < size && text.at(at + 1).isLowSurrogate())
            ++at;
        *out++ = '?';
    }
    bytes.resize(static_cast<int>(out - bytes.constData()));
    return bytes;
}

void TExportText::Clear()
{
    definition_lines.clear();
    correlation_lines.clear();
    variable_lines.clear();
    data_plan.clear();
    combined.clear();
    data_lines.clear();
    data_display_lines.clear();
    data_lines_built = false;
    fit_lines.clear();
    fit_display_lines.clear();
}

void TExportText::Build(const std::vector<TExportSeries>& export_series,
                        const std::vector<TExportVariable>& export_variables,
                        const std::vector<TVector2>& points)
{
    Clear();
    Build_Definition_Lines(export_series);
    Build_Variable_Lines(export_variables);
    Plan_Data_Lines(export_series, export_variables, points);
    Build_Fit_Lines(points);
}

void TExportText::Build(const std::vector<TExportSeries>& export_series,
                        const std::vector<TExportVariable>& export_variables,
                        const std::vector<TVector2>& points, const QStringList& group_series_names,
                        const std::vector<TRowCorrelation>& pairs)
{
    Build(export_series, export_variables, points);
    if (pairs.empty())
        return;
    QString line = QStringLiteral(",,Correlations:");
    for (const TRowCorrelation& pair : pairs)
        line +=
            QLatin1Char(',') + Csv_Cell(QStringLiteral("%1, %2: r = %3")
                                            .arg(group_series_names.value(pair.first),
                                                 group_series_names.value(pair.second),
                                                 Correlation_Coefficient_Text(pair.coefficient)));
    correlation_lines = QStringList{QString(), line};
}

void TExportText::Build_Definition_Lines(const std::vector<TExportSeries>& export_series)
{
    for (std::size_t i = 0; i < export_series.size(); ++i)
    {
        const TExportSeries& series = export_series[i];
        if (i == 0 || series.component_name != export_series[i - 1].component_name)
        {
            definition_lines.append(QString());
            definition_lines.append(Section_Title(series));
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

void TExportText::Build_Variable_Lines(const std::vector<TExportVariable>& export_variables)
{
    // The local variables of a component change with the length and are shown
    // in the data part instead.
    static const QStringList local_names = {QStringLiteral("CTEc"), QStringLiteral("CTEd"),
                                            QStringLiteral("Lc"), QStringLiteral("L")};
    for (const TExportVariable& variable : export_variables)
    {
        if (!variable.component_name.isEmpty() || variable.values.empty() ||
            local_names.contains(variable.name))
            continue;
        variable_lines.append(QStringLiteral(",%1,%2").arg(Csv_Cell(variable.name),
                                                           Fixed(variable.values.front(), 6)));
    }
}

namespace
{

// Below this many cells for each, more threads would cost more than they save.
constexpr std::size_t cells_per_thread = 16384;
// The CSV writers make the data part a block of about this many cells at a
// time (some megabytes of text), each block on several threads.
constexpr std::size_t cells_per_block = std::size_t(1) << 19;

// Runs work(0), ..., work(count - 1), each on a thread of its own but the
// last, which runs here. A part whose thread cannot be started runs here too;
// an exception of any part (memory running out) comes out here once every
// part has ended.
void Run_Parts(std::size_t count, const std::function<void(std::size_t)>& work)
{
    if (count == 0)
        return;
    std::vector<std::exception_ptr> failures(count);
    std::vector<std::size_t> here;
    here.reserve(count);
    std::vector<std::thread> threads;
    threads.reserve(count);
    const auto run = [&work, &failures](std::size_t part)
    {
        try
        {
            work(part);
        }
        catch (...)
        {
            failures[part] = std::current_exception();
        }
    };
    for (std::size_t part = 0; part + 1 < count; ++part)
    {
        try
        {
            threads.emplace_back(run, part);
        }
        catch (const std::exception&)
        {
            here.push_back(part);
        }
    }
    here.push_back(count - 1);
    for (const std::size_t part : here)
        run(part);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& failure : failures)
    {
        if (failure)
            std::rethrow_exception(failure);
    }
}

// The first line of each of `parts` stretches of [begin, end) that hold about
// the same number of cells, and `end` last.
template <typename TCellCount>
std::vector<std::size_t> Stretch_Starts(std::size_t begin, std::size_t end, std::size_t parts,
                                        TCellCount cells_of)
{
    std::size_t cell_count = 0;
    for (std::size_t i = begin; i < end; ++i)
        cell_count += cells_of(i);
    std::vector<std::size_t> starts{begin};
    std::size_t cells_so_far = 0;
    for (std::size_t i = begin; i < end && starts.size() < parts; ++i)
    {
        cells_so_far += cells_of(i);
        if (cells_so_far * parts >= cell_count * starts.size())
            starts.push_back(i + 1);
    }
    if (starts.back() != end)
        starts.push_back(end);
    return starts;
}

} // namespace

const std::vector<double>*
TExportText::Line_Values(const TDataLine& line, const std::vector<TExportSeries>& export_series,
                         const std::vector<TExportVariable>& export_variables) const
{
    switch (line.cells)
    {
    case TDataLine::CELLS_NONE:
        return nullptr;
    case TDataLine::CELLS_POSITION:
        return &export_series.front().lengths;
    case TDataLine::CELLS_SERIES:
        return &export_series[line.index].values;
    case TDataLine::CELLS_VARIABLE:
        return &export_variables[line.index].values;
    case TDataLine::CELLS_COMBINED:
        return &combined;
    }
    return nullptr;
}

void TExportText::Plan_Data_Lines(const std::vector<TExportSeries>& export_series,
                                  const std::vector<TExportVariable>& export_variables,
                                  const std::vector<TVector2>& points)
{
    // The variables of each component in their order, found once: a scan of
    // all of them for every component made large exports quadratic.
    QHash<QString, std::vector<std::size_t>> component_variables;
    for (std::size_t v = 0; v < export_variables.size(); ++v)
        component_variables[export_variables[v].component_name].push_back(v);

    data_plan.reserve(4 + 3 * export_series.size() + export_variables.size());
    const auto add = [this](QString head, TDataLine::TCells cells, std::size_t index) {
        data_plan.push_back(TDataLine{std::move(head), cells, index});
    };

    if (!export_series.empty())
        add(QStringLiteral(",,Position (mm)"), TDataLine::CELLS_POSITION, 0);

    const QString source_label = QStringLiteral(",Source");
    const QString next_label = QStringLiteral(",");
    QString label;
    for (std::size_t i = 0; i < export_series.size(); ++i)
    {
        const TExportSeries& series = export_series[i];
        if (i == 0 || series.component_name != export_series[i - 1].component_name)
        {
            add(QString(), TDataLine::CELLS_NONE, 0);
            add(Section_Title(series), TDataLine::CELLS_NONE, 0);

            label = series.is_variable ? QStringLiteral(",Export Variables")
                                       : QStringLiteral(",Local Variables");
            const auto variables = component_variables.constFind(series.component_name);
            if (variables != component_variables.constEnd())
            {
                for (const std::size_t v : *variables)
                {
                    add(label % QLatin1Char(',') % Csv_Cell(export_variables[v].name),
                        TDataLine::CELLS_VARIABLE, v);
                    label = next_label;
                }
            }
            label = source_label;
        }
        add(label % QLatin1Char(',') % Csv_Cell(series.name), TDataLine::CELLS_SERIES, i);
        label = next_label;
    }

    combined.reserve(points.size());
    for (const TVector2& point : points)
        combined.push_back(point.y);
    add(QString(), TDataLine::CELLS_NONE, 0);
    add(QStringLiteral("Uncertainty"), TDataLine::CELLS_NONE, 0);
    add(QStringLiteral(",,Combined"), TDataLine::CELLS_COMBINED, 0);
}

const QStringList&
TExportText::Data_Lines(const std::vector<TExportSeries>& export_series,
                        const std::vector<TExportVariable>& export_variables) const
{
    if (!data_lines_built)
        Build_Data_Lines(export_series, export_variables);
    return data_lines;
}

const QStringList&
TExportText::Data_Display_Lines(const std::vector<TExportSeries>& export_series,
                                const std::vector<TExportVariable>& export_variables) const
{
    if (!data_lines_built)
        Build_Data_Lines(export_series, export_variables);
    return data_display_lines;
}

void TExportText::Build_Data_Lines(const std::vector<TExportSeries>& export_series,
                                   const std::vector<TExportVariable>& export_variables) const
{
    const auto cells_of = [&](std::size_t i)
    {
        const std::vector<double>* values =
            Line_Values(data_plan[i], export_series, export_variables);
        return values ? values->size() : 0;
    };
    std::size_t cell_count = 0;
    for (std::size_t i = 0; i < data_plan.size(); ++i)
        cell_count += cells_of(i);

    // Each line's text depends on its own values only: a large export writes
    // its lines on several threads, each a stretch of them.
    std::vector<QString> full(data_plan.size());
    std::vector<QString> display(data_plan.size());
    const std::size_t thread_count =
        std::min<std::size_t>({static_cast<std::size_t>(Machine_Threads(4)),
                               std::max<std::size_t>(cell_count / cells_per_thread, 1),
                               std::max<std::size_t>(data_plan.size(), 1)});
    const std::vector<std::size_t> starts =
        Stretch_Starts(0, data_plan.size(), thread_count, cells_of);
    Run_Parts(starts.size() - 1,
              [&](std::size_t part)
              {
                  TValueCells position_cells(3, [](double) { return 1; });
                  TValueCells value_cells(9, Value_Display_Decimals);
                  TValueCells variable_cells(9, Variable_Display_Decimals);
                  for (std::size_t i = starts[part]; i < starts[part + 1]; ++i)
                  {
                      const TDataLine& line = data_plan[i];
                      const std::vector<double>* values =
                          Line_Values(line, export_series, export_variables);
                      if (!values)
                      {
                          full[i] = line.head;
                          display[i] = line.head;
                          continue;
                      }
                      TValueCells& cells = line.cells == TDataLine::CELLS_POSITION ? position_cells
                                           : line.cells == TDataLine::CELLS_VARIABLE
                                               ? variable_cells
                                               : value_cells;
                      cells.Clear(values->size());
                      for (const double value : *values)
                          cells.Append(value);
                      full[i] = cells.Full_Line(line.head);
                      display[i] = cells.Display_Line(line.head);
                  }
              });

    QStringList full_lines;
    QStringList display_lines;
    full_lines.reserve(static_cast<int>(data_plan.size()));
    display_lines.reserve(static_cast<int>(data_plan.size()));
    for (std::size_t i = 0; i < data_plan.size(); ++i)
    {
        // shared, not copied
        full_lines.append(full[i]);
        display_lines.append(display[i]);
    }
    data_lines.swap(full_lines);
    data_display_lines.swap(display_lines);
    data_lines_built = true;
}

void TExportText::Build_Fit_Lines(const std::vector<TVector2>& points)
{
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    if (!Quadratic_Fit(points, &a, &b, &c))
    {
        const QStringList error_lines = {QStringLiteral(",,,Uc(K=1):, ERR"),
                                         QStringLiteral(",,,Uc(K=2):, ERR")};
        fit_lines = error_lines;
        fit_display_lines = error_lines;
        return;
    }

    // The fit is made in millimetres; the polynomial is written for L in metres.
    const QString k1 = QStringLiteral("Uc(K=1):");
    const QString k2 = QStringLiteral("Uc(K=2):");
    fit_lines.append(Fit_Line(k1, c, b * 1000.0, a * 1000000.0, 6));
    fit_lines.append(Fit_Line(k2, 2.0 * c, b * 2000.0, a * 2000000.0, 6));
    fit_display_lines.append(Fit_Line(k1, c, b * 1000.0, a * 1000000.0, 5));
    fit_display_lines.append(Fit_Line(k2, 2.0 * c, b * 2000.0, a * 2000000.0, 5));
}

void TExportText::Write_Data_Lines(TChunkWriter* writer,
                                   const std::vector<TExportSeries>& export_series,
                                   const std::vector<TExportVariable>& export_variables) const
{
    const auto cells_of = [&](std::size_t i)
    {
        const std::vector<double>* values =
            Line_Values(data_plan[i], export_series, export_variables);
        return values ? values->size() : 0;
    };
    const std::size_t threads = static_cast<std::size_t>(Machine_Threads(4));
    // A block of lines at a time, its stretches made on several threads into
    // bytes that are written in their order before the next block is made.
    for (std::size_t begin = 0; begin < data_plan.size() && !writer->Failed();)
    {
        std::size_t end = begin;
        std::size_t block_cells = 0;
        while (end < data_plan.size() && (end == begin || block_cells < cells_per_block))
            block_cells += cells_of(end++);
        const std::size_t thread_count = std::min<std::size_t>(
            {threads, std::max<std::size_t>(block_cells / cells_per_thread, 1), end - begin});
        const std::vector<std::size_t> starts = Stretch_Starts(begin, end, thread_count, cells_of);
        std::vector<QByteArray> parts(starts.size() - 1);
        Run_Parts(parts.size(),
                  [&](std::size_t part)
                  {
                      // the data part in full precision only; the display
                      // precision is the PDF's
                      TValueCells position_cells(
                          3, [](double) { return 1; }, false);
                      TValueCells value_cells(9, Value_Display_Decimals, false);
                      TValueCells variable_cells(9, Variable_Display_Decimals, false);
                      QByteArray& bytes = parts[part];
                      for (std::size_t i = starts[part]; i < starts[part + 1]; ++i)
                      {
                          const TDataLine& line = data_plan[i];
                          // A surrogate pair never spans a head and its cells,
                          // which are plain ASCII: each converts on its own as
                          // the whole line would.
                          bytes += To_Latin1_Replacing(line.head);
                          if (const std::vector<double>* values =
                                  Line_Values(line, export_series, export_variables))
                          {
                              TValueCells& cells =
                                  line.cells == TDataLine::CELLS_POSITION   ? position_cells
                                  : line.cells == TDataLine::CELLS_VARIABLE ? variable_cells
                                                                            : value_cells;
                              cells.Clear(values->size());
                              for (const double value : *values)
                                  cells.Append(value);
                              const QLatin1String text = cells.Full_Cells();
                              bytes.append(text.data(), text.size());
                          }
                          bytes += '\n';
                      }
                  });
        for (const QByteArray& part : parts)
            writer->Append(part);
        begin = end;
    }
}

void TExportText::Write_CSV(TChunkWriter* writer, const QString& group_name,
                            const std::vector<TExportSeries>& export_series,
                            const std::vector<TExportVariable>& export_variables) const
{
    const auto append_lines = [writer](const QStringList& lines)
    {
        for (const QString& line : lines)
        {
            writer->Append(To_Latin1_Replacing(line));
            writer->Append('\n');
        }
    };
    writer->Append(
        To_Latin1_Replacing(Csv_Cell(QStringLiteral("Budget Definition - %1").arg(group_name)) +
                            QStringLiteral("\n\n")));
    append_lines(definition_lines);
    append_lines(correlation_lines);
    writer->Append(QByteArrayLiteral("Global Variables\n\n"));
    append_lines(variable_lines);
    writer->Append(QByteArrayLiteral("Budget Data\n\n"));
    Write_Data_Lines(writer, export_series, export_variables);
    writer->Append('\n');
    append_lines(fit_lines);
}

QByteArray TExportText::CSV_Bytes(const QString& group_name,
                                  const std::vector<TExportSeries>& export_series,
                                  const std::vector<TExportVariable>& export_variables) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    TChunkWriter writer(&buffer);
    Write_CSV(&writer, group_name, export_series, export_variables);
    writer.Flush();
    buffer.close();
    return bytes;
}
