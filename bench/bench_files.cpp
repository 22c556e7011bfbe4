// Loading and saving a large budget (500 components of 10 items with 2
// identifiers each) beside a bare DOM parse and serialisation of the same file,
// which is the floor for both: the file layer's own work (the structure check
// before parsing, the readers, the checked atomic write) should stay within
// twice that figure.

#include "budgetgenerator.h"
#include "strovel.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{

struct TLargeBudget
{
    QTemporaryDir folder;
    TBudget budget;
    TGeneratedBudget generated;
    QString path;

    TLargeBudget()
    {
        TBudgetShape shape;
        shape.components = 500;
        shape.items_per_component = 10;
        shape.identifiers_per_component = 2;
        Generate_Budget(shape, &budget, &generated);
        path = folder.filePath(QStringLiteral("large.strovel"));
        if (!budget.Save_Budget(path, generated.variables, generated.groups, generated.input_data))
            std::abort();
    }
};

TLargeBudget& Large()
{
    static TLargeBudget large;
    return large;
}

QByteArray Read_File(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        std::abort();
    return file.readAll();
}

void BM_Load_Budget(benchmark::State& state)
{
    TLargeBudget& large = Large();
    for (auto _ : state)
    {
        TBudget budget;
        std::vector<TVariable> variables;
        std::vector<TReportGroup> groups;
        TUserInput input;
        if (!budget.Load_Budget(large.path, &variables, &groups, &input))
            std::abort();
        benchmark::DoNotOptimize(budget.Component_Count());
    }
    state.SetBytesProcessed(state.iterations() * QFile(large.path).size());
}

void BM_Dom_Parse(benchmark::State& state)
{
    TLargeBudget& large = Large();
    for (auto _ : state)
    {
        QDomDocument document;
        if (!document.setContent(Read_File(large.path), true))
            std::abort();
        benchmark::DoNotOptimize(document.documentElement().tagName());
    }
    state.SetBytesProcessed(state.iterations() * QFile(large.path).size());
}

void BM_Save_Budget(benchmark::State& state)
{
    TLargeBudget& large = Large();
    const QString path = large.folder.filePath(QStringLiteral("saved.strovel"));
    for (auto _ : state)
    {
        if (!large.budget.Save_Budget(path, large.generated.variables, large.generated.groups,
                                      large.generated.input_data))
            std::abort();
    }
    state.SetBytesProcessed(state.iterations() * QFile(large.path).size());
}

void BM_Dom_Save(benchmark::State& state)
{
    TLargeBudget& large = Large();
    QDomDocument document;
    if (!document.setContent(Read_File(large.path), true))
        std::abort();
    const QString path = large.folder.filePath(QStringLiteral("dom.strovel"));
    for (auto _ : state)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            std::abort();
        QTextStream stream(&file);
        document.save(stream, 4, QDomNode::EncodingFromDocument);
    }
    state.SetBytesProcessed(state.iterations() * QFile(large.path).size());
}

} // namespace

BENCHMARK(BM_Load_Budget)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dom_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save_Budget)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dom_Save)->Unit(benchmark::kMillisecond);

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
