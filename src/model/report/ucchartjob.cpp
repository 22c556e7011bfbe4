/*
 * Computes the chart one length at a time, so that it can be run straight to its end or in the
 * background with partial curves on the way. A TUcChartJob works on its own snapshot of the budget
 * and the calculated group; each successful Step adds one length, and the last one fits the curve.
 * TUcChartRun drives a job on a thread, alone or split into lanes, where lane k of n takes lengths
 * k, k + n, k + 2n and so on. Results are published in `latest` under `mutex`, and the callback
 * runs on the run's thread. `cancelled` is looked at between lengths, so a length in progress is
 * finished first.
 */
#include "ucchartjob.h"

#include "coverage.h"
#include "precondition.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>

namespace
{

// The messages of the range check are log lines; on the chart they stand alone.
QString Without_Error_Prefix(const QString& text)
{
    const QString prefix = QStringLiteral("ERR:  ");
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

} // namespace

bool Group_Is_Temperature(const TBudgetData& budget, const TGroupCalculation& calculation)
{
    // Linear and temperature items never share a reported group, so the
    // first group item decides.
    for (const TGroupItemResult& result : calculation.group_results)
    {
        // A component the budget does not know is passed over, and the next group item is asked.
        const int component_id = budget.Component_Index(result.component_name);
        if (component_id < 0)
            continue;
        const int count = budget.Item_Count(component_id);
        for (int i = 0; i < count; ++i)
        {
            const TComponentItem item = budget.Item(component_id, i);
            // An empty item name accepts the component's first item. A name that matches none of
            // them leaves the decision to the next group item.
            if (result.component_item_name.isEmpty() || item.name == result.component_item_name)
                return TBudget::Is_Temperature(item.expression_type);
        }
    }
    // With no group item identified the group counts as linear.
    return false;
}

// The results are copied from `source` and not calculated again, so it must already hold a
// calculated group. `budget` has to be initialised before `calculation`, which is built on the
// job's own copy and not on `charted`.
TUcChartJob::TUcChartJob(const TBudget& charted, const TGroupCalculation& source,
                         const TUcChartRange& range)
    : budget(charted), calculation(budget)
{
    // No log sink: the Log page shows the report, and only the report.
    calculation.global_variables = source.global_variables;
    calculation.group_results = source.group_results;
    calculation.variable_results = source.variable_results;
    calculation.correlations = source.correlations;
    export_data.Set_Correlations(source.correlations);

    data.range = range;
    // Needs the group results copied above; before that the group would look linear.
    data.temperature = Group_Is_Temperature(budget, calculation);
    QString error;
    if (!Export_Lengths(range.start, range.end, range.increment, &data.lengths, &error))
    {
        // A refused range leaves no lengths behind, only the message.
        data.lengths.clear();
        data.message = QStringLiteral("No chart: %1").arg(Without_Error_Prefix(error));
        return;
    }
    export_data.Clear_Export();
}

// A lane shares no calculation state with its siblings: it has its own budget, calculation and
// export data, and the full list of lengths, of which it visits every `stride`-th from `first`.
TUcChartJob::TUcChartJob(const TUcChartJob& source, std::size_t first, std::size_t stride)
    : budget(source.budget), calculation(budget), data(source.data), first_length(first),
      length_stride(stride)
{
    STROVEL_REQUIRE(stride > 0);
    // The job's data is copied as it stands, so a job that had already stepped would hand its
    // points to every lane.
    STROVEL_REQUIRE(source.next_length == 0);
    calculation.global_variables = source.calculation.global_variables;
    calculation.group_results = source.calculation.group_results;
    calculation.variable_results = source.calculation.variable_results;
    calculation.correlations = source.calculation.correlations;
    export_data.Set_Correlations(source.calculation.correlations);
    export_data.Clear_Export();
}

// Run_Lanes calls this from several workers at once. It may only read the job, and the job must
// not step meanwhile.
std::unique_ptr<TUcChartJob> TUcChartJob::Lane(std::size_t first, std::size_t stride) const
{
    return std::unique_ptr<TUcChartJob>(new TUcChartJob(*this, first, stride));
}

std::size_t TUcChartJob::Lane_Length_Count() const
{
    const std::size_t count = data.lengths.size();
    // Rounds up: of 11 lengths in 4 lanes, lane 0 gets (11 + 3) / 4 = 3 (0, 4, 8) and lane 3 gets
    // (8 + 3) / 4 = 2 (3, 7). The comparison keeps the unsigned subtraction from wrapping when the
    // lane starts past the end.
    return count > first_length ? (count - first_length + length_stride - 1) / length_stride : 0;
}

void TUcChartJob::Step()
{
    if (Finished())
        return;
    if (next_length == 0)
        calculation.Begin_Export();
    // On both failures below next_length is not advanced, so Next_Length_Index still names the
    // failed length; Run_Lanes and Merged_Lanes depend on that.
    if (!calculation.Export_Length(data.lengths[Next_Length_Index()], export_data))
    {
        data.points.clear();
        data.message =
            QStringLiteral("No chart: linear and temperature items are mixed in the group.");
        return;
    }
    if (!calculation.problems.empty())
    {
        // The export would refuse this group: a curve would look sound.
        data.points.clear();
        data.message = QStringLiteral("No chart: %1")
                           .arg(Without_Error_Prefix(calculation.problems.front().Message()));
        return;
    }
    ++next_length;
    // The points are only marked stale; Data() rebuilds them on demand, which spares the work at
    // steps nobody looks at.
    points_current = false;
    if (next_length == Lane_Length_Count())
    {
        Update_Points();
        // In a lane this means that the lane's own lengths are done, and the fit covers just
        // those. Merged_Lanes ignores both and decides again for the whole range.
        data.complete = true;
        Fit_Uc_Chart(&data);
    }
}

void TUcChartJob::Run_To_End()
{
    while (!Finished())
        Step();
}

void TUcChartJob::Update_Points()
{
    export_data.Calculate_Export_Uc();
    data.points = export_data.Points();
    // Must follow the new points, whose count sets the size of the degrees of freedom.
    Update_Degrees_Of_Freedom();
    points_current = true;
}

void TUcChartJob::Update_Degrees_Of_Freedom()
{
    std::vector<const TExportSeries*> group_series;
    bool any_finite = false;
    for (const TExportSeries& series : export_data.Series())
    {
        // Only the group's rows enter Uc; variable series are left out.
        if (series.is_variable)
            continue;
        group_series.push_back(&series);
        any_finite = any_finite || !std::isinf(series.degrees_of_freedom);
    }
    // Every point gets an entry even on the early return below, so both vectors stay the same
    // length.
    data.effective_degrees_of_freedom.assign(data.points.size(), Infinite_Degrees_Of_Freedom);
    // the usual budget of contributors known exactly has nothing to add up
    if (!any_finite)
        return;

    std::vector<TCoverageRow> rows(group_series.size());
    for (std::size_t i = 0; i < data.points.size(); ++i)
    {
        for (std::size_t s = 0; s < group_series.size(); ++s)
        {
            const TExportSeries& series = *group_series[s];
            // A series without a value at this length adds nothing.
            rows[s].value = i < series.values.size() ? series.values[i] : 0.0;
            rows[s].degrees_of_freedom = series.degrees_of_freedom;
        }
        data.effective_degrees_of_freedom[i] =
            Welch_Satterthwaite(rows, export_data.Correlated_Pairs());
    }
}

const TUcChartData& TUcChartJob::Data()
{
    // Not a plain read: it may recalculate, so a lane's Data() is called under its mutex. After a
    // failure it must not, since the export data still holds the earlier lengths and would bring
    // back the cleared points.
    if (!points_current && data.message.isEmpty())
        Update_Points();
    return data;
}

TUcChartRun::TUcChartRun(std::unique_ptr<TUcChartJob> chart_job, std::function<void()> callback,
                         int threads)
    : job(std::move(chart_job)), progressed(std::move(callback))
{
    STROVEL_REQUIRE(job);
    STROVEL_REQUIRE(threads > 0);
    // Filled before the thread exists, so Latest() has the range or the refusal from the start and
    // no lock is needed here.
    latest = job->Data();
    // Lane accepts only a job that has not begun. More lanes than lengths would stand idle: 8
    // threads for 5 lengths make 5 lanes.
    if (!job->Finished() && job->Lengths_Done() == 0)
        thread_count = std::min(threads, job->Length_Count());
    // Started last, since Run reads the members set above.
    thread = std::thread(&TUcChartRun::Run, this);
}

int TUcChartRun::Default_Threads()
{
    return TGroupCalculation::Default_Threads();
}

TUcChartRun::~TUcChartRun()
{
    // The flag comes before the join, or the destructor would wait for the whole chart. The run
    // must not be destroyed from inside its callback, where the thread would be joining itself.
    cancelled = true;
    thread.join();
}

void TUcChartRun::Run()
{
    if (thread_count > 1)
        Run_Lanes();
    else
        Run_Alone();
    completion.End(
        [this]()
        {
            if (!cancelled && progressed)
                progressed();
        });
}

void TUcChartRun::Run_Alone()
{
    using clock = std::chrono::steady_clock;
    auto last_shown = clock::now();
    while (!cancelled && !job->Finished())
    {
        job->Step();
        // Data() rebuilds every point so far, so partial curves are published at most every 100
        // ms; the finished state is published without waiting.
        if (job->Finished() || clock::now() - last_shown >= std::chrono::milliseconds(100))
        {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                latest = job->Data();
            }
            last_shown = clock::now();
            // The callback for the finished job is left to Run, so it is not made twice.
            if (!cancelled && !job->Finished() && progressed)
                progressed();
        }
    }
}

