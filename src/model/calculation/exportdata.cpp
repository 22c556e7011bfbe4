/*
 * Collects export values by series and by variable, derives one combined point per length and
 * writes the result as CSV. Values arrive as report sections, single rows, variables or journals
 * noted by another TExportData, and all end in d_series and d_variables, located by a running
 * position first and a hash index second. Calculate_Export_Uc, Build_Export_Text and the CSV
 * writers follow in that order, each reading what the one before left. A failed write returns
 * false with the reason in export_error.
 */
#include "exportdata.h"

#include "chunkwriter.h"
#include "correlations.h"
#include "precondition.h"
#include "safefile.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace
{

// Exact equality; the texts of one component are mostly shared copies, which
// the data pointer tells at once.
bool Same_Text(const QString& a, const QString& b)
{
    return (a.size() == b.size() && a.constData() == b.constData()) || a == b;
}

} // namespace

// The running positions and journal marks index into the vectors, so they restart together with
// them. The correlation entries and the choice to keep a journal outlive the clearing.
void TExportData::Clear_Export()
{
    d_series.clear();
    d_variables.clear();
    series_index[0].clear();
    series_index[1].clear();
    variable_index.clear();
    next_series = 0;
    next_variable = 0;
    journal = TExportJournal();
    journal_series = 0;
    journal_variables = 0;
    journal_order_set = false;
    journal_order.clear();
    // A cleared export must not be written with the text of the previous one.
    d_points.clear();
    group_series_names.clear();
    correlated_pairs.clear();
    text.Clear();
}

void TExportData::Set_Correlations(const std::vector<TCorrelation>& entries)
{
    correlation_entries = entries;
}

std::size_t TExportData::Find_Series(bool is_variable, const QString& component_name,
                                     const QString& name) const
{
    // The series after the last one used is tried before hashing. With three series repeating in
    // order, the fourth value finds next_series at 3, past the end, reaches series 0 through the
    // index, and the next two match directly again.
    if (next_series < d_series.size())
    {
        const TExportSeries& expected = d_series[next_series];
        if (expected.is_variable == is_variable &&
            Same_Text(expected.component_name, component_name) && Same_Text(expected.name, name))
            return next_series;
    }
    // Variables and other rows have separate indexes, so the same names may occur in both. Not
    // found is reported as d_series.size(), the position a new series would get.
    const QHash<TExportKey, std::size_t>& index = series_index[is_variable ? 1 : 0];
    const auto existing = index.constFind(TExportKey(component_name, name));
    return existing != index.constEnd() ? *existing : d_series.size();
}

std::size_t TExportData::Find_Variable(const QString& component_name, const QString& name) const
{
    if (next_variable < d_variables.size())
    {
        const TExportVariable& expected = d_variables[next_variable];
        if (Same_Text(expected.name, name) && Same_Text(expected.component_name, component_name))
            return next_variable;
    }
    const auto existing = variable_index.constFind(TExportKey(component_name, name));
    return existing != variable_index.constEnd() ? *existing : d_variables.size();
}

void TExportData::Add_Export_Section(const TReportSection& section, double length)
{
    for (const TReportRow& row : section.rows)
    {
        if (Add_Export_Row_Value(section.is_variable, section.component_name, row.name, row.value,
                                 length))
            continue;

        TExportSeries series;
        static_cast<TItemDescription&>(series) = row;
        series.component_name = section.component_name;
        series.identifier = section.identifier;
        series.is_variable = section.is_variable;
        const std::size_t position = Add_Series(std::move(series));
        d_series[position].values.push_back(row.value);
        d_series[position].lengths.push_back(length);
        Note(position, false, row.value, length);
    }
}

// The index entry is made while the names are still in texts, with the position the series is
// about to take. Values brought along are dropped; the caller adds its own.
std::size_t TExportData::Add_Series(TExportSeries texts)
{
    const std::size_t position = d_series.size();
    series_index[texts.is_variable ? 1 : 0].insert(TExportKey(texts.component_name, texts.name),
                                                   position);
    texts.values.clear();
    texts.lengths.clear();
    texts.values.reserve(expected_lengths);
    texts.lengths.reserve(expected_lengths);
    d_series.push_back(std::move(texts));
    next_series = d_series.size();
    return position;
}

// False means the series is unknown and nothing was changed, so the caller can add it with its
// full texts. Values and lengths grow together, so index i means the same length in both.
bool TExportData::Add_Export_Row_Value(bool is_variable, const QString& component_name,
                                       const QString& name, double value, double length)
{
    const std::size_t position = Find_Series(is_variable, component_name, name);
    if (position == d_series.size())
        return false;
    TExportSeries& series = d_series[position];
    series.values.push_back(value);
    series.lengths.push_back(length);
    next_series = position + 1;
    Note(position, false, value, length);
    return true;
}

