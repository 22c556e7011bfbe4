// The report and export commands: the calculation input gathered from the
// pages, the report of a group and its export over the reporting range.

#include "stroveleditor.h"

#include "dialogseam.h"
#include "exportdata.h"
#include "reportgroupwidget.h"
#include "reportwidget.h"
#include "ucchartdata.h"
#include "variablewidget.h"

#include <QDir>
#include <QPlainTextEdit>

#include <memory>
#include <vector>

namespace
{
const int export_kind_pdf = 0;

// The chart of the report just shown, over the reporting range, from a
// snapshot of the budget and of the calculation: it logs nothing and leaves
// the evaluator as the report left it.
void Start_Report_Chart(TReportWidget* page, const TVariableWidget* variables,
                        const TBudget& budget, const TGroupCalculation& calculation,
                        double report_length)
{
    TUcChartRange range;
    range.start = variables->Report_Start();
    range.end = variables->Report_End();
    range.increment = variables->Report_Increment();
    range.report_length = report_length;
    page->Start_Chart(std::unique_ptr<TUcChartJob>(new TUcChartJob(budget, calculation, range)));
}

// The writers' reasons already carry the error prefix of a log line.
QString Reason_Text(const QString& error)
{
    const QString prefix = QStringLiteral("ERR:  ");
    return error.startsWith(prefix) ? error.mid(prefix.size()) : error;
}
} // namespace

void TStrovelEditor::Connect_Report_Page()
{
    calculation.Set_Log_Sink([this](const QStringList& columns) { Log_Columns(columns); });
    connect(report_page, &TReportWidget::Create_Report, this, &TStrovelEditor::Update_Report_View);

    TReportLookup lookup;
    const TBudget* shown_budget = &document.Budget();
    lookup.calibration_due_date =
        [shown_budget](const QString& component, const QString& identifier)
    { return Identifier_Due_Date(*shown_budget, component, identifier); };
    lookup.is_temperature = [shown_budget](const QString& component, const QString& item)
    { return Item_Is_Temperature(*shown_budget, component, item); };
    report_page->Set_Report_Lookup(lookup);
    connect(report_page, &TReportWidget::Create_Export_Report, this,
            &TStrovelEditor::Generate_Export_Report);
}

TCalculationInput TStrovelEditor::Calculation_Input(const QString& group_name) const
{
    TCalculationInput input;
    input.group_name = group_name;
    input.group_items = report_groups_page->Group_Items(group_name);

    const unsigned int count = variables_page->Variable_Count();
    input.variables.reserve(count);
    for (unsigned int index = 0; index < count; ++index)
    {
        const TVariable variable = variables_page->Variable(index);
        TCalculationVariable entry;
        entry.name = variable.name;
        entry.description = variable.description;
        entry.value = variables_page->Reserved_Value(index, &entry.valid);
        input.variables.push_back(entry);
    }
    input.machine_expansion_coefficient = variables_page->Machine_Expansion_Coefficient();

    // Read while the calculation runs: the report still shown holds the choices.
    const TReportWidget* page = report_page;
    input.selected_identifier = [page](const QString& component_name)
    { return page->Selected_Identifier(component_name); };
    return input;
}

void TStrovelEditor::Calculate_Group(const QString& group_name)
{
    calculation.Calculate_Group(Calculation_Input(group_name));
}

bool TStrovelEditor::Generate_Report_Data(double length)
{
    report_page->Begin_Update();
    std::vector<TReportSection> sections;
    if (!calculation.Generate_Report_Data(length, &sections))
    {
        report_page->End_Update();
        report_page->Clear_Report();
        return false;
    }
    for (const TReportSection& section : sections)
        report_page->Add_Section(section);
    report_page->End_Update();
    return true;
}

bool TStrovelEditor::Generate_Export_Data(double length)
{
    return calculation.Generate_Export_Data(length, report_page->Export_Data());
}

void TStrovelEditor::Update_Report_View(QString group_name)
{
    const TLog_Batch batch(this);
    Clear_Log();
    const double length = variables_page->Report_End();
    Calculate_Group(group_name);
    // only now: the calculation took the identifiers from the report still shown
    report_page->Clear_Report();
    if (Generate_Report_Data(length))
    {
        report_page->Show_Uc(length);
        Start_Report_Chart(report_page, variables_page, document.Budget(), calculation, length);
        return;
    }
    Log_Message(QStringLiteral("ERR:  Cannot generate report data."));
    View_Log();
    report_page->Reset_Selection();
}

void TStrovelEditor::Generate_Export_Report(QString group_name)
{
    Clear_Log();
    const double start = variables_page->Report_Start();
    const double end = variables_page->Report_End();
    const double increment = variables_page->Report_Increment();

    std::vector<double> lengths;
    QString range_error;
    if (!Export_Lengths(start, end, increment, &lengths, &range_error))
    {
        Log_Message(range_error);
        View_Log();
        return;
    }

    const bool pdf = report_page->Export_Kind() == export_kind_pdf;
    const QString export_file = TDialogSeam::Save_File_Name(
        this,
        pdf ? QStringLiteral("Enter the name of the PDF to create")
            : QStringLiteral("Enter the name of the CSV to create"),
        file_directory,
        pdf ? QStringLiteral("PDF Files (*.pdf)") : QStringLiteral("CSV files (*.csv)"));
    if (export_file.isEmpty())
        return;

    const TLog_Batch batch(this);
    Calculate_Group(group_name);
    report_page->Clear_Export();
    for (const double length : lengths)
    {
        if (!Generate_Export_Data(length))
        {
            Log_Message(QStringLiteral("ERR:  Cannot generate export data."));
            View_Log();
            return;
        }
    }

    report_page->Calculate_Export_Uc();
    report_page->Build_Export_Text();
    const bool written =
        pdf ? report_page->Write_PDF(export_file) : report_page->Write_CSV(export_file);
    if (!written)
    {
        // A file that was not written must not pass for an export that worked.
        const QString reason = Reason_Text(report_page->Last_Write_Error());
        QString message = QStringLiteral("ERR:  Export not written to %1")
                              .arg(QDir::toNativeSeparators(export_file));
        if (!reason.isEmpty())
            message += QStringLiteral(":  ") + reason;
        Log_Message(message);
        View_Log();
    }
}
