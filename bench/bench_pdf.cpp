// The PDF report of a group's export over 120 lengths, drawn in memory, on
// generated budgets of 100 and 1000 components of 5 items: with the prepared
// glyph runs the report is drawn with (text 0) and with every text laid out
// through QPainter::drawText (text 1), the reference the prepared runs match.
// Building the export data is not measured.

#include "budgetgenerator.h"
#include "exportdata.h"
#include "pdfwriter.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace
{

// Built once per size: the calculation is not what is measured.
const TExportData* Bench_Export_Data(int components)
{
    static std::map<int, std::unique_ptr<TExportData>> exports;
    std::unique_ptr<TExportData>& entry = exports[components];
    if (!entry)
    {
        TBudgetShape shape;
        shape.components = components;
        TBudget budget;
        TGeneratedBudget generated;
        Generate_Budget(shape, &budget, &generated);
        TGroupCalculation calculation(budget, TLogSink());
        calculation.Calculate_Group(Calculation_Input(generated, generated.groups.front().name));
        auto data = std::make_unique<TExportData>();
        if (!calculation.Generate_Export(Export_Range_Lengths(), *data))
            return nullptr;
        data->Calculate_Export_Uc();
        data->Build_Export_Text();
        entry = std::move(data);
    }
    return entry.get();
}

void BM_Render_PDF(benchmark::State& state)
{
    const TExportData* data = Bench_Export_Data(static_cast<int>(state.range(0)));
    if (!data)
    {
        state.SkipWithError("the generated export fails");
        return;
    }
    const TPdfText text = state.range(1) == 0 ? TPdfText::PREPARED : TPdfText::LAID_OUT;
    QByteArray pdf;
    for (auto _ : state)
    {
        QString reason;
        if (!Render_PDF(*data, QStringLiteral("Bench"), &pdf, &reason, text))
        {
            state.SkipWithError(reason.toUtf8().constData());
            return;
        }
    }
    state.counters["pdf_bytes"] = static_cast<double>(pdf.size());
}

} // namespace

BENCHMARK(BM_Render_PDF)
    ->ArgsProduct({{100, 1000}, {0, 1}})
    ->ArgNames({"components", "text"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    // The fonts come from the platform; no window is shown.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
