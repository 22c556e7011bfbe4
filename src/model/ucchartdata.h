#ifndef STROVEL_UCCHARTDATA_H
#define STROVEL_UCCHARTDATA_H

#include "cmc.h"
#include "coverage.h"
#include "exportdata.h"
#include "groupcalculation.h"
#include "reportrecords.h"
#include "runcompletion.h"
#include "strovel.h"
#include "vector2.h"

#include <QDate>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What the report page shows beyond the budget table: Uc and U against length
// over the reporting range, the expanded uncertainty at the reporting length,
// each row's share of Uc^2 and the identifiers whose calibration is overdue.
// None of it writes a log line.

// The combined standard uncertainty of the group sections (variable sections
// do not enter it). False when a group row has no value or a section is not
// sound; `uc` is required and is 0.0 then.
bool Combined_Uncertainty(const std::vector<TReportSection>& sections, double* uc);

// True when the report's group is made of temperature contributors.
bool Sections_Are_Temperature(const std::vector<TReportSection>& sections);

// The report's Uc line: "Uc at length %1 mm: %2 mm" (3 and 4 decimals; °C for
// a temperature group), or "Uc at length %1 mm: ERR" when a group row has no
// value or a section is not sound. When the four decimals show fewer than
// two significant digits of a Uc above 0, Uc follows with two of them in µm
// (°C for a temperature group): "Uc at length 50.000 mm: 0.0000 mm (0.032 µm)".
QString Uc_Line_Text(const std::vector<TReportSection>& sections, double length);

// The expanded uncertainty line: "U (k = 2) at length 50.000 mm: 0.064 µm",
// in degrees C for a temperature group; ERR whenever Combined_Uncertainty fails.
QString Expanded_Uncertainty_Text(const std::vector<TReportSection>& sections, double length,
                                  bool temperature);

// --- contributions -------------------------------------------------------------

struct TContribution
{
    QString component_name;
    QString item_name;
    QString identifier;
    int section_index = -1; // position in the report's sections
    int row_index = -1;     // position in the section's rows
    double value = 0.0;     // the row's standard uncertainty
    double share = 0.0;     // value^2 / Uc^2, 0..1
};

struct TContributionData
{
    double length = 0.0;
    // every row that enters Uc, largest share first (equal shares in table order)
    std::vector<TContribution> contributions;
    // why there are no shares although a report is shown; empty otherwise
    QString empty_reason;
};

TContributionData Calculate_Contributions(const std::vector<TReportSection>& sections,
                                          double length);
// "12.3 %"
QString Share_Text(double share);
// "Component - Item", as group items of Individual components are named
QString Contribution_Label(const TContribution& contribution);

// --- overdue calibrations --------------------------------------------------------

// The due date in the budget's date form "MMM d yyyy" (English month names);
// an invalid date when the text is empty or cannot be read.
QDate Calibration_Due_Date(const QString& text);
// True when the due date can be read and lies before `today`; the date is then
// stored in `due_date` (optional).
bool Calibration_Overdue(const QString& due_date_text, const QDate& today,
                         QDate* due_date = nullptr);
// "Calibration due since Jan 8 2026"
QString Overdue_Text(const QDate& due_date);

// The due-date text of a component's identifier; empty when either is unknown
// or the section stands for the component's own values.
QString Identifier_Due_Date(const TBudgetData& budget, const QString& component_name,
                            const QString& identifier_name);
// True when the item is a temperature contributor (unknown items are linear).
bool Item_Is_Temperature(const TBudgetData& budget, const QString& component_name,
                         const QString& item_name);

// --- Uc against length -----------------------------------------------------------

struct TUcChartRange
{
    double start = 0.0;
    double end = 0.0;
    double increment = 0.0;
    double report_length = 0.0; // the length of the report table (mm)
};

// The chart's data. x in mm; y in mm for linear groups and degrees C for
// temperature groups, as the export computes it.
struct TUcChartData
{
    TUcChartRange range;
    bool temperature = false;
    // why the chart is not drawn (a refused range, a group that mixes units,
    // an item without value); empty when it is
    QString message;
    std::vector<double> lengths;  // every length of the range
    std::vector<TVector2> points; // (length, Uc) for the lengths computed so far
    // nu_eff of Uc at each of the points (Welch-Satterthwaite, not truncated),
    // so that k can be found at each length for any coverage probability
    // without computing the chart again; infinite where every row is
    std::vector<double> effective_degrees_of_freedom;
    // the coverage probability of the U curve: the report page's choice
    double probability = Default_Coverage_Probability;
    bool complete = false;
    // Uc = a L^2 + b L + c with L in mm, fitted over all points once complete
    bool fitted = false;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;

    bool Is_Empty() const { return message.isEmpty() && lengths.empty(); }
};

// Multiplies the data's y values into the chart's unit: µm or degrees C.
double Chart_Scale(const TUcChartData& data);
QString Chart_Unit(const TUcChartData& data);

