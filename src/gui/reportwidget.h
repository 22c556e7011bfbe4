#ifndef STROVEL_REPORTWIDGET_H
#define STROVEL_REPORTWIDGET_H

#include "conformitystatements.h"
#include "montecarlo.h"
#include "reportrecords.h"
#include "reportsummary.h"
#include "reportworkflow.h"
#include "ucchartjob.h"

#include <QHash>
#include <QSignalBlocker>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TContributionChartWidget;
class TMonteCarloWidget;
class TOptionEditorWidget;
class TUcChartWidget;

// What the page looks up in the budget for what it shows beside the table;
// the main window answers from its budget. Missing functions look up nothing.
struct TReportLookup
{
    // the due-date text ("MMM d yyyy") of a component's identifier; empty for none
    std::function<QString(const QString& component_name, const QString& identifier)>
        calibration_due_date;
    // Uc and nu_eff of the group last reported at a length (which need not be
    // one of the range), for a deviation measured there; U at the probability
    std::function<TMeasuredDeviation(double length, double deviation, double probability)> measure;
};

// The "Report" page: the user picks a report group, the main window calculates
// it and fills the page with one section per reported component, each with an
// identifier chooser row and its item rows; the page combines the rows into the
// Uc line. Its export buttons ask the main window for an export, which the
// window makes and writes.
//
// The main window fills a report as Clear_Report, Add_Section for every
// section while a TReportUpdate lives, and, on success, Show_Uc and
// Start_Chart.
//
// Beyond the table the page shows the expanded uncertainty under the Uc line
// for the coverage probability chosen beside it, with k from the effective
// degrees of freedom; the CMC statements over the reporting range under it; a
// chart of Uc and U against length over the range, the shares of Uc^2 beside
// it, and a warning on identifiers whose calibration is overdue. The "Monte
// Carlo" button checks U by the propagation of distributions on a thread of
// its own; its result belongs to the report and probability it was run for.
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

    // While it lives, sections are added: the report tree emits nothing (its
    // chooser rows are being built) and the exports are on unless a section
    // turns them off. At its end the columns fit what was added.
    class TReportUpdate
    {
    public:
        explicit TReportUpdate(TReportWidget* owner);
        ~TReportUpdate();
        TReportUpdate(const TReportUpdate&) = delete;
        TReportUpdate& operator=(const TReportUpdate&) = delete;

    private:
        TReportWidget* page;
        const QSignalBlocker tree_blocker;
    };

    void Clear_Report();
    void Add_Section(const TReportSection& section);
    // Writes the combined standard uncertainty of the shown group sections,
    // the expanded uncertainty under it and the shares of Uc^2.
    void Show_Uc(double length);
    // Replaces the report shown by a generated one: Clear_Report, Add_Section
    // for each section in one TReportUpdate, and Show_Uc.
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
    // the two CMC statements over the range, once the chart is complete
    QString Cmc_Text() const;

    // The coverage probability of U, the CMC statements and the Monte Carlo
    // intervals: one of Coverage_Choices(), 95.45 % at first. Choosing another
    // works the lines out again from what is shown; no report is made anew.
    double Coverage_Probability() const;
    // Chooses the entry of the probability; false, changing nothing, when
    // there is none.
    bool Set_Coverage_Probability(double probability);

    // The tolerance and decision rule of the group reported, as its report
    // request holds them; the window gives them before each report.
    void Set_Group_Conformity(const TConformityChoice& choice);
    // The rule of the conformity lines: the group's, unless one is chosen
    // for this report on the page (DECISION_* or -1 for the group's).
    void Set_Decision_Rule_Choice(int rule);
    TConformityChoice Conformity_Choice() const;
    // the conformity lines under the U line (empty without a tolerance),
    // and the line of the deviation judged last
    QString Conformity_Text() const;
    QString Measured_Text() const;
    // Judges a deviation at a length as the page's fields and button do.
    void Judge_Measured(const QString& length_text, const QString& deviation_text);
    // The deviation judged on the page, as (length in mm, deviation); none
    // when nothing is judged.
    std::vector<std::pair<double, double>> Measured_Deviations() const;

    // The Monte Carlo check of the report shown, as the button starts it.
    void Start_Monte_Carlo();
    bool Monte_Carlo_Pending() const { return monte_carlo_run != nullptr; }
    // Waits for a pending check and shows its result.
    void Complete_Monte_Carlo();
    // the last finished check of the report shown (status REFUSED when none)
    const TMonteCarloResult& Monte_Carlo_Result() const;
    QString Monte_Carlo_Line() const;
    // M and the seed of the checks to come (10^6 and a fixed seed at first,
    // so that a check run again shows the same numbers).
    void Set_Monte_Carlo_Options(std::uint64_t draws, std::uint64_t seed);

    const std::vector<TReportSection>& Sections() const { return d_sections; }
    QString Uc_Text() const;
    // the kind of the last export asked for
    enum TExportKind
    {
        EXPORT_PDF = 0,
        EXPORT_CSV = 1
    };
    TExportKind Export_Kind() const { return export_kind; }

    // The paper of the budget report: A4, or US Letter. Setting it emits nothing.
    bool Letter_Paper() const;
    void Set_Letter_Paper(bool letter);

