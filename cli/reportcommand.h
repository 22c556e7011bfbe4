#ifndef STROVEL_REPORTCOMMAND_H
#define STROVEL_REPORTCOMMAND_H

#include "budgetdocument.h"
#include "conformance.h"
#include "groupcalculation.h"
#include "logline.h"
#include "reportlog.h"
#include "reportoptions.h"
#include "reportrecords.h"
#include "reportworkflow.h"
#include "strovel.h"
#include "ucchartdata.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

class TSafeFileSet;

class QTextStream;

// Exit status of strovel-report.
enum TReportExit
{
    REPORT_EXIT_SUCCESS = 0,
    // the calculation or the export failed
    REPORT_EXIT_FAILED = 1,
    // a usage error, or a budget file that cannot be read or written
    REPORT_EXIT_USAGE = 2
};

// The report page's table as text: the seven column headings, then per section
// with rows its chooser row (component and chosen identifier) and its item
// rows, in columns as wide as their contents.
QStringList Report_Lines(const std::vector<TReportSection>& sections);

// The report page's Uc line for the report's sections at its length, with
// the correlations among its rows.
QString Report_Uc_Line(const TReportResult& result);
// The report page's U line at coverage probability p, with k from the rows'
// degrees of freedom.
QString Report_Expanded_Line(const TReportResult& result, double probability);

// Text from a budget file made safe for one line of a terminal: control
// characters (line breaks, tabs, C1 controls) become blanks.
QString Terminal_Text(const QString& text);

// Carries out one parsed command line of strovel-report on a budget file,
// through the same model code as the editor: the group calculation, the export
// data and its writers, and the budget file operations. Results go to `out`,
// error messages to `err`.
class TReportCommand
{
public:
    TReportCommand(QTextStream& output, QTextStream& errors);

    // The exit status of the run (TReportExit). A run for which memory runs
    // out stops with a message; it writes no export, only its log.
    int Run(const TReportOptions& options);

private:
    int Run_Command(const TReportOptions& options);
    int Out_Of_Memory(const TReportOptions& options);
    bool Load(const QString& file_name);
    int List();
    int Group(const TReportOptions& options);
    int Save_As(const QString& file_name);

    int Report(const TReportOptions& options, const TReportRequest& request);
    // The CMC statements of U over the range (the chart's, at the report's
    // probability) and the Monte Carlo check after the report; false when
    // none could be given.
    bool Print_Cmc(const TUcChartData& chart);
    bool Print_Monte_Carlo(const TReportOptions& options, const TReportResult& result);
    // The statements of conformity with the tolerance of `choice` after the
    // U line; false when a statement could not be made.
    bool Print_Conformity(const TReportOptions& options, const TConformityChoice& choice,
                          const TReportWorkflow& workflow, const TReportResult& result,
                          const TUcChartData& chart);
    int Export(const TReportOptions& options, const TReportRequest& request);
    int Budget_Report(const TReportOptions& options, const TReportRequest& request);
    // The status, once the log file (if asked for) is written.
    int Finish(const TReportOptions& options, int status);
    // Commits the staged outputs after the log is staged, then finishes.
    int Commit_Outputs(const TReportOptions& options, TSafeFileSet& outputs);
    bool Resolve_Identifiers(const QStringList& choices, QMap<QString, QString>* identifiers);
    void Export_Not_Written(const QString& file_name, const QString& reason);
    // Starts the log file of --log, if there is one.
    void Begin_Log(const TReportOptions& options);
    // Commits the log file of --log.
    bool Write_Log(const QString& file_name);
    void Log_Not_Written(const QString& file_name, const QString& reason);
    void Error(const QString& text);
    void Log_Columns(const QStringList& columns);
    // where the workflow logs: the lines of --log, or nowhere without it
    TLogSink Log_Sink(const TReportOptions& options);

    QTextStream& out;
    QTextStream& err;
    // The budget file as the editor holds it, read through the same document.
    TBudgetDocument document;
    TBudget& budget = document.Calculation_Budget();
    const std::vector<TVariable>& variables = document.Variables();
    const std::vector<TReportGroup>& groups = document.Groups();
    const TUserInput& user_input = document.User_Input();

    // the lines the Log page would hold, as they come
    TReportLog log;
};

#endif
