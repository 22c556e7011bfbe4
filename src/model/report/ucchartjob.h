#ifndef STROVEL_UCCHARTJOB_H
#define STROVEL_UCCHARTJOB_H

#include "exportdata.h"
#include "groupcalculation.h"
#include "runcompletion.h"
#include "strovel.h"
#include "ucchartdata.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
