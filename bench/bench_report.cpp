// The report of a group at one length and its export over 120 lengths, on
// generated budgets of 10 to 5000 components of 5 items with 2 identifiers
// each, with a distinct expression text per item as edited budgets have
// (second argument 0) or the generator's shared mix of about a dozen texts
// (1). The log lines are formatted as the Log page receives them, so their
// cost is part of the figures.

#include "budgetgenerator.h"
#include "coverage.h"
#include "exportdata.h"
#include "groupcalculation.h"
#include "logline.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <tuple>

namespace
{

struct TBenchBudget
{
    TBudget budget;
    TGeneratedBudget generated;
    TCalculationInput input;
    int rows = 0;
};

// Degrees of freedom as a laboratory's budget states them: every third item
// a Type A nu, every fifth a Type B reliability, the rest known exactly.
void State_Degrees_Of_Freedom(TBudget* budget)
{
    int counter = 0;
    for (int c = 0; c < budget->Component_Count(); ++c)
    {
        for (int i = 0; i < budget->Item_Count(c); ++i, ++counter)
        {
            TComponentItem item = budget->Item(c, i);
            if (counter % 3 == 0)
                item.degrees_of_freedom = 4.0 + counter % 20;
            else if (counter % 5 == 0)
                item.reliability_percent = 25.0;
            budget->Update_Item(c, item);
        }
    }
}

// Built once per shape: generating 1000 components is not what is measured.
TBenchBudget& Bench_Budget(const benchmark::State& state, bool degrees_of_freedom = false)
{
    const int components = static_cast<int>(state.range(0));
    const bool shared = state.range(1) != 0;
    static std::map<std::tuple<int, bool, bool>, std::unique_ptr<TBenchBudget>> budgets;
    std::unique_ptr<TBenchBudget>& entry = budgets[{components, shared, degrees_of_freedom}];
    if (!entry)
    {
        entry.reset(new TBenchBudget);
        TBudgetShape shape;
        shape.components = components;
        shape.expression_texts = shared ? EXPRESSIONS_SHARED : EXPRESSIONS_DISTINCT;
        Generate_Budget(shape, &entry->budget, &entry->generated);
        if (degrees_of_freedom)
            State_Degrees_Of_Freedom(&entry->budget);
        entry->input = Calculation_Input(entry->generated, entry->generated.groups.front().name);
    }
    return *entry;
}

TLogSink Log_Into(QStringList* lines)
{
    return [lines](const QStringList& columns) { lines->append(Format_Log_Line(columns)); };
}

// A budget that does not report cleanly would measure the error path.
bool Report_Is_Sound(const std::vector<TReportSection>& sections, QString* problem)
{
    double sum = 0.0;
    for (const TReportSection& section : sections)
    {
        for (const TReportRow& row : section.rows)
        {
            if (row.value_text == QLatin1String("ERR"))
            {
                *problem = section.component_name + QStringLiteral(": ") + row.name;
                return false;
            }
            if (!section.is_variable)
                sum += row.value * row.value;
        }
    }
    if (!(std::sqrt(sum) > 0.0) || !std::isfinite(sum))
    {
        *problem = QStringLiteral("Uc is not a positive number");
        return false;
    }
    return true;
}

void BM_Report(benchmark::State& state)
{
    TBenchBudget& bench = Bench_Budget(state);
    const double length = bench.generated.input_data.report_end;
    QStringList log;
    TGroupCalculation calculation(bench.budget, Log_Into(&log));
    std::vector<TReportSection> sections;

    calculation.Calculate_Group(bench.input);
    QString problem;
    if (!calculation.Generate_Report_Data(length, &sections) ||
        !Report_Is_Sound(sections, &problem))
    {
        state.SkipWithError(
            QStringLiteral("the generated report fails: %1").arg(problem).toUtf8().constData());
        return;
    }
    std::size_t rows = 0;
    for (const TReportSection& section : sections)
        rows += section.rows.size();

    for (auto _ : state)
    {
        log.clear();
        calculation.Calculate_Group(bench.input);
        calculation.Generate_Report_Data(length, &sections);
        benchmark::DoNotOptimize(sections.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["log_lines"] = static_cast<double>(log.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows));
}

// The report as the page shows it with degrees of freedom: the table, the
// Uc line and the U line with k from nu_eff at 99 %.
void BM_Report_With_Coverage(benchmark::State& state)
{
    TBenchBudget& bench = Bench_Budget(state, true);
    const double length = bench.generated.input_data.report_end;
    QStringList log;
    TGroupCalculation calculation(bench.budget, Log_Into(&log));
    std::vector<TReportSection> sections;
    calculation.Calculate_Group(bench.input);
    QString problem;
    if (!calculation.Generate_Report_Data(length, &sections) ||
        !Report_Is_Sound(sections, &problem))
    {
        state.SkipWithError(
            QStringLiteral("the generated report fails: %1").arg(problem).toUtf8().constData());
        return;
    }
    QString expanded;
    for (auto _ : state)
    {
        log.clear();
        calculation.Calculate_Group(bench.input);
        calculation.Generate_Report_Data(length, &sections);
        expanded =
            Expanded_Uncertainty_Text(sections, Row_Degrees_Of_Freedom, 0.99, length, false, {});
        benchmark::DoNotOptimize(expanded.constData());
    }
    if (!expanded.contains(QStringLiteral("ν_eff")))
        state.SkipWithError("the U line has no nu_eff");
}

void Export(benchmark::State& state, bool logged)
{
    TBenchBudget& bench = Bench_Budget(state);
    const std::vector<double> lengths = Export_Range_Lengths();
    QStringList log;
    TGroupCalculation calculation(bench.budget, logged ? Log_Into(&log) : TLogSink());
    TExportData data;

    calculation.Calculate_Group(bench.input);
    if (!calculation.Generate_Export(lengths, data))
    {
        state.SkipWithError("the generated export fails");
        return;
    }

    for (auto _ : state)
    {
        log.clear();
        calculation.Calculate_Group(bench.input);
        calculation.Generate_Export(lengths, data);
        data.Calculate_Export_Uc();
        data.Build_Export_Text();
        benchmark::DoNotOptimize(data.Data_Lines().size());
    }
    if (data.Points().size() != lengths.size())
        state.SkipWithError("the export does not cover every length");
    state.counters["series"] = static_cast<double>(data.Series().size());
    state.counters["lengths"] = static_cast<double>(lengths.size());
    state.counters["compiled"] = static_cast<double>(bench.budget.evaluator.Compiled_Count());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(data.Series().size()) *
                            static_cast<int64_t>(lengths.size()));
}

void BM_Export(benchmark::State& state)
{
    Export(state, true);
}

// The same without a log: the export logs a line per item and length, and a
// large group's lines are a good part of its cost.
void BM_Export_Without_Log(benchmark::State& state)
{
    Export(state, false);
}

// The file the CSV writer makes of a built export: its bytes only, no disk.
void BM_Export_CSV_Bytes(benchmark::State& state)
{
    TBenchBudget& bench = Bench_Budget(state);
    TGroupCalculation calculation(bench.budget);
    TExportData data;
    calculation.Calculate_Group(bench.input);
    calculation.Generate_Export(Export_Range_Lengths(), data);
    data.Calculate_Export_Uc();
    data.Build_Export_Text();

    int64_t bytes = 0;
    for (auto _ : state)
    {
        const QByteArray csv = data.CSV_Bytes(bench.input.group_name);
        bytes = csv.size();
        benchmark::DoNotOptimize(csv.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

// The six lists of the export text from a built export, with its throughput
// in characters of the CSV's lines and the display lines together.
void BM_Export_Text(benchmark::State& state)
{
    TBenchBudget& bench = Bench_Budget(state);
    TGroupCalculation calculation(bench.budget);
    TExportData data;
    calculation.Calculate_Group(bench.input);
    calculation.Generate_Export(Export_Range_Lengths(), data);
    data.Calculate_Export_Uc();

    for (auto _ : state)
    {
        data.Build_Export_Text();
        benchmark::DoNotOptimize(data.Data_Lines().size());
    }
    int64_t characters = 0;
    for (const QStringList* lines : {&data.Definition_Lines(), &data.Variable_Lines(),
                                     &data.Data_Lines(), &data.Data_Display_Lines()})
    {
        for (const QString& line : *lines)
            characters += line.size() + 1;
    }
    state.SetBytesProcessed(state.iterations() * characters);
}

} // namespace

// (components, texts): texts 0 is a distinct expression per item, 1 the shared mix
void Sizes(benchmark::internal::Benchmark* benchmark, std::initializer_list<int> components)
{
    for (const int shared : {0, 1})
    {
        for (const int count : components)
            benchmark->Args({count, shared});
    }
    benchmark->ArgNames({"components", "shared"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Report)->Apply([](auto* b) { Sizes(b, {10, 100, 1000, 5000}); });
BENCHMARK(BM_Report_With_Coverage)->Apply([](auto* b) { Sizes(b, {10, 100, 1000, 5000}); });
BENCHMARK(BM_Export)->Apply([](auto* b) { Sizes(b, {10, 100, 500, 1000, 5000}); });
BENCHMARK(BM_Export_Without_Log)->Apply([](auto* b) { Sizes(b, {10, 100, 500, 1000, 5000}); });
BENCHMARK(BM_Export_CSV_Bytes)->Apply([](auto* b) { Sizes(b, {100, 1000, 5000}); });
BENCHMARK(BM_Export_Text)->Apply([](auto* b) { Sizes(b, {100, 1000, 5000}); });

BENCHMARK_MAIN();
