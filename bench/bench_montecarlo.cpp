// The Monte Carlo check of a 50-row budget: 10^6 draws of the sum of the
// contributions with the intervals, the validation, the histogram and the
// curve, on every core and on one. The draws per second are a counter.

#include "coverage.h"
#include "montecarlo.h"
#include "strovel.h"
#include "threadcount.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

// Fifty contributors as a dimensional budget has them: every distribution,
// sizes from 5 to 45 nm, and every seventh a Type A row with few degrees of
// freedom (drawn from t).
std::vector<TCoverageRow> Bench_Rows()
{
    std::vector<TCoverageRow> rows;
    const int distributions[] = {DISTRIBUTION_NORMAL, DISTRIBUTION_RECTANGULAR,
                                 DISTRIBUTION_TRIANGULAR, DISTRIBUTION_U, DISTRIBUTION_STEP};
    for (int i = 0; i < 50; ++i)
    {
        TCoverageRow row;
        row.value = 0.000005 * (1 + i % 9);
        row.distribution = distributions[i % 5];
        row.degrees_of_freedom = i % 7 == 0 ? 4.0 + i % 11 : Infinite_Degrees_Of_Freedom;
        row.length_dependent = i % 3 == 0;
        rows.push_back(row);
    }
    return rows;
}

void BM_Monte_Carlo_50_Rows(benchmark::State& state)
{
    TMonteCarloInput input;
    input.rows = Bench_Rows();
    input.law = Calculate_Expanded_Uncertainty(input.rows, Default_Coverage_Probability, {});
    input.draws = Default_Monte_Carlo_Draws;
    input.threads = static_cast<int>(state.range(0)); // 0: every core
    for (auto _ : state)
    {
        const TMonteCarloResult result = Run_Monte_Carlo(input);
        benchmark::DoNotOptimize(result.high);
        if (result.status != MONTE_CARLO_DONE)
            state.SkipWithError("the run did not finish");
    }
    state.counters["draws_per_second"] = benchmark::Counter(
        static_cast<double>(input.draws) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["threads"] = input.threads > 0 ? input.threads : Usable_Cores();
}

} // namespace

BENCHMARK(BM_Monte_Carlo_50_Rows)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

BENCHMARK_MAIN();
