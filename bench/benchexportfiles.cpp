/*
 * Generates a budget on the first request for a component count and text kind, saves it in one
 * shared temporary folder and keeps the paths and arguments in a static map. Later requests return
 * the same entry, so a pointer handed out stays valid while the benchmarks run. Nothing is
 * exported here; only the path of the CSV is prepared.
 */
#include "benchexportfiles.h"

#include <QTemporaryDir>

#include <map>
#include <memory>
#include <utility>

namespace
{
QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}
} // namespace

const TBenchExportFile* Bench_Export_File(int components, TExpressionTexts texts)
{
    static std::map<std::pair<int, int>, std::unique_ptr<TBenchExportFile>> files;
    std::unique_ptr<TBenchExportFile>& entry = files[{components, static_cast<int>(texts)}];
    if (entry)
        return entry.get();

    TBudgetShape shape;
    shape.components = components;
    shape.expression_texts = texts;
    TBudget budget;
    TGeneratedBudget generated;
    Generate_Budget(shape, &budget, &generated);

    auto file = std::make_unique<TBenchExportFile>();
    const QString stem =
        QStringLiteral("budget_%1_%2").arg(components).arg(texts == EXPRESSIONS_SHARED ? 1 : 0);
    file->budget_file = Folder().filePath(stem + QStringLiteral(".strovel"));
    file->csv_file = Folder().filePath(stem + QStringLiteral(".csv"));
    file->group_name = generated.groups.front().name;
    file->arguments = Export_Arguments(generated, file->csv_file);
    file->default_arguments = QStringList{QStringLiteral("--group"), file->group_name,
                                          QStringLiteral("--csv"), file->csv_file};
    file->components = components;
    // The map entry is filled only after a successful save, so a failed one is tried again on the
    // next call.
    if (!Save_Generated_Budget(&budget, generated, file->budget_file))
        return nullptr;
    entry = std::move(file);
    return entry.get();
}
