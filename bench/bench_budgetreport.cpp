// The budget report of a generated group: the report data (the report, the
// chart over the range, the statements) and the whole document written as
// PDF and as OpenDocument text.

#include "budgetdocument.h"
#include "budgetgenerator.h"
#include "budgetreport.h"
#include "budgetreportdata.h"
#include "reportrequest.h"
#include "reportworkflow.h"
#include "reservedvariables.h"

#include <QByteArray>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Splits the cost of a budget report into making its data and rendering it. A shared helper builds
// a document and a report request from a generated budget before timing starts, and both
// benchmarks then make the report data from them in every pass. One stops there, while the other
// goes on to render the document in the chosen format, so at the same component count the
// difference between them approximates the rendering time.
struct TBenchReport
{
    TBudgetDocument document;
    TReportRequest request;
};

std::unique_ptr<TBenchReport> Make_Bench_Report(int components)
{
    auto bench = std::make_unique<TBenchReport>();
    TBudgetShape shape;
    shape.components = components;
    TBudget budget;
    TGeneratedBudget generated;
    Generate_Budget(shape, &budget, &generated);
    std::vector<TVariable> user_variables;
    // Generated variables with reserved names are dropped here, so only the remaining ones are
    // passed to the document as user variables.
    for (const TVariable& variable : generated.variables)
    {
        if (!Is_Reserved_Name(variable.name))
            user_variables.push_back(variable);
    }
    bench->document.Set_Content(budget, user_variables, generated.groups, generated.input_data);
    bench->document.Set_Standard_Deviation(generated.standard_deviation);
    TReportChoices choices;
    choices.identifiers = generated.selected_identifiers;
    // Built last, from a document that already holds its content and standard deviation. The group
    // list must not be empty, as front() is taken unchecked.
    bench->request = Build_Report_Request(bench->document, generated.groups.front().name, choices);
    return bench;
}

void BM_Budget_Report(benchmark::State& state)
{
    const std::unique_ptr<TBenchReport> bench = Make_Bench_Report(static_cast<int>(state.range(0)));
    const auto format = static_cast<TBudgetReportFormat>(state.range(1));
    // Constructed once outside the timed loop and reused by every pass. Being declared after
    // bench, it is destroyed before the document.
    TReportWorkflow workflow(bench->document.Calculation_Budget());
    std::size_t rows = 0;
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        // Made anew in each pass, so this benchmark's time covers data and rendering together.
        const TBudgetReportData data = Make_Budget_Report_Data(
            workflow, bench->document.Budget(), bench->request, TBudgetReportSource());
        if (!data.valid)
        {
            state.SkipWithError(data.errors.join(QLatin1Char(' ')).toUtf8().constData());
            return;
        }
        QByteArray document;
        QString reason;
        if (!Render_Budget_Report(data, format, REPORT_PAPER_A4, &document, &reason))
        {
            state.SkipWithError(reason.toUtf8().constData());
            return;
        }
        rows = data.rows.size();
        bytes = static_cast<std::size_t>(document.size());
        benchmark::DoNotOptimize(document.data());
    }
    // Both counters hold the last completed pass's values, not sums over the passes.
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_Budget_Report_Data(benchmark::State& state)
{
    const std::unique_ptr<TBenchReport> bench = Make_Bench_Report(static_cast<int>(state.range(0)));
    TReportWorkflow workflow(bench->document.Calculation_Budget());
    for (auto _ : state)
    {
        const TBudgetReportData data = Make_Budget_Report_Data(
            workflow, bench->document.Budget(), bench->request, TBudgetReportSource());
        benchmark::DoNotOptimize(data.rows.data());
    }
}
} // namespace

BENCHMARK(BM_Budget_Report_Data)
    ->ArgNames({"components"})
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Budget_Report)
    ->ArgNames({"components", "odt"})
    ->Args({100, BUDGET_REPORT_PDF})
    ->Args({1000, BUDGET_REPORT_PDF})
    ->Args({1000, BUDGET_REPORT_ODT})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // the document needs fonts, never a display
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin during this construction, so the variable has to be set
    // beforehand; a value already in the environment is kept.
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
