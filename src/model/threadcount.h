#ifndef STROVEL_THREADCOUNT_H
#define STROVEL_THREADCOUNT_H

#include <algorithm>
#include <thread>

// The threads of the machine, at least one and at most `at_most`.
inline int Machine_Threads(int at_most)
{
    const unsigned int machine = std::max(std::thread::hardware_concurrency(), 1u);
    return static_cast<int>(std::min(machine, static_cast<unsigned int>(std::max(at_most, 1))));
}

#endif
