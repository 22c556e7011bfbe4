#ifndef STROVEL_BENCHEXPORTFILES_H
#define STROVEL_BENCHEXPORTFILES_H

#include "budgetgenerator.h"

#include <QString>
#include <QStringList>

// A generated budget saved as a budget file in a temporary folder, with the
// strovel-report arguments that export its first group to a CSV there, for
// the benchmarks of whole exports. Made once per shape and kept for the run.
struct TBenchExportFile
{
    QString budget_file;
    QString csv_file;
    QString group_name;
    // --group, the identifier choices, --sdev and --csv, as the pages would hold them
    QStringList arguments;
    // the same without identifier choices and standard deviation: what the
    // editor's pages hold right after the file is opened
    QStringList default_arguments;
    int components = 0;
};

// Null when the budget cannot be saved.
const TBenchExportFile* Bench_Export_File(int components, TExpressionTexts texts);

#endif
