// Saving and loading the generated budgets of 10, 100 and 1000 components of 5
// items with 2 identifiers each, through the budget's own file operations, on
// a temporary folder.

#include "budgetgenerator.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace
{

struct TBenchFile
{
    TBudget budget;
    TGeneratedBudget generated;
    QString file_name;
};

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

// Generated and saved once per size, so that Load has a file to read.
TBenchFile* Bench_File(int components)
{
    static std::map<int, std::unique_ptr<TBenchFile>> files;
    std::unique_ptr<TBenchFile>& entry = files[components];
    if (!entry)
    {
        entry.reset(new TBenchFile);
        TBudgetShape shape;
        shape.components = components;
        Generate_Budget(shape, &entry->budget, &entry->generated);
        entry->file_name = Folder().filePath(QStringLiteral("budget_%1.strovel").arg(components));
        if (!entry->budget.Save_Budget(entry->file_name, entry->generated.variables,
                                       entry->generated.groups, entry->generated.input_data))
            return nullptr;
    }
    return entry.get();
}

void BM_Save_Budget(benchmark::State& state)
{
    TBenchFile* file = Bench_File(static_cast<int>(state.range(0)));
    if (!file)
    {
        state.SkipWithError("the generated budget cannot be saved");
        return;
    }
    const QString file_name = Folder().filePath(QStringLiteral("saved.strovel"));
    for (auto _ : state)
    {
        if (!file->budget.Save_Budget(file_name, file->generated.variables, file->generated.groups,
                                      file->generated.input_data))
        {
            state.SkipWithError("saving failed");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(QFileInfo(file_name).size());
}

void BM_Load_Budget(benchmark::State& state)
{
    TBenchFile* file = Bench_File(static_cast<int>(state.range(0)));
    if (!file)
    {
        state.SkipWithError("the generated budget cannot be saved");
        return;
    }
    TBudget budget;
    std::vector<TVariable> variables;
    std::vector<TReportGroup> groups;
    TUserInput input_data;
    for (auto _ : state)
    {
        if (!budget.Load_Budget(file->file_name, &variables, &groups, &input_data))
        {
            state.SkipWithError("loading failed");
            return;
        }
    }
    // A budget that does not come back as it was saved would measure the wrong thing.
    if (budget.Component_Count() != file->budget.Component_Count() ||
        groups != file->generated.groups)
        state.SkipWithError("the loaded budget differs from the saved one");
}

} // namespace

BENCHMARK(BM_Save_Budget)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_Budget)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
