#ifndef STROVEL_BUDGETREPORTDATA_H
#define STROVEL_BUDGETREPORTDATA_H

#include "conformitystatements.h"
#include "montecarlo.h"
#include "reportrequest.h"
#include "reportworkflow.h"
#include "strovel.h"
#include "ucchartdata.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The budget report of a group at the reporting length: everything a
// laboratory files with its procedure, as plain texts and numbers, gathered
// from the results the Report page and the companion state (the U line, the
// shares, the CMC statements, the Monte Carlo text). The document writers in
// the PDF layer lay it out; nothing here is laid out or drawn.

// One titled part of the report: paragraphs, then a table, then notes under it.
struct TBudgetReportSection
{
    QString title;
    QStringList paragraphs;
    // no header: no table
    QStringList table_header;
    std::vector<QStringList> table_rows;
    // columns of numbers, set to the right
    std::vector<int> numeric_columns;
    // the columns' widths in per cent of the page's width; none: as the texts need
    std::vector<int> column_percent;
    // the table's last row sums up the others: its label spans the empty cells after it
    bool total_row = false;
    // paragraphs after the table, then notes in small type
    QStringList closing;
    QStringList notes;
    // the Uc/U chart over the range follows the table
    bool chart = false;
};

// One contributor of the budget table with the numbers its texts come from.
struct TBudgetReportRow
{
    QString component_name;
    QString item_name;
    double value = 0.0;   // the row's standard uncertainty (mm or degrees C)
    QString value_text;   // printed, in µm or degrees C
    double share = 0.0;   // of uc^2, 0..1, as the Report page's shares
    int share_tenths = 0; // printed share in tenths of a per cent
    QString share_text;   // "62.3"
    double degrees_of_freedom = 0.0;
};

struct TBudgetReportData
{
    // false when the report cannot be given; `errors` says why ("ERR:  ")
    bool valid = false;
    QStringList errors;

    QString title; // "Uncertainty budget: End gauge 50 mm"
    QString group_name;
    QString budget_file_name; // the file's name without its folder
    // (label, text) lines under the title: group, file, revision, date, program
    std::vector<std::pair<QString, QString>> heading;
    QString footer; // program and report date, for the running foot of a page
    double length = 0.0;
    bool temperature = false;
    QString unit; // "µm" or "°C"

    TBudgetReportSection conditions;
    TBudgetReportSection equipment;
    TBudgetReportSection budget;
    std::vector<TBudgetReportRow> rows; // the budget table's contributors
    TBudgetReportSection results;
    TBudgetReportSection cmc;
    TUcChartData chart; // complete, at the report's probability
    TBudgetReportSection monte_carlo;

    // Sections that later features state. Correlations (the pairs of
    // contributors with their r) belong after the budget table; the
    // conformity statements (decision rules) after the CMC and Monte Carlo
    // parts. A feature appends its TBudgetReportSection to the list; the
    // writers lay out every section the same way.
    std::vector<TBudgetReportSection> after_budget;  // Correlations
    std::vector<TBudgetReportSection> after_results; // Conformity

    QStringList signature_lines;
};

// Every section in the order of the document.
std::vector<const TBudgetReportSection*> Budget_Report_Sections(const TBudgetReportData& data);

// Where the report is asked for, beyond the report request.
struct TBudgetReportSource
{
    QString budget_file;          // the budget's file; empty for a budget never saved
    bool unsaved_changes = false; // the budget differs from its file
    QDate date;                   // the date of the report; today when not valid
    double probability = Default_Coverage_Probability;
    // The Monte Carlo check of this report: called with the report's result
    // when it is to be stated; none when it was not run. A result that is
    // not MONTE_CARLO_DONE is stated as the check's own line says it.
    std::function<TMonteCarloResult(const TReportResult& result)> monte_carlo;
    // The tolerance and rule the conformity is judged by (none: no
    // conformity section), and the deviations measured, as (length in mm,
    // deviation in the stated unit).
    TConformityChoice conformity;
    std::vector<std::pair<double, double>> measured;
};

// Runs the report of the request through the workflow, checks the range and
// computes the chart over it, and gathers the report data. A report with an
// ERR row or an impossible range gives data that is not valid, with the
// workflow's errors (the range refusal is logged by the workflow).
TBudgetReportData Make_Budget_Report_Data(TReportWorkflow& workflow, const TBudget& budget,
                                          const TReportRequest& request,
                                          const TBudgetReportSource& source);

// The revision a budget file states (its File_Revision: the date of its
// last save); empty when it states none or cannot be read.
QString Budget_File_Revision(const QString& file_name);

// Standard uncertainties as the budget table prints them, in the stated
// unit (µm or degrees C), from the rows' signed values: the magnitude, since
// the sensitivity beside it carries the sign. Each has at least two
// significant digits and at least one decimal more than uc written with two;
// while the printed values, combined with the coefficients among the rows
// (none: their root sum of squares), would round to another uc than the
// values themselves, every value gets one decimal more (at most six more).
QStringList Budget_Value_Texts(const std::vector<double>& stated_values, const QString& uc_text,
                               const std::vector<TRowCorrelation>& pairs);

// Shares in tenths of a per cent that add up to exactly 1000 (100.0 %): each
// share rounded down, and the tenths left over given to the largest
// remainders (equal remainders in table order). Empty when the shares add up
// to nothing.
std::vector<int> Largest_Remainder_Tenths(const std::vector<double>& shares);

// "Strovel Editor 1.2.3"
QString Budget_Report_Program();

#endif