std::size_t TExportData::Add_Variable(const QString& component_name, const QString& name)
{
    const std::size_t position = d_variables.size();
    variable_index.insert(TExportKey(component_name, name), position);
    d_variables.push_back(TExportVariable{component_name, name, {}});
    d_variables.back().values.reserve(expected_lengths);
    next_variable = d_variables.size();
    return position;
}

void TExportData::Add_Export_Variable(const TExportVariable& variable)
{
    std::size_t position = Find_Variable(variable.component_name, variable.name);
    if (position == d_variables.size())
        position = Add_Variable(variable.component_name, variable.name);
    std::vector<double>& values = d_variables[position].values;
    values.insert(values.end(), variable.values.begin(), variable.values.end());
    next_variable = position + 1;
    for (const double value : variable.values)
        Note(position, true, value, 0.0);
}

void TExportData::Add_Export_Value(const QString& component_name, const QString& name, double value)
{
    std::size_t position = Find_Variable(component_name, name);
    if (position == d_variables.size())
        position = Add_Variable(component_name, name);
    d_variables[position].values.push_back(value);
    next_variable = position + 1;
    Note(position, true, value, 0.0);
}

// Series and variables already known count as old and are not listed in the next Take_Journal. A
// reader with an empty cursor therefore needs the journal started before the first one is added,
// or its positions would be shifted.
void TExportData::Keep_Journal(bool on)
{
    journal_kept = on;
    journal = TExportJournal();
    journal_series = d_series.size();
    journal_variables = d_variables.size();
}

TExportData::TExportJournal TExportData::Take_Journal()
{
    TExportJournal taken = std::move(journal);
    journal = TExportJournal();
    // the values are the journal's now; the series and variables stay for their names
    for (TExportSeries& series : d_series)
    {
        series.values.clear();
        series.lengths.clear();
    }
    for (TExportVariable& variable : d_variables)
        variable.values.clear();
    // Only what was added since the last take is copied, by now without values. With 3 series at
    // the last take and 5 now, these are positions 3 and 4.
    taken.new_series.assign(d_series.begin() + static_cast<std::ptrdiff_t>(journal_series),
                            d_series.end());
    taken.new_variables.assign(d_variables.begin() + static_cast<std::ptrdiff_t>(journal_variables),
                               d_variables.end());
    journal_series = d_series.size();
    journal_variables = d_variables.size();
    return taken;
}

// The cursor translates positions in the data that noted the journal into positions here, and
// grows by each journal's new entries. So each source needs its own cursor, and its journals must
// come in the order they were taken: if the first brings 3 series, the next new one is
// series_here[3].
void TExportData::Append_Journal(const TExportJournal& other_journal, TJournalCursor* cursor)
{
    STROVEL_REQUIRE(cursor);
    STROVEL_REQUIRE(other_journal.values.size() == other_journal.entries.size() &&
                    other_journal.lengths.size() == other_journal.entries.size());
    // A series new to the data that noted it may be known here from another
    // one; the rest are new here too, and are added in the order they came,
    // which is the order their first values came in.
    for (const TExportSeries& series : other_journal.new_series)
    {
        std::size_t here = Find_Series(series.is_variable, series.component_name, series.name);
        if (here == d_series.size())
            here = Add_Series(series);
        cursor->series_here.push_back(here);
    }
    for (const TExportVariable& variable : other_journal.new_variables)
    {
        std::size_t here = Find_Variable(variable.component_name, variable.name);
        if (here == d_variables.size())
            here = Add_Variable(variable.component_name, variable.name);
        cursor->variables_here.push_back(here);
    }
    const bool first_journal = !journal_order_set;
    journal_order_set = true;
    std::size_t series_met = 0;
    for (std::size_t e = 0; e < other_journal.entries.size(); ++e)
    {
        // The lowest bit marks a variable and the rest is the position: 7 is variable 3, 4 is
        // series 2.
        const quint32 entry = other_journal.entries[e];
        const std::size_t position = entry >> 1;
        if (entry & 1u)
        {
            const std::size_t here = cursor->variables_here[position];
            d_variables[here].values.push_back(other_journal.values[e]);
            Note(here, true, other_journal.values[e], 0.0);
            continue;
        }
        const std::size_t here = cursor->series_here[position];
        // The first journal fixes the sequence in which series receive values. Each later one must
        // repeat it from the start, though it may stop sooner.
        if (first_journal)
            journal_order.push_back(here);
        else
            STROVEL_REQUIRE(series_met < journal_order.size() && journal_order[series_met] == here);
        ++series_met;
        d_series[here].values.push_back(other_journal.values[e]);
        d_series[here].lengths.push_back(other_journal.lengths[e]);
        Note(here, false, other_journal.values[e], other_journal.lengths[e]);
    }
}

