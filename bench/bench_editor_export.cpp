// The CSV export from the editor's window (offscreen) against the companion's
// command on the same budget file and the same field values (the pages as the
// file leaves them: no identifier chosen, standard deviation 0): the budget
// opened and the group's report shown beforehand, then the export button
// clicked with the file name answered, which calculates, builds the export
// text, writes the file and fills the Log page.

#include "benchexportfiles.h"
#include "dialogseam.h"
#include "reportcommand.h"
#include "reportoptions.h"
#include "reportwidget.h"
#include "stroveleditor.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
int application_argc = 1;
char application_name[] = "bench_editor_export";
char* application_argv[] = {application_name, nullptr};

void BM_Editor_CSV_Export(benchmark::State& state)
{
    const TBenchExportFile* file =
        Bench_Export_File(static_cast<int>(state.range(0)), EXPRESSIONS_DISTINCT);
    if (!file)
    {
        state.SkipWithError("the generated budget cannot be saved");
        return;
    }
    auto editor = std::make_unique<TStrovelEditor>();
    editor->show();
    editor->Open_Budget_File(file->budget_file);
    auto* chooser = editor->findChild<QComboBox*>(QStringLiteral("group_chooser"));
    auto* page = editor->findChild<TReportWidget*>(QStringLiteral("report_page"));
    auto* button = editor->findChild<QPushButton*>(QStringLiteral("csv_button"));
    auto* log = editor->findChild<QPlainTextEdit*>(QStringLiteral("log_page"));
    const int group = chooser ? chooser->findText(file->group_name) : -1;
    if (group < 0 || !page || !button || !log)
    {
        state.SkipWithError("the window has no report page or no such group");
        return;
    }
    chooser->setCurrentIndex(group);
    emit chooser->activated(group);
    page->Complete_Chart();
    if (!button->isEnabled())
    {
        state.SkipWithError("the report was refused");
        return;
    }

    for (auto _ : state)
    {
        Dialog_Seam::Queue_File_Name(file->csv_file);
        button->click();
        state.PauseTiming();
        page->Complete_Chart();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["log_lines"] = static_cast<double>(log->blockCount());
    Dialog_Seam::Clear_Queue();
}

void BM_Companion_CSV_Export(benchmark::State& state)
{
    const TBenchExportFile* file =
        Bench_Export_File(static_cast<int>(state.range(0)), EXPRESSIONS_DISTINCT);
    TReportOptions options;
    QString error;
    if (!file || !Parse_Report_Arguments(QStringList{file->budget_file} + file->default_arguments,
                                         &options, &error))
    {
        state.SkipWithError("no budget file or arguments");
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
}

} // namespace

BENCHMARK(BM_Editor_CSV_Export)
    ->Arg(100)
    ->Arg(1000)
    ->ArgName("components")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Companion_CSV_Export)
    ->Arg(100)
    ->Arg(1000)
    ->ArgName("components")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    // No display is needed, and none is used if there is one.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(application_argc, application_argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
