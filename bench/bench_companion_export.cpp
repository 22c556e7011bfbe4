// The companion's whole CSV export of a generated budget (100 to 5000
// components of 5 items, a distinct expression text per item; the shared mix
// of about a dozen texts for comparison): the built strovel-report run as a
// process, as a laboratory's script runs it, from its start to its exit; and
// its command object in this process (reading the file, the calculation, the
// export text, the file written), which leaves out loading the program.

#include "benchexportfiles.h"
#include "reportcommand.h"
#include "reportoptions.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
TExpressionTexts Texts(const benchmark::State& state)
{
    return state.range(1) != 0 ? EXPRESSIONS_SHARED : EXPRESSIONS_DISTINCT;
}

void Report_Size(benchmark::State& state, const TBenchExportFile& file)
{
    state.counters["csv_bytes"] = static_cast<double>(QFile(file.csv_file).size());
}

void BM_Companion_Export_Process(benchmark::State& state)
{
    const TBenchExportFile* file =
        Bench_Export_File(static_cast<int>(state.range(0)), Texts(state));
    if (!file)
    {
        state.SkipWithError("the generated budget cannot be saved");
        return;
    }
    const QStringList arguments = QStringList{file->budget_file} + file->arguments;
    for (auto _ : state)
    {
        QProcess process;
        process.start(QStringLiteral(STROVEL_REPORT_PROGRAM), arguments);
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
        {
            state.SkipWithError(process.readAllStandardError().left(300).constData());
            return;
        }
    }
    Report_Size(state, *file);
}

void BM_Companion_Export_Command(benchmark::State& state)
{
    const TBenchExportFile* file =
        Bench_Export_File(static_cast<int>(state.range(0)), Texts(state));
    if (!file)
    {
        state.SkipWithError("the generated budget cannot be saved");
        return;
    }
    TReportOptions options;
    QString error;
    if (!Parse_Report_Arguments(QStringList{file->budget_file} + file->arguments, &options, &error))
    {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    for (auto _ : state)
    {
        QString out_text;
        QString err_text;
        QTextStream out(&out_text);
        QTextStream err(&err_text);
        TReportCommand command(out, err);
        if (command.Run(options) != REPORT_EXIT_SUCCESS)
        {
            err.flush();
            state.SkipWithError(err_text.left(300).toUtf8().constData());
            return;
        }
    }
    Report_Size(state, *file);
}

void Sizes(benchmark::internal::Benchmark* benchmark)
{
    for (const int components : {100, 500, 1000, 5000})
        benchmark->Args({components, 0});
    benchmark->Args({1000, 1});
    benchmark->ArgNames({"components", "shared"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(BM_Companion_Export_Process)->Apply(Sizes);
BENCHMARK(BM_Companion_Export_Command)->Apply(Sizes);

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