void TUcChartRun::Run_Lanes()
{
    using clock = std::chrono::steady_clock;
    const std::size_t lane_count = static_cast<std::size_t>(thread_count);
    // Taken before the workers start, because Data() may change the job while Lane reads it.
    const TUcChartData base = job->Data();
    lanes.resize(lane_count);
    // lane_mutexes[k] guards both the pointer lanes[k] and the job behind it.
    lane_mutexes = std::make_unique<std::mutex[]>(lane_count);

    // No lane goes past the first length found to fail: what the job alone
    // would report is the failure at the smallest length, so every length
    // before it is still computed.
    std::atomic<std::size_t> first_failure{std::numeric_limits<std::size_t>::max()};
    std::mutex lanes_done_mutex;
    std::condition_variable lane_finished;
    std::size_t lanes_done = 0;
    std::vector<std::thread> workers;
    workers.reserve(lane_count);
    for (std::size_t k = 0; k < lane_count; ++k)
    {
        workers.emplace_back(
            [&, k]()
            {
                {
                    // the snapshot is copied on the lane's own thread
                    std::unique_ptr<TUcChartJob> lane = job->Lane(k, lane_count);
                    // Locked only to hand the lane over, so a merge need not wait while the
                    // snapshot is copied.
                    const std::lock_guard<std::mutex> lock(lane_mutexes[k]);
                    lanes[k] = std::move(lane);
                }
                for (;;)
                {
                    // Taken anew for each length, which lets Merged_Lanes in between two steps.
                    const std::lock_guard<std::mutex> lock(lane_mutexes[k]);
                    TUcChartJob& lane = *lanes[k];
                    if (cancelled || lane.Finished() || lane.Next_Length_Index() > first_failure)
                        break;
                    lane.Step();
                    if (lane.Finished() && !lane.Data().message.isEmpty())
                    {
                        const std::size_t failed = lane.Next_Length_Index();
                        std::size_t known = first_failure.load();
                        // Keeps the smallest index. When another lane gets in first, the failed
                        // exchange reloads `known`: with 5 to store and 3 now found there, the
                        // loop ends and 3 stays.
                        while (failed < known &&
                               !first_failure.compare_exchange_weak(known, failed))
                        {
                        }
                    }
                }
                {
                    // Counted under the mutex, so the waiting thread cannot miss the change
                    // between testing its condition and going to sleep.
                    const std::lock_guard<std::mutex> lock(lanes_done_mutex);
                    ++lanes_done;
                }
                lane_finished.notify_all();
            });
    }

    auto last_shown = clock::now();
    for (;;)
    {
        std::unique_lock<std::mutex> lock(lanes_done_mutex);
        // short waits, so that a cancel is seen soon
        const bool all_done = lane_finished.wait_for(lock, std::chrono::milliseconds(20),
                                                     [&]() { return lanes_done == lane_count; });
        // Released before merging, so that lanes can report their end meanwhile.
        lock.unlock();
        if (all_done || cancelled)
            break;
        if (clock::now() - last_shown < std::chrono::milliseconds(100))
            continue;
        // Merged outside `mutex`, which is then held just for the move, so Latest() hardly waits.
        TUcChartData merged = Merged_Lanes(base);
        {
            const std::lock_guard<std::mutex> data_lock(mutex);
            latest = std::move(merged);
        }
        last_shown = clock::now();
        if (!cancelled && progressed)
            progressed();
    }
    // The workers use this function's locals by reference, so it must not return before they have
    // ended, cancelled or not.
    for (std::thread& worker : workers)
        worker.join();
    if (!cancelled)
    {
        TUcChartData merged = Merged_Lanes(base);
        const std::lock_guard<std::mutex> data_lock(mutex);
        latest = std::move(merged);
    }
}

