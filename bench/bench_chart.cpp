// The report page's chart of Uc against length on generated budgets of 10, 100
// and 1000 components. The report itself (calculation and table data, with
// the log lines formatted) plus what the page adds before the table is shown:
// the shares of Uc^2, the U line and the snapshot the chart is computed from.
// The chart's lengths are computed afterwards, one per pass of the event
// loop, so one length is the longest pause it causes; the whole chart is
// measured too.

#include "budgetgenerator.h"
#include "coverage.h"
#include "groupcalculation.h"
#include "logline.h"
#include "reportsummary.h"
#include "ucchartjob.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace
{

struct TBenchBudget
{
    TBudget budget;
    TGeneratedBudget generated;
    TCalculationInput input;
    TUcChartRange range;
};

TBenchBudget& Bench_Budget(int components)
{
    static std::map<int, std::unique_ptr<TBenchBudget>> budgets;
    std::unique_ptr<TBenchBudget>& entry = budgets[components];
    if (!entry)
    {
        entry.reset(new TBenchBudget);
        TBudgetShape shape;
        shape.components = components;
        Generate_Budget(shape, &entry->budget, &entry->generated);
        entry->input = Calculation_Input(entry->generated, entry->generated.groups.front().name);
        // the largest range the export accepts: 120 lengths
        entry->range.start = 0.0;
        entry->range.end = 1190.0;
        entry->range.increment = 10.0;
        entry->range.report_length = entry->range.end;
    }
    return *entry;
}

TLogSink Log_Into(QStringList* lines)
{
    return [lines](const QStringList& columns) { lines->append(Format_Log_Line(columns)); };
}

void BM_Report_With_Chart_Start(benchmark::State& state)
{
    TBenchBudget& bench = Bench_Budget(static_cast<int>(state.range(0)));
    QStringList log;
    TGroupCalculation calculation(bench.budget, Log_Into(&log));
    std::vector<TReportSection> sections;
    for (auto _ : state)
    {
        log.clear();
        calculation.Calculate_Group(bench.input);
        calculation.Generate_Report_Data(bench.range.report_length, &sections);
        const TContributionData shares =
            Calculate_Contributions(sections, bench.range.report_length, {});
        // the U line as the page works it out: k from the rows' degrees of freedom
        const QString expanded = Expanded_Uncertainty_Text(
            sections, Row_Degrees_Of_Freedom, Default_Coverage_Probability,
            bench.range.report_length, Group_Is_Temperature(bench.budget, calculation), {});
        TUcChartJob job(bench.budget, calculation, bench.range);
        benchmark::DoNotOptimize(shares.contributions.data());
        benchmark::DoNotOptimize(expanded.constData());
        benchmark::DoNotOptimize(job.Length_Count());
    }
}

// One length of the chart: the longest the window waits for it at a time.
void BM_Chart_One_Length(benchmark::State& state)
{
    TBenchBudget& bench = Bench_Budget(static_cast<int>(state.range(0)));
    TGroupCalculation calculation(bench.budget);
    calculation.Calculate_Group(bench.input);
    std::unique_ptr<TUcChartJob> job(new TUcChartJob(bench.budget, calculation, bench.range));
    for (auto _ : state)
    {
        if (job->Finished())
        {
            state.PauseTiming();
            job.reset(new TUcChartJob(bench.budget, calculation, bench.range));
            state.ResumeTiming();
        }
        job->Step();
    }
}

void BM_Chart_Whole_Range(benchmark::State& state)
{
    TBenchBudget& bench = Bench_Budget(static_cast<int>(state.range(0)));
    TGroupCalculation calculation(bench.budget);
    calculation.Calculate_Group(bench.input);
    std::size_t points = 0;
    for (auto _ : state)
    {
        const TUcChartData data = Calculate_Uc_Chart(bench.budget, calculation, bench.range);
        points = data.points.size();
        benchmark::DoNotOptimize(data.points.data());
    }
    if (points != 120)
        state.SkipWithError("the chart does not cover every length");
    state.counters["lengths"] = static_cast<double>(points);
}

// The same with a third of the items stating degrees of freedom: nu_eff at
// every length, and the CMC statements the page shows from it.
void BM_Chart_Whole_Range_With_Coverage(benchmark::State& state)
{
    TBenchBudget& bench = Bench_Budget(static_cast<int>(state.range(0)));
    TBudget budget = bench.budget;
    for (int c = 0; c < budget.Component_Count(); ++c)
    {
        for (int i = 0; i < budget.Item_Count(c); i += 3)
        {
            TComponentItem item = budget.Item(c, i);
            item.degrees_of_freedom = 4.0 + (c + i) % 20;
            budget.Update_Item(c, item);
        }
    }
    TGroupCalculation calculation(budget);
    calculation.Calculate_Group(bench.input);
    QStringList cmc;
    for (auto _ : state)
    {
        TUcChartData data = Calculate_Uc_Chart(budget, calculation, bench.range);
        data.probability = 0.99;
        cmc = Chart_Cmc_Lines(data);
        benchmark::DoNotOptimize(data.points.data());
    }
    if (cmc.size() != 2 || !cmc.front().startsWith(QStringLiteral("CMC: U = ")))
        state.SkipWithError("no CMC statement");
}

// The chart as the report page has it computed: a run on N threads, from its
// start to its last note (wall time).
void BM_Chart_Run(benchmark::State& state)
{
    TBenchBudget& bench = Bench_Budget(static_cast<int>(state.range(0)));
    const int threads = static_cast<int>(state.range(1));
    TGroupCalculation calculation(bench.budget);
    calculation.Calculate_Group(bench.input);
    std::size_t points = 0;
    for (auto _ : state)
    {
        TUcChartRun run(std::make_unique<TUcChartJob>(bench.budget, calculation, bench.range), {},
                        threads);
        run.Wait();
        points = run.Latest().points.size();
    }
    if (points != 120)
        state.SkipWithError("the chart does not cover every length");
}

} // namespace

BENCHMARK(BM_Chart_Run)
    ->ArgsProduct({{100, 1000}, {1, 4, 8}})
    ->ArgNames({"components", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Report_With_Chart_Start)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chart_One_Length)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chart_Whole_Range)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chart_Whole_Range_With_Coverage)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
