// The report and export commands: the request built from the document and the
// report page's choices, the report of a group and its export over the
// reporting range, both run by the model's report workflow, and the export
// files written from the window's export data.

#include "stroveleditor.h"

#include "budgetlookups.h"
#include "budgetreport.h"
#include "budgetreportdata.h"
#include "dialogseam.h"
#include "exportdata.h"
#include "exportfile.h"
#include "reportwidget.h"
#include "ucchartjob.h"
#include "variablewidget.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

#include <memory>
#include <vector>

namespace
{
// The window takes no input while an export of a large budget runs, for a
// few seconds; the cursor says so.
class TWaitCursor
{
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The chart of the report just shown, over the reporting range, from a
// snapshot of the budget and of the report's calculation: it logs nothing and
// leaves the evaluator as the report left it.
void Start_Report_Chart(TReportWidget* page, const TReportRequest& request, const TBudget& budget,
                        const TGroupCalculation& calculation, double report_length)
{
    TUcChartRange range;
    range.start = request.start;
    range.end = request.end;
    range.increment = request.increment;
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
    workflow.Set_Log_Sink([this](const QStringList& columns) { Log_Columns(columns); });
    connect(report_page, &TReportWidget::Create_Report, this, &TStrovelEditor::Update_Report_View);
    // whoever changed the document: an edit, an undo or a redo
    connect(&document, &TBudgetDocument::Changed, this, [this]() { Budget_Changed(); });

    TReportLookup lookup;
    const TBudget* shown_budget = &document.Budget();
    lookup.calibration_due_date =
        [shown_budget](const QString& component, const QString& identifier)
    { return Identifier_Due_Date(*shown_budget, component, identifier); };
    // the calculation of the report shown, as its chart was started from
    lookup.measure = [this](double length, double deviation, double probability)
    {
        return Measured_Deviation(document.Budget(), workflow.Calculation(), length, deviation,
                                  probability);
    };
    report_page->Set_Report_Lookup(lookup);
    connect(report_page, &TReportWidget::Create_Export_Report, this,
            &TStrovelEditor::Generate_Export_Report);
    connect(report_page, &TReportWidget::Create_Budget_Report, this,
            &TStrovelEditor::Generate_Budget_Report);
    connect(report_page, &TReportWidget::Paper_Changed, this,
            [this](bool letter) { session.Set_Letter_Paper(letter); });
}

TReportRequest TStrovelEditor::Report_Request(const QString& group_name) const
{
    TReportChoices choices;
    choices.start = variables_page->Report_Start();
    // the choices of the report still shown
    choices.identifiers = report_page->Identifier_Choices();
    return Build_Report_Request(document, group_name, choices);
}

void TStrovelEditor::Budget_Changed()
{
    // What the report page shows must always be what an export of this moment
    // would write. A report not in view is made anew when its page is shown;
    // one in view is made anew once the edit is complete.
    if (report_refresh_pending || !tab_widget || tab_widget->currentIndex() != PAGE_REPORT)
        return;
    report_refresh_pending = true;
    QTimer::singleShot(0, this,
                       [this]()
                       {
                           report_refresh_pending = false;
                           if (tab_widget->currentIndex() == PAGE_REPORT)
                               report_page->Refresh();
                       });
}

void TStrovelEditor::Update_Report_View(QString group_name)
{
    const TLogBatch batch(this);
    Clear_Log();
    const TReportRequest request = Report_Request(group_name);
    const TReportResult result = workflow.Report(request);
    if (!result.generated)
    {
        report_page->Clear_Report();
        View_Log();
        report_page->Reset_Selection();
        return;
    }
    report_page->Set_Group_Conformity(request.conformity);
    report_page->Show_Report(result);
    Start_Report_Chart(report_page, request, document.Budget(), workflow.Calculation(),
                       result.length);
}

void TStrovelEditor::Generate_Export_Report(QString group_name)
{
    Clear_Log();
    const TReportRequest request = Report_Request(group_name);
    std::vector<double> lengths;
    QString range_error;
    if (!workflow.Check_Range(request, &lengths, &range_error))
    {
        View_Log();
        return;
    }

    const bool pdf = report_page->Export_Kind() == TReportWidget::EXPORT_PDF;
    const QString export_file = Ask_Export_File_Name(pdf);
    if (export_file.isEmpty())
        return;

    const TWaitCursor wait;
    const TLogBatch batch(this);
    const TExportResult result = workflow.Export(request, &export_data);
    if (!result.generated)
    {
        View_Log();
        return;
    }

    const TExportWrite write = Write_Export_File(export_data, pdf, request.group_name, export_file);
    if (write.written)
    {
        if (!write.note.isEmpty())
            Log_Message(write.note);
        Show_Export_Status(result.length_count, export_file);
    }
    else
    {
        // A file that was not written must not pass for an export that worked.
        const QString reason = Reason_Text(write.error);
        QString message = QStringLiteral("ERR:  Export not written to %1")
                              .arg(QDir::toNativeSeparators(export_file));
        if (!reason.isEmpty())
            message += QStringLiteral(":  ") + reason;
        Log_Message(message);
        View_Log();
    }
}

void TStrovelEditor::Generate_Budget_Report(QString group_name)
{
    Clear_Log();
    const TReportRequest request = Report_Request(group_name);
    // An impossible range is refused before a name is asked for.
    std::vector<double> lengths;
    QString range_error;
    if (!workflow.Check_Range(request, &lengths, &range_error))
    {
        Log_Message(QStringLiteral("ERR:  Cannot generate the budget report."));
        View_Log();
        return;
    }
    const QString report_file = Ask_Budget_Report_File_Name();
    if (report_file.isEmpty())
        return;
    TBudgetReportFormat format = BUDGET_REPORT_PDF;
    QString error;
    if (!Budget_Report_Format_Of(report_file, &format, &error))
    {
        Log_Message(error);
        View_Log();
        return;
    }

    const TWaitCursor wait;
    const TLogBatch batch(this);
    TBudgetReportSource source;
    source.budget_file = file_name;
    source.unsaved_changes = Is_Modified();
    source.probability = report_page->Coverage_Probability();
    source.conformity = report_page->Conformity_Choice();
    source.measured = report_page->Measured_Deviations();
    // the check shown on the page belongs to this report and probability
    report_page->Complete_Monte_Carlo();
    if (!report_page->Monte_Carlo_Line().isEmpty())
    {
        const TMonteCarloResult check = report_page->Monte_Carlo_Result();
        source.monte_carlo = [check](const TReportResult&) { return check; };
    }
    const TBudgetReportData report =
        Make_Budget_Report_Data(workflow, document.Budget(), request, source);
    if (!report.valid)
    {
        // the workflow has logged its own lines
        Log_Message(report.errors.last());
        View_Log();
        return;
    }

    QString note;
    const TReportPaper paper = report_page->Letter_Paper() ? REPORT_PAPER_LETTER : REPORT_PAPER_A4;
    if (!Write_Budget_Report(report, report_file, paper, &error, &note))
    {
        QString message = QStringLiteral("ERR:  Budget report not written to %1")
                              .arg(QDir::toNativeSeparators(report_file));
        const QString reason = Reason_Text(error);
        if (!reason.isEmpty())
            message += QStringLiteral(":  ") + reason;
        Log_Message(message);
        View_Log();
        return;
    }
    if (!note.isEmpty())
        Log_Message(note);
    Show_Status(QStringLiteral("Wrote the budget report to %1")
                    .arg(QDir::toNativeSeparators(QFileInfo(report_file).fileName())));
}