TUcChartData TUcChartRun::Merged_Lanes(const TUcChartData& base)
{
    const std::size_t lane_count = lanes.size();
    std::vector<TUcChartData> lane_data(lane_count);
    std::vector<std::size_t> next_index(lane_count, 0);
    std::vector<bool> lane_finished(lane_count, false);
    for (std::size_t k = 0; k < lane_count; ++k)
    {
        const std::lock_guard<std::mutex> lock(lane_mutexes[k]);
        if (!lanes[k])
        {
            // Its first length, k, is still to be done, which holds back any failure after it.
            next_index[k] = k; // not started
            continue;
        }
        lane_data[k] = lanes[k]->Data();
        next_index[k] = lanes[k]->Next_Length_Index();
        lane_finished[k] = lanes[k]->Finished();
    }

    TUcChartData merged = base;
    merged.points.clear();
    merged.effective_degrees_of_freedom.clear();
    merged.complete = false;
    merged.fitted = false;
    const std::size_t count = merged.lengths.size();

    // A failure is the chart's once every length before it is done.
    std::size_t failure = count;
    for (std::size_t k = 0; k < lane_count; ++k)
    {
        if (!lane_data[k].message.isEmpty())
            failure = std::min(failure, next_index[k]);
    }
    if (failure < count)
    {
        bool before_done = true;
        for (std::size_t k = 0; k < lane_count; ++k)
        {
            // This lane may still fail earlier. With 4 lanes and a failure at 6, lane 1 waiting at
            // 5 holds the message back; once it has moved on to 9, the failure counts.
            if (!lane_finished[k] && next_index[k] < failure)
                before_done = false;
        }
        if (before_done)
        {
            // The lane that owns the length: 6 % 4 is lane 2.
            merged.message = lane_data[failure % lane_count].message;
            return merged;
        }
    }

    for (std::size_t i = 0; i < count; ++i)
    {
        const TUcChartData& lane = lane_data[i % lane_count];
        // With 4 lanes, length 9 is at position 2 of lane 1, after 1 and 5.
        const std::size_t position = i / lane_count;
        // Stops at the first gap, so the partial curve runs unbroken from the start even when
        // other lanes are further on.
        if (position >= lane.points.size() || position >= lane.effective_degrees_of_freedom.size())
            break;
        merged.points.push_back(lane.points[position]);
        merged.effective_degrees_of_freedom.push_back(lane.effective_degrees_of_freedom[position]);
    }
    // An empty range is never marked complete.
    if (merged.points.size() == count && count > 0)
    {
        merged.complete = true;
        Fit_Uc_Chart(&merged);
    }
    return merged;
}

TUcChartData TUcChartRun::Latest() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return latest;
}

TUcChartData Calculate_Uc_Chart(const TBudget& budget, const TGroupCalculation& calculation,
                                const TUcChartRange& range)
{
    // Runs on the caller's thread until done; a range refused by the constructor comes back with
    // its message.
    TUcChartJob job(budget, calculation, range);
    job.Run_To_End();
    return job.Data();
}
