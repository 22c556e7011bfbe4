// Loading and saving budgets of about 1, 3 and 10 MB (90, 270 and 900
// components of 10 items with 2 identifiers each) beside a bare DOM parse and
// serialisation of the same file, which is the floor for both: loading (the
// bounded first pass, the read-only tree built from one stream-reader pass,
// the readers) should stay within 1.3 times a bare parse. Then the inputs that used to take
// time quadratic in their size: saving a text of many '&' characters (Qt's
// serialiser copies the text for every character it escapes) and loading
// elements with many attributes (the parser compares every attribute with all
// before it). Every series should grow linearly with its argument.

#include "budgetgenerator.h"
#include "strovel.h"
#include "xmlfile.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace
{

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

struct TBudgetFile
{
    TBudget budget;
    TGeneratedBudget generated;
    QString path;
};

// Generated and saved once per size.
TBudgetFile& Budget_File(int components)
{
    static std::map<int, std::unique_ptr<TBudgetFile>> files;
    std::unique_ptr<TBudgetFile>& entry = files[components];
    if (!entry)
    {
        entry.reset(new TBudgetFile);
        TBudgetShape shape;
        shape.components = components;
        shape.items_per_component = 10;
        shape.identifiers_per_component = 2;
        Generate_Budget(shape, &entry->budget, &entry->generated);
        entry->path = Folder().filePath(QStringLiteral("budget_%1.strovel").arg(components));
        if (!entry->budget.Save_Budget(entry->path, entry->generated.variables,
                                       entry->generated.groups, entry->generated.input_data))
            std::abort();
    }
    return *entry;
}

QByteArray Read_File(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        std::abort();
    return file.readAll();
}

void Load(const QString& path, benchmark::State& state)
{
    for (auto _ : state)
    {
        TBudget budget;
        std::vector<TVariable> variables;
        std::vector<TReportGroup> groups;
        TUserInput input;
        if (!budget.Load_Budget(path, &variables, &groups, &input))
        {
            state.SkipWithError(qPrintable(budget.Last_Error()));
            return;
        }
        benchmark::DoNotOptimize(budget.Component_Count());
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
    state.counters["MB"] = static_cast<double>(QFile(path).size()) / 1e6;
}

void BM_Load_Budget(benchmark::State& state)
{
    Load(Budget_File(static_cast<int>(state.range(0))).path, state);
}

// The floor: reading the file and QDomDocument::setContent, nothing else.
void BM_Dom_Parse(benchmark::State& state)
{
    const QString path = Budget_File(static_cast<int>(state.range(0))).path;
    for (auto _ : state)
    {
        QDomDocument document;
        if (!document.setContent(Read_File(path), true))
            std::abort();
        benchmark::DoNotOptimize(document.documentElement().tagName());
    }
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}

void BM_Save_Budget(benchmark::State& state)
{
    TBudgetFile& file = Budget_File(static_cast<int>(state.range(0)));
    const QString path = Folder().filePath(QStringLiteral("saved.strovel"));
    for (auto _ : state)
    {
        if (!file.budget.Save_Budget(path, file.generated.variables, file.generated.groups,
                                     file.generated.input_data))
            std::abort();
    }
    state.SetBytesProcessed(state.iterations() * QFile(file.path).size());
}

void BM_Dom_Save(benchmark::State& state)
{
    const QString source = Budget_File(static_cast<int>(state.range(0))).path;
    QDomDocument document;
    if (!document.setContent(Read_File(source), true))
        std::abort();
    const QString path = Folder().filePath(QStringLiteral("dom.strovel"));
    for (auto _ : state)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
            std::abort();
        QTextStream stream(&file);
        document.save(stream, 4, QDomNode::EncodingFromDocument);
    }
    state.SetBytesProcessed(state.iterations() * QFile(source).size());
}

// A budget whose one component is named by `count` ampersands, each written
// as "&amp;". Before the serialiser of the XML layer, 1 MB took 18 s.
void BM_Save_Ampersands(benchmark::State& state)
{
    TBudget budget;
    const QString name = QStringLiteral("&").repeated(static_cast<int>(state.range(0)));
    if (!budget.Add_Component(name))
        std::abort();
    const QString path = Folder().filePath(QStringLiteral("ampersands.strovel"));
    for (auto _ : state)
    {
        if (!budget.Save_Budget(path, {}, {}, TUserInput()))
            std::abort();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Load_Ampersands(benchmark::State& state)
{
    TBudget budget;
    if (!budget.Add_Component(QStringLiteral("&").repeated(static_cast<int>(state.range(0)))))
        std::abort();
    const QString path =
        Folder().filePath(QStringLiteral("ampersands_%1.strovel").arg(state.range(0)));
    if (!budget.Save_Budget(path, {}, {}, TUserInput()))
        std::abort();
    Load(path, state);
}

// A budget file whose components carry as many attributes as an element may
// have (which the readers ignore); `state.range(0)` components. An element
// with many attributes once made a 389 KB file take 64 s.
void BM_Load_Attributes(benchmark::State& state)
{
    const QString path =
        Folder().filePath(QStringLiteral("attributes_%1.strovel").arg(state.range(0)));
    if (!QFile::exists(path))
    {
        QByteArray attributes;
        for (int i = 0; i < Xml_Maximum_Attributes - 2; ++i)
            attributes.append(" a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + '"');
        QByteArray content = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Strovel_Data "
                             "File_Version=\"3\" File_Revision=\"Jan 01 2000\">\n<Components>\n";
        for (int c = 0; c < state.range(0); ++c)
        {
            content.append("<Component" + attributes + "><Name>C" + QByteArray::number(c) +
                           "</Name><Mode>Sum</Mode><Export_Equipment>No</Export_Equipment>"
                           "<Limit_Uncertainty_Length>No</Limit_Uncertainty_Length>"
                           "<Length>0</Length><Expansion_Coefficient>10</Expansion_Coefficient>"
                           "<Identifiers/><Component_Items/></Component>\n");
        }
        content += "</Components><Variables/><Report_Groups/><User_Input>"
                   "<Machine_Expansion_Coefficient>1</Machine_Expansion_Coefficient>"
                   "<Machine_Scale>1</Machine_Scale><Temperature_Minimum>1</Temperature_Minimum>"
                   "<Temperature_Maximum>1</Temperature_Maximum>"
                   "<Temperature_Gradient>1</Temperature_Gradient>"
                   "<Report_Increment>1</Report_Increment><Report_End>1</Report_End>"
                   "</User_Input></Strovel_Data>\n";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            std::abort();
    }
    Load(path, state);
}

// One element with `state.range(0)` attributes, far beyond what an element
// may have: refused by the first pass, in time linear in the file.
void BM_Refuse_Attribute_Flood(benchmark::State& state)
{
    QByteArray content = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Strovel_Data";
    for (int i = 0; i < state.range(0); ++i)
        content.append(" a" + QByteArray::number(i) + "=\"1\"");
    content += " File_Version=\"3\"/>\n";
    const QString path = Folder().filePath(QStringLiteral("flood_%1.strovel").arg(state.range(0)));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            std::abort();
    }
    for (auto _ : state)
    {
        TBudget budget;
        std::vector<TVariable> variables;
        std::vector<TReportGroup> groups;
        TUserInput input;
        if (budget.Load_Budget(path, &variables, &groups, &input))
            std::abort();
    }
    state.SetBytesProcessed(state.iterations() * content.size());
}

} // namespace

BENCHMARK(BM_Load_Budget)->Arg(90)->Arg(270)->Arg(900)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dom_Parse)->Arg(90)->Arg(270)->Arg(900)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save_Budget)->Arg(90)->Arg(270)->Arg(900)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dom_Save)->Arg(90)->Arg(270)->Arg(900)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save_Ampersands)
    ->Arg(1 << 17)
    ->Arg(1 << 18)
    ->Arg(1 << 19)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_Ampersands)->Arg(1 << 18)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_Attributes)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refuse_Attribute_Flood)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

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
