// The export of a group on several threads. Each lane takes the next length
// not taken yet and calculates it with a calculation of its own on a copy of
// the budget, into export data of its own that keeps a journal; this thread
// takes the lengths in their order as they are done and replays each: its log
// lines into the sink, its problems, its journal into the export data. What
// comes out is what one calculation going through the lengths in order gives:
// a length's rows, values and lines depend on nothing calculated at another,
// and a lane meets its lengths in their order, so its journals name the
// series and variables new to it in the order the export first meets them.
// Every length hands over the same rows in the same order, so every lane meets
// the series in the export's order; Append_Journal requires it.

#include "exportdata.h"
#include "groupcalculation.h"
#include "precondition.h"
#include "threadcount.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace
{

// One length as a lane hands it over.
struct TLaneLength
{
    std::size_t lane = 0;
    std::vector<QStringList> lines;
    std::vector<TCalculationProblem> problems; // new in the lane at this length
    TExportData::TExportJournal journal;
    bool complete = true; // false: the group mixes units
};

} // namespace

int TGroupCalculation::Default_Threads()
{
    return Machine_Threads(8);
}

int TGroupCalculation::Export_Threads()
{
    return Machine_Threads(6);
}

std::unique_ptr<TGroupCalculation> TGroupCalculation::Lane(TBudget& copy, TLogSink log) const
{
    auto lane = std::make_unique<TGroupCalculation>(copy, std::move(log));
    lane->global_variables = global_variables;
    lane->group_results = group_results;
    lane->variable_results = variable_results;
    lane->user_variable_names = user_variable_names;
    lane->correlations = correlations;
    lane->group_row_names = group_row_names;
    lane->row_correlations = row_correlations;
    return lane;
}

bool TGroupCalculation::Generate_Export(const std::vector<double>& lengths, TExportData& data,
                                        int threads)
{
    const std::size_t lane_count =
        std::min(static_cast<std::size_t>(std::max(threads, 1)), lengths.size());
    if (lane_count <= 1)
        return Generate_Export(lengths, data);

    data.Clear_Export();
    data.Expect_Lengths(lengths.size());
    problems.clear();
    problem_keys.clear();

    // over done, ready, replayed, lanes_running, stopping and failure
    std::mutex mutex;
    std::condition_variable progressed;
    std::vector<TLaneLength> done(lengths.size());
    std::vector<char> ready(lengths.size(), 0);
    std::size_t replayed = 0;
    std::size_t lanes_running = lane_count;
    bool stopping = false;
    // what a lane threw (memory running out), thrown here once all have ended
    std::exception_ptr failure;
    std::atomic<std::size_t> next_length{0};
    // No lane goes past the first length that failed.
    std::atomic<std::size_t> last_wanted{lengths.size() - 1};
    // Nor further ahead of the lengths replayed here than this: a length
    // waiting to be replayed holds all its log lines, which for a large
    // budget are many.
    const std::size_t ahead = lane_count + 1;
    const TLogDetail detail = log_sink.Detail();
    const bool logged = static_cast<bool>(log_sink);
    std::vector<TExportData::TJournalCursor> cursors(lane_count);

    const auto run_lane = [&](std::size_t k)
    {
        try
        {
            // the copies are made here, on the lane's own thread
            TBudget budget_copy(budget);
            std::vector<QStringList> lines;
            TLogSink lane_log;
            if (logged)
                lane_log = TLogSink(
                    [&lines](const QStringList& columns) { lines.push_back(columns); }, detail);
            const std::unique_ptr<TGroupCalculation> calculation = Lane(budget_copy, lane_log);
            TExportData lane_data;
            lane_data.Keep_Journal(true);
            calculation->Begin_Export();
            for (;;)
            {
                const std::size_t j = next_length++;
                if (j >= lengths.size() || j > last_wanted)
                    break;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    progressed.wait(lock, [&] { return stopping || j < replayed + ahead; });
                    if (stopping)
                        break;
                }
                const std::size_t known = calculation->problems.size();
                TLaneLength length;
                length.lane = k;
                length.complete = calculation->Export_Length(lengths[j], lane_data);
                length.lines = std::move(lines);
                lines.clear();
                length.problems.assign(calculation->problems.begin() +
                                           static_cast<std::ptrdiff_t>(known),
                                       calculation->problems.end());
                length.journal = lane_data.Take_Journal();
                const bool complete = length.complete;
                {
                    const std::lock_guard<std::mutex> lock(mutex);
                    done[j] = std::move(length);
                    ready[j] = 1;
                }
                progressed.notify_all();
                if (!complete)
                {
                    std::size_t wanted = last_wanted;
                    while (j < wanted && !last_wanted.compare_exchange_weak(wanted, j))
                    {
                    }
                    break;
                }
            }
        }
        catch (...)
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (!failure)
                failure = std::current_exception();
            stopping = true;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            --lanes_running;
        }
        progressed.notify_all();
    };

    // A lane whose thread cannot be started leaves its lengths to the others.
    std::vector<std::thread> workers;
    workers.reserve(lane_count);
    for (std::size_t k = 0; k < lane_count; ++k)
    {
        try
        {
            workers.emplace_back(run_lane, k);
        }
        catch (const std::exception&)
        {
            const std::lock_guard<std::mutex> lock(mutex);
            --lanes_running;
        }
    }
    if (workers.empty())
        return Generate_Export(lengths, data);

    bool complete = true;
    std::exception_ptr replay_failure;
    // Outside the loop, so that a length whose replay fails is freed only once
    // the lanes have ended: its texts share their data with the lane's.
    TLaneLength length;
    try
    {
        for (std::size_t j = 0; j < lengths.size(); ++j)
        {
            {
                std::unique_lock<std::mutex> lock(mutex);
                progressed.wait(lock, [&] { return ready[j] || lanes_running == 0 || failure; });
                if (failure)
                    break;
                // Every length below the first failure is taken before it and
                // done; this loop stops at the failure.
                STROVEL_REQUIRE(ready[j]);
                length = std::move(done[j]);
                replayed = j + 1;
            }
            progressed.notify_all();
            for (const QStringList& columns : length.lines)
                log_sink(columns);
            for (const TCalculationProblem& problem : length.problems)
                Add_Problem(problem);
            data.Append_Journal(length.journal, &cursors[length.lane]);
            if (!length.complete)
            {
                complete = false;
                break;
            }
        }
    }
    catch (...)
    {
        replay_failure = std::current_exception();
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    progressed.notify_all();
    for (std::thread& worker : workers)
        worker.join();
#if defined(__GLIBC__)
    // The lanes' copies were freed on their threads; what their heaps hold
    // free goes back to the system before the export text is built.
    malloc_trim(0);
#endif
    if (replay_failure)
        std::rethrow_exception(replay_failure);
    if (failure)
        std::rethrow_exception(failure);
    return complete;
}
