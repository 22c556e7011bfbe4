// The export of a group on several threads. Every lane calculates every n-th
// length of the range with a calculation of its own on a copy of the budget,
// into export data of its own that keeps a journal; this thread takes the
// lengths in their order as they are done and replays each: its log lines
// into the sink, its problems, its journal into the export data. What comes
// out is what one calculation going through the lengths in order gives: a
// length's rows, values and lines depend on nothing calculated at another.

#include "exportdata.h"
#include "groupcalculation.h"
#include "precondition.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace
{

// One length as a lane hands it over.
struct TLaneLength
{
    std::vector<QStringList> lines;
    std::vector<TCalculationProblem> problems; // new in the lane at this length
    TExportData::TExportJournal journal;
    bool complete = true; // false: the group mixes units
};

struct TLane
{
    std::mutex mutex;
    std::vector<TLaneLength> done; // taken ones are left empty
    bool stopped = false;          // hands over nothing more
};

} // namespace

int TGroupCalculation::Default_Threads()
{
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

int TGroupCalculation::Export_Threads()
{
    return std::min(Default_Threads(), 4);
}

std::unique_ptr<TGroupCalculation> TGroupCalculation::Lane(TBudget& copy, TLogSink log) const
{
    auto lane = std::make_unique<TGroupCalculation>(copy, std::move(log));
    lane->global_variables = global_variables;
    lane->group_results = group_results;
    lane->variable_results = variable_results;
    lane->user_variable_names = user_variable_names;
    return lane;
}

bool TGroupCalculation::Generate_Export(const std::vector<double>& lengths, TExportData& data,
                                        int threads)
{
    // the first length is calculated here, the rest in the lanes
    const std::size_t lane_count =
        lengths.empty()
            ? 0
            : std::min(static_cast<std::size_t>(std::max(threads, 1)), lengths.size() - 1);
    if (lane_count <= 1)
        return Generate_Export(lengths, data);

    // The first length here: it compiles every expression of the group, and
    // the lanes' copies of the budget then start with the programs made.
    data.Clear_Export();
    Begin_Export();
    if (!Export_Length(lengths.front(), data))
        return false;

    std::vector<TLane> lanes(lane_count);
    std::condition_variable progressed;
    // No lane goes past the first length that failed, nor past a length this
    // thread no longer takes.
    std::atomic<std::size_t> last_wanted{lengths.size() - 1};
    const std::size_t first = 1; // the lanes' first length
    const TLogDetail detail = log_sink.Detail();
    const bool logged = static_cast<bool>(log_sink);

    const auto run_lane = [&](std::size_t k)
    {
        TLane& lane = lanes[k];
        // the copies are made here, on the lane's own thread
        TBudget budget_copy(budget);
        std::vector<QStringList> lines;
        TLogSink lane_log;
        if (logged)
            lane_log = TLogSink([&lines](const QStringList& columns) { lines.push_back(columns); },
                                detail);
        const std::unique_ptr<TGroupCalculation> calculation = Lane(budget_copy, lane_log);
        TExportData lane_data;
        lane_data.Keep_Journal(true);
        calculation->Begin_Export();
        for (std::size_t j = first + k; j < lengths.size() && j <= last_wanted; j += lane_count)
        {
            const std::size_t known = calculation->problems.size();
            TLaneLength length;
            length.complete = calculation->Export_Length(lengths[j], lane_data);
            length.lines = std::move(lines);
            lines.clear();
            length.problems.assign(calculation->problems.begin() +
                                       static_cast<std::ptrdiff_t>(known),
                                   calculation->problems.end());
            length.journal = lane_data.Take_Journal();
            const bool complete = length.complete;
            {
                const std::lock_guard<std::mutex> lock(lane.mutex);
                lane.done.push_back(std::move(length));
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
        {
            const std::lock_guard<std::mutex> lock(lane.mutex);
            lane.stopped = true;
        }
        progressed.notify_all();
    };

    std::vector<std::thread> workers;
    workers.reserve(lane_count);
    for (std::size_t k = 0; k < lane_count; ++k)
        workers.emplace_back(run_lane, k);

    std::vector<TExportData::TJournalCursor> cursors(lane_count);
    bool complete = true;
    for (std::size_t j = first; j < lengths.size(); ++j)
    {
        const std::size_t k = (j - first) % lane_count;
        TLane& lane = lanes[k];
        const std::size_t step = (j - first) / lane_count;
        TLaneLength length;
        {
            std::unique_lock<std::mutex> lock(lane.mutex);
            progressed.wait(lock, [&] { return lane.done.size() > step || lane.stopped; });
            // a lane stops early only after a failure at a smaller length,
            // where this loop has stopped already
            STROVEL_REQUIRE(lane.done.size() > step);
            length = std::move(lane.done[step]);
        }
        for (const QStringList& columns : length.lines)
            log_sink(columns);
        for (const TCalculationProblem& problem : length.problems)
            Add_Problem(problem);
        data.Append_Journal(length.journal, &cursors[k]);
        if (!length.complete)
        {
            complete = false;
            last_wanted = j;
            break;
        }
    }
    for (std::thread& worker : workers)
        worker.join();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    return complete;
}
