#ifndef STROVEL_REPORTWIDGET_H
#define STROVEL_REPORTWIDGET_H

#include "exportdata.h"
#include "reportrecords.h"
#include "reportworkflow.h"
#include "ucchartdata.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class TContributionChartWidget;
class TOptionEditorWidget;
class TUcChartWidget;

// What the page looks up in the budget for what it shows beside the table;
// the main window answers from its budget. Missing functions look up nothing.
struct TReportLookup
{
    // the due-date text ("MMM d yyyy") of a component's identifier; empty for none
    std::function<QString(const QString& component_name, const QString& identifier)>
        calibration_due_date;
};

// The "Report" page: the user picks a report group, the main window calculates
// it and fills the page with one section per reported component, each with an
// identifier chooser row and its item rows; the page combines the rows into the
// Uc line. It also holds the export data and forwards the writers to it.
//
// The main window fills a report as Clear_Report, Begin_Update, Add_Section for
// every section, End_Update and, on success, Show_Uc and Start_Chart.
//
// Beyond the table the page shows the expanded uncertainty under the Uc line,
// a chart of Uc and U against length over the reporting range, the shares of
// Uc^2 beside it, and a warning on identifiers whose calibration is overdue.
class TReportWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TReportWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TReportWidget() override;

    // Refills the chooser; keeps the chosen group when a group of exactly that
    // name is still there. Emits nothing.
    void Set_Group_Names(const QStringList& names);
    // Puts the chooser back on "<no selection>"; emits nothing.
    void Reset_Selection();
    // The chooser's current text: the group being reported.
    QString Group_Name() const;

    // The identifier shown for the component; empty when no section has it.
    QString Selected_Identifier(const QString& component_name) const;
    // The identifier shown for each component of the report.
    QHash<QString, QString> Identifier_Choices() const;

    void Begin_Update();
    void End_Update();
    void Clear_Report();
    void Add_Section(const TReportSection& section);
    // Writes the combined standard uncertainty of the shown group sections,
    // the expanded uncertainty under it and the shares of Uc^2.
    void Show_Uc(double length);
    // Replaces the report shown by a generated one: Clear_Report,
    // Begin_Update, Add_Section for each section, End_Update and Show_Uc.
    void Show_Report(const TReportResult& result);

    void Set_Report_Lookup(const TReportLookup& lookup);

    // Charts the report just shown. The job computes one length after another
    // on a thread of its own, so that the table of a large budget is on
    // screen at once; the next Clear_Report drops it. A report with an "ERR"
    // row is not charted.
    void Start_Chart(std::unique_ptr<TUcChartJob> job);
    bool Chart_Pending() const { return chart_run != nullptr; }
    // Finishes a pending chart at once.
    void Complete_Chart();
    const TUcChartData& Chart_Data() const;
    const TContributionData& Contribution_Data() const;
    QString Expanded_Text() const;

    const std::vector<TReportSection>& Sections() const { return d_sections; }
    QString Uc_Text() const;
    // the kind of the last export asked for
    enum TExportKind
    {
        EXPORT_PDF = 0,
        EXPORT_CSV = 1
    };
    TExportKind Export_Kind() const { return export_kind; }

    void Clear_Export();
    void Add_Export_Section(const TReportSection& section, double length);
    void Add_Export_Variable(const TExportVariable& variable);
    void Calculate_Export_Uc();
    void Build_Export_Text();
    // Both writers name the group by the chooser's current text. On failure
    // they return false and Last_Write_Error() tells why ("ERR:  ...").
    bool Write_CSV(const QString& file_name);
    bool Write_PDF(const QString& file_name);

    const TExportData& Export_Data() const { return export_data; }
    // the export data that the export generation fills, length by length
    TExportData& Export_Data() { return export_data; }
    QString Last_Write_Error() const { return last_write_error; }
    // Set when the last writer had to write its file in place, for the log.
    QString Last_Write_Note() const { return last_write_note; }

signals:
    void Create_Report(QString group_name);
    void Create_Export_Report(QString group_name);

public slots:
    void Refresh();

private slots:
    void Generate_PDF();
    void Generate_CSV();
    void Generate_Report();
    void Identifier_Selection_Changed(int row, QString text);
    // the chart's thread has computed more
    void Chart_Progressed();

private:
    // the expanded uncertainty line, the shares of Uc^2 and their tooltips
    void Show_Extras(double length);
    void Stop_Chart();

    void Set_Exports_Enabled(bool enabled);
    void Request_Export(TExportKind kind);

    QComboBox* group_chooser = nullptr;
    TOptionEditorWidget* report_tree = nullptr;
    QPushButton* pdf_button = nullptr;
    QPushButton* csv_button = nullptr;
    QLabel* uc_label = nullptr;
    QLabel* expanded_label = nullptr;
    TUcChartWidget* uc_chart = nullptr;
    TContributionChartWidget* contribution_chart = nullptr;
    std::unique_ptr<TUcChartRun> chart_run;
    TReportLookup report_lookup;
    bool saved_signal_state = false;
    std::vector<TReportSection> d_sections;
    TExportKind export_kind = EXPORT_PDF;
    TExportData export_data;
    QString last_write_error;
    QString last_write_note;
};

#endif