signals:
    void Create_Report(QString group_name);
    void Create_Export_Report(QString group_name);
    // the budget report of the group at the reporting length
    void Create_Budget_Report(QString group_name);
    // the user chose another paper for the budget report
    void Paper_Changed(bool letter);

public slots:
    void Refresh();

private slots:
    void Generate_PDF();
    void Generate_CSV();
    void Generate_Budget_Report();
    void Generate_Report();
    void Identifier_Selection_Changed(int row, QString text);
    // the chart's thread has computed more
    void Chart_Progressed();
    void Coverage_Changed(int index);
    void Cancel_Monte_Carlo();
    // the check's thread has drawn more, or has finished
    void Monte_Carlo_Progressed();
    void Decision_Rule_Changed(int index);
    void Measured_Requested();

private:
    // the expanded uncertainty line, the shares of Uc^2 and their tooltips
    void Show_Extras(double length);
    void Stop_Chart();
    // the U line for the shown sections at the chosen probability
    void Show_Expanded();
    // the chart with the chosen probability, and the CMC lines from it
    void Show_Chart(const TUcChartData& chart);
    void Show_Cmc();
    // Stops a pending check and forgets the last one: they belong to a
    // report or a probability no longer shown.
    void Clear_Monte_Carlo();
    void Stop_Monte_Carlo();
    void Show_Monte_Carlo_Idle();
    void Finish_Monte_Carlo();

    // the conformity row: the lines, the rule chooser, the measured deviation
    QWidget* Make_Conformity_Panel();
    void Show_Conformity();
    void Clear_Conformity();
    void Set_Exports_Enabled(bool enabled);
    void Request_Export(TExportKind kind);

    QComboBox* group_chooser = nullptr;
    TOptionEditorWidget* report_tree = nullptr;
    QPushButton* pdf_button = nullptr;
    QPushButton* csv_button = nullptr;
    QPushButton* budget_report_button = nullptr;
    QComboBox* paper_chooser = nullptr;
    QLabel* uc_label = nullptr;
    QLabel* expanded_label = nullptr;
    // the correlations among the rows and how the shares read with them;
    // hidden without correlations
    QLabel* correlation_label = nullptr;
    QComboBox* coverage_chooser = nullptr;
    QLabel* cmc_label = nullptr;
    QPushButton* monte_carlo_button = nullptr;
    QProgressBar* monte_carlo_progress = nullptr;
    QPushButton* monte_carlo_cancel = nullptr;
    QLabel* monte_carlo_label = nullptr;
    QLabel* conformity_label = nullptr;
    QComboBox* decision_rule_chooser = nullptr;
    QLineEdit* measured_length_field = nullptr;
    QLineEdit* measured_deviation_field = nullptr;
    QPushButton* measured_button = nullptr;
    QLabel* measured_label = nullptr;
    QWidget* conformity_panel = nullptr;
    TConformityChoice group_conformity;
    // the deviation judged last, until the report changes; its U follows p
    bool has_measured = false;
    double measured_length = 0.0;
    double measured_deviation = 0.0;
    // what the model found where it was measured, at the probability it was
    // found for: the chart's progress does not evaluate the group again
    std::vector<TMeasuredDeviation> measured_found;
    double measured_probability = -1.0;
    TUcChartWidget* uc_chart = nullptr;
    TContributionChartWidget* contribution_chart = nullptr;
    TMonteCarloWidget* monte_carlo_chart = nullptr;
    std::unique_ptr<TUcChartRun> chart_run;
    std::unique_ptr<TMonteCarloRun> monte_carlo_run;
    // the reporting length of the report shown; none before Show_Uc
    bool report_shown = false;
    double report_length = 0.0;
    std::uint64_t monte_carlo_draws = Default_Monte_Carlo_Draws;
    std::uint64_t monte_carlo_seed = Default_Monte_Carlo_Seed;
    TReportLookup report_lookup;
    std::vector<TReportSection> d_sections;
    // the rows that enter Uc and their correlated pairs (Show_Report)
    QStringList d_row_names;
    std::vector<TRowCorrelation> d_correlations;
    TExportKind export_kind = EXPORT_PDF;
};

#endif