// k at each of the points for the chart's probability, from nu_eff at that
// length (a normal law's where the data has none); NaN where nu_eff is NaN
// or below 1 (no coverage factor, no U there).
std::vector<double> Chart_Coverage_Factors(const TUcChartData& data);
// U = k Uc at each of the points, in the data's unit (mm or degrees C); NaN
// where k is.
std::vector<TCmcPoint> Chart_Expanded_Points(const TUcChartData& data);
// The U curve's name: "U (k = 2)" when every nu_eff is infinite at 95.45 %;
// "U (k = 2.58, p = 99 %)" when k is stated the same at every length;
// "U (p = 99 %)" when it changes along the range; "U (p = 99 %, none where
// ν_eff < 1)" when nu_eff is below 1 at a length (short: the legend is one
// line with the other curves').
QString Chart_Expanded_Legend(const TUcChartData& data);
// The lengths of the chart's points at which nu_eff is below 1.
std::vector<double> Chart_Lengths_Without_Expanded(const TUcChartData& data);
// The CMC statement of U over the chart's lengths. None until the chart is
// complete; for a refused chart the chart's message says why; none either
// when U is not stated at a length: "U is not stated where ν_eff is below 1:
// 2 of the 11 lengths, the first at 0 mm".
TCmcStatement Chart_Cmc(const TUcChartData& data, TCmcForm form);
// Both statements, linear first, as Cmc_Text writes them.
QStringList Chart_Cmc_Lines(const TUcChartData& data);

// Computes the chart of a group that was just calculated, one length at a
// time, so that a large budget can be charted between the events of the
// window. It works on a snapshot of the budget and of the calculation's lists
// taken when it is made: later edits, and the report's own evaluator, are not
// touched, and it logs nothing.
class TUcChartJob
{
public:
    TUcChartJob(const TBudget& charted, const TGroupCalculation& source,
                const TUcChartRange& range);
    TUcChartJob(const TUcChartJob&) = delete;
    TUcChartJob& operator=(const TUcChartJob&) = delete;

    bool Finished() const { return data.complete || !data.message.isEmpty(); }
    // Evaluates the group at the next length of the range; nothing once finished.
    void Step();
    void Run_To_End();
    int Lengths_Done() const { return static_cast<int>(next_length); }
    int Length_Count() const { return static_cast<int>(data.lengths.size()); }

    // A job of the same snapshot for the lengths first, first + stride, ...
    // of the range only (a lane of a chart computed on several threads):
    // its points and nu_eff are those of its lengths, in order, and its
    // fit means nothing. Made from a job that has not stepped yet.
    std::unique_ptr<TUcChartJob> Lane(std::size_t first, std::size_t stride) const;
    // The index in the range of the length the next Step evaluates.
    std::size_t Next_Length_Index() const { return first_length + next_length * length_stride; }

    // The chart as far as it is computed: the points of the lengths done, and
    // the fit once all are.
    const TUcChartData& Data();
    const TExportData& Export_Data() const { return export_data; }

private:
    TUcChartJob(const TUcChartJob& source, std::size_t first, std::size_t stride);
    std::size_t Lane_Length_Count() const;
    void Update_Points();
    void Update_Degrees_Of_Freedom();

    TBudget budget;
    TGroupCalculation calculation;
    TExportData export_data;
    TUcChartData data;
    std::size_t first_length = 0;
    std::size_t length_stride = 1;
    std::size_t next_length = 0; // lengths done
    bool points_current = true;
};

// Fits Uc = a L^2 + b L + c over the data's points.
void Fit_Uc_Chart(TUcChartData* data);

// Runs a chart job off the caller's thread, so that the window stays with its
// user while a large budget is charted: on `threads` threads, each computing
// every threads-th length of the range on a snapshot of its own, with the
// same points, nu_eff, fit and message as the job run alone. The job is the
// run's alone; what it has computed is read as a copy, the lengths done from
// the start of the range. `callback` is called on the run's thread, at most
// every 100 ms and once at the end.
class TUcChartRun
{
public:
    TUcChartRun(std::unique_ptr<TUcChartJob> chart_job, std::function<void()> callback,
                int threads = Default_Threads());
    // The threads a chart uses by default: those of the machine, at most 8.
    static int Default_Threads();
    // Cancels the job and waits for its thread (at most one length).
    ~TUcChartRun();
    TUcChartRun(const TUcChartRun&) = delete;
    TUcChartRun& operator=(const TUcChartRun&) = delete;

    bool Finished() const { return completion.Finished(); }
    // Waits until the job is done and its last note has been given.
    void Wait() { completion.Wait(); }
    // The chart as far as it is computed.
    TUcChartData Latest() const;

private:
    void Run();
    void Run_Alone();
    void Run_Lanes();
    // The lanes' points put together in the order of the range, up to the
    // first length that is not done or that failed; `base` is the job's data
    // before it started.
    TUcChartData Merged_Lanes(const TUcChartData& base);

    std::unique_ptr<TUcChartJob> job;
    int thread_count = 1;
    std::vector<std::unique_ptr<TUcChartJob>> lanes;
    // one per lane, held while the lane steps or is read
    std::unique_ptr<std::mutex[]> lane_mutexes;
    std::function<void()> progressed;
    std::atomic<bool> cancelled{false};
    mutable std::mutex mutex; // over latest
    TUcChartData latest;
    TRunCompletion completion;
    std::thread thread;
};

// The whole chart at once (the job run to its end).
TUcChartData Calculate_Uc_Chart(const TBudget& budget, const TGroupCalculation& calculation,
                                const TUcChartRange& range);

// True when the calculation's group is made of temperature contributors.
bool Group_Is_Temperature(const TBudgetData& budget, const TGroupCalculation& calculation);

#endif
