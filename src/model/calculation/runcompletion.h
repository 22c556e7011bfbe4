#ifndef STROVEL_RUNCOMPLETION_H
#define STROVEL_RUNCOMPLETION_H

#include <condition_variable>
#include <functional>
#include <mutex>

// How a run on a thread of its own ends, as its owner sees it. The run
// stores its result, then calls End: from then on it counts as finished, its
// last note goes out, and only then does Wait return, so that an owner that
// waits and then drops the run at once still hears of the end.
class TRunCompletion
{
public:
    bool Finished() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return finished;
    }

    // Returns once End has given the last note.
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [this]() { return ended; });
    }

    // Called once, on the run's thread, after its result is stored.
    void End(const std::function<void()>& last_note)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        if (last_note)
            last_note();
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ended = true;
        }
        done.notify_all();
    }

private:
    mutable std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool ended = false;
};

#endif
