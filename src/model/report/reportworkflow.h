#ifndef STROVEL_REPORTWORKFLOW_H
#define STROVEL_REPORTWORKFLOW_H

#include "groupcalculation.h"
#include "logline.h"
#include "reportrecords.h"
#include "reportrequest.h"
#include "strovel.h"

#include <QString>
#include <QStringList>

#include <vector>

class TExportData;

// A report of the group at the end of the reporting range.
struct TReportResult
{
    double length = 0.0;
    // false when linear and temperature items are mixed in the group; the
    // sections are empty then
    bool generated = false;
    std::vector<TReportSection> sections; // variable sections first
    // one "ERR:  " line for each thing that keeps the report from a sound Uc:
    // a group item that cannot be identified, a variable or an item without
    // a value. The report is shown with them, but cannot be exported.
    QStringList errors;
    bool temperature = false; // a group of temperature contributors
    // the rows that enter Uc ("Component - Item", in table order) and the
    // correlated pairs among them, which every statement of Uc uses
    QStringList row_names;
    std::vector<TRowCorrelation> correlations;

    bool Exportable() const { return generated && errors.isEmpty(); }
};

// An export of the group over the reporting range.
struct TExportResult
{
    // true when the export data is complete and sound and its text is built;
    // only then may a file be written
    bool generated = false;
    int length_count = 0;
    // the "ERR:  " lines of the refusal, as logged: the range check, or each
    // item, variable and group item in the way with the first length where
    // it fails, then "ERR:  Cannot generate export data."
    QStringList errors;
};

// The report and export workflow of a group, shared by the editor and the
// command-line companion so that both state every rule once and cannot
// drift apart: it values the variables from the request, runs the group
// calculation, generates the report or the export with its log lines, and
// returns results and errors as data. Writing files and showing results are
// the callers' part.
class TReportWorkflow
{
public:
    explicit TReportWorkflow(TBudget& budget, TLogSink log = TLogSink());

    void Set_Log_Sink(TLogSink log);

    // The calculation input of a request: the variables valued as the
    // variables page values them, the identifier choices, the machine
    // expansion coefficient.
    static TCalculationInput Calculation_Input(const TReportRequest& request);

    // Checks the reporting range of an export; false, with the refusal
    // logged and in `error`, when it is refused. `lengths` and `error` are
    // required.
    bool Check_Range(const TReportRequest& request, std::vector<double>* lengths, QString* error);

    // A report or an export for which memory runs out is refused with a
    // line that says so, as any other refusal.
    TReportResult Report(const TReportRequest& request);

    // Fills `data` over the range, and builds its Uc points and export text
    // when the export is sound. No file is written here. `data` is required.
    TExportResult Export(const TReportRequest& request, TExportData* data);

    // The refusal of coefficients among the group's rows that cannot hold
    // together, "ERR:  Impossible correlations: ..." naming the rows; empty
    // when they can. Read after Calculate_Group.
    static QString Correlation_Refusal(const TGroupCalculation& calculation);

    // the calculation of the last report or export (the chart follows it)
    const TGroupCalculation& Calculation() const { return calculation; }

private:
    void Log(const QString& line) const;
    void Log_Refusal(const QStringList& errors) const;
    TReportResult Make_Report(const TReportRequest& request);
    TExportResult Make_Export(const TReportRequest& request, TExportData* data);

    TLogSink log_sink;
    TGroupCalculation calculation;
};

#endif