// A point is the root of the summed squares of the series that are not variables, so 3 and 4 give
// 5, unless correlated pairs apply. Earlier results are dropped first, so it can run again after
// more values came in.
void TExportData::Calculate_Export_Uc()
{
    d_points.clear();
    group_series_names.clear();
    correlated_pairs.clear();
    if (d_series.empty())
        return;

    if (!correlation_entries.empty())
    {
        // the pairs once for the export; every length has the same series
        std::vector<std::size_t> group_series;
        for (std::size_t s = 0; s < d_series.size(); ++s)
        {
            if (d_series[s].is_variable)
                continue;
            // Both lists grow in step: the name at g belongs to d_series[group_series[g]], and
            // values is filled in that same order for the pairs.
            group_series.push_back(s);
            group_series_names.append(
                Correlation_Row_Name(d_series[s].component_name, d_series[s].name));
        }
        correlated_pairs = Row_Correlations(group_series_names, correlation_entries);
        if (!correlated_pairs.empty())
        {
            std::vector<double> values(group_series.size());
            for (std::size_t i = 0;; ++i)
            {
                // The first length that some series lacks, variables included, ends the whole
                // calculation. Leaving by return also keeps the plain loop below from adding a
                // second set of points.
                for (const TExportSeries& series : d_series)
                {
                    if (series.lengths.size() < i + 1 || series.values.size() < i + 1)
                        return;
                }
                for (std::size_t g = 0; g < group_series.size(); ++g)
                    values[g] = d_series[group_series[g]].values[i];
                const double variance = Correlated_Variance(values, correlated_pairs);
                // r = -1 may cancel equal values to a rounding below 0
                d_points.emplace_back(d_series.front().lengths[i],
                                      std::sqrt(std::max(variance, 0.0)));
            }
        }
    }

    for (std::size_t i = 0;; ++i)
    {
        double sum = 0.0;
        for (const TExportSeries& series : d_series)
        {
            // Series of 10, 10 and 9 values give 9 points. A variable counts in this check but
            // adds nothing to the sum.
            if (series.lengths.size() < i + 1 || series.values.size() < i + 1)
                return;
            if (!series.is_variable)
                sum += series.values[i] * series.values[i];
        }
        d_points.emplace_back(d_series.front().lengths[i], std::sqrt(sum));
    }
}

// Takes the points, names and pairs as Calculate_Export_Uc left them, so it has to be repeated
// after a new calculation.
void TExportData::Build_Export_Text()
{
    text.Build(d_series, d_variables, d_points, group_series_names, correlated_pairs);
}

QByteArray TExportData::CSV_Bytes(const QString& group_name) const
{
    return text.CSV_Bytes(group_name, d_series, d_variables);
}

bool TExportData::Write_CSV(QIODevice* device, const QString& group_name)
{
    STROVEL_REQUIRE(device != nullptr);

    TChunkWriter writer(device);
    try
    {
        text.Write_CSV(&writer, group_name, d_series, d_variables);
    }
    catch (const std::bad_alloc&)
    {
        export_error = Memory_Error();
        return false;
    }
    // Appending returns no result, so this call reports an earlier failed write as well as one of
    // the last partial chunk.
    if (!writer.Flush())
    {
        export_error = QStringLiteral("ERR:  %1").arg(writer.Error());
        return false;
    }
    return true;
}

// Success leaves the file staged, with Commit() still up to the caller. Running out of memory is
// not caught here: the caller must catch std::bad_alloc and discard the stage.
bool TExportData::Stage_CSV(TSafeFile* file, const QString& group_name)
{
    STROVEL_REQUIRE(file != nullptr);
    QIODevice* device = file->Begin_Stage();
    if (!device)
    {
        export_error = QStringLiteral("ERR:  %1").arg(file->Error());
        return false;
    }
    TChunkWriter writer(device);
    text.Write_CSV(&writer, group_name, d_series, d_variables);
    if (!writer.Flush())
    {
        file->Discard();
        export_error = QStringLiteral("ERR:  %1").arg(writer.Error());
        return false;
    }
    if (!file->End_Stage())
    {
        export_error = QStringLiteral("ERR:  %1").arg(file->Error());
        return false;
    }
    return true;
}

bool TExportData::Write_CSV(const QString& file_name, const QString& group_name)
{
    // Cleared first so that a failed write does not keep the note of an earlier one; it is filled
    // only after the commit.
    export_note.clear();
    TSafeFile file(file_name);
    try
    {
        if (!Stage_CSV(&file, group_name))
            return false;
    }
    catch (const std::bad_alloc&)
    {
        file.Discard();
        export_error = Memory_Error();
        return false;
    }
    if (!file.Commit())
    {
        export_error = QStringLiteral("ERR:  %1").arg(file.Error());
        return false;
    }
    export_note = file.Note();
    return true;
}

QString TExportData::Memory_Error()
{
    // The literal's text is static data, so this message needs no heap memory just when that has
    // run out.
    return QStringLiteral("ERR:  There is not enough memory to write the export.");
}
