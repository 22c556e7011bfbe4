// Writes a generated budget to a budget file, for measuring the programs
// themselves (bench/export_timing.sh): the budget as the benchmarks generate
// it, and beside it the strovel-report arguments that export its first group
// as the pages would (one argument per line).
//
//   make_bench_budget COMPONENTS FILE.strovel [--items N] [--shared-expressions]
//                     [--arguments ARGS.txt --csv OUT.csv]

#include "budgetgenerator.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace
{
// The return value is the exit status, so main can end with `return Usage()`; 2 marks a wrong
// call, while 1 is kept for a file that cannot be written.
int Usage()
{
    std::fprintf(stderr, "usage: make_bench_budget COMPONENTS FILE.strovel [--items N] "
                         "[--shared-expressions] [--arguments ARGS.txt --csv OUT.csv]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (arguments.size() < 2)
        return Usage();

    bool ok = false;
    TBudgetShape shape;
    // Text that is not a whole number, such as "12x", yields 0 and clears ok, so both halves of
    // the next test guard the count.
    shape.components = arguments.takeFirst().toInt(&ok);
    if (!ok || shape.components < 1)
        return Usage();
    const QString budget_file = arguments.takeFirst();
    QString arguments_file;
    QString csv_file;
    while (!arguments.isEmpty())
    {
        // An option that needs a value matches only while something follows it, so a trailing
        // "--items" falls through to the usage text instead of taking from an empty list.
        const QString option = arguments.takeFirst();
        if (option == QLatin1String("--shared-expressions"))
            shape.expression_texts = EXPRESSIONS_SHARED;
        else if (option == QLatin1String("--items") && !arguments.isEmpty())
            shape.items_per_component = arguments.takeFirst().toInt(&ok);
        else if (option == QLatin1String("--arguments") && !arguments.isEmpty())
            arguments_file = arguments.takeFirst();
        else if (option == QLatin1String("--csv") && !arguments.isEmpty())
            csv_file = arguments.takeFirst();
        else
            return Usage();
        // This runs after every option: ok is still true from the component count until "--items"
        // parses again, and a count of 0 or less ends the run.
        if (!ok || shape.items_per_component < 1)
            return Usage();
    }
    // The two options go together, because the argument list names the CSV file and is itself
    // written only on request.
    if (arguments_file.isEmpty() != csv_file.isEmpty())
        return Usage();

    TBudget budget;
    TGeneratedBudget generated;
    // Generation comes first, as it fills both the budget and the lists that the save and the
    // export arguments read.
    Generate_Budget(shape, &budget, &generated);
    if (!Save_Generated_Budget(&budget, generated, budget_file))
    {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(budget_file),
                     qPrintable(budget.Last_Error()));
        return 1;
    }
    if (!arguments_file.isEmpty())
    {
        QFile file(arguments_file);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(arguments_file));
            return 1;
        }
        // Declared after the file, the stream is destroyed before it and so flushes its buffer
        // while the file is still open.
        QTextStream stream(&file);
        stream.setCodec("UTF-8");
        for (const QString& argument : Export_Arguments(generated, csv_file))
            stream << argument << '\n';
    }
    return 0;
}
