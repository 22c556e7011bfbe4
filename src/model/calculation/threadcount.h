#ifndef STROVEL_THREADCOUNT_H
#define STROVEL_THREADCOUNT_H

#include <QByteArray>
#include <QString>

// How many threads the calculations may start: as many as this process has
// cores to run on. std::thread::hardware_concurrency() counts the machine's,
// also under `taskset` or in a container whose CPU quota is a fraction of
// them, where more threads than cores only cost time.

// The threads to start, at least one and at most `at_most`.
int Machine_Threads(int at_most);

// The cores this thread may use: the CPUs of its affinity mask, and no more
// than the CPU quota of its cgroup allows; at least 1.
int Usable_Cores();

// The CPUs of the calling thread's affinity mask; 0 when it cannot be read.
int Affinity_Cores();

// The cores a cgroup v2 cpu.max text allows ("150000 100000": 2, a quota of
// 1.5 cores rounded up, since two threads do use 1.5 cores); 0 for no limit
// ("max 100000") or a text that is none.
int Cpu_Max_Cores(const QByteArray& text);
// The same for cgroup v1: cpu.cfs_quota_us ("-1": no limit) and
// cpu.cfs_period_us.
int Cfs_Quota_Cores(const QByteArray& quota, const QByteArray& period);

// The cores the CPU quota of this process's cgroup and of every cgroup above
// it allows; 0 when none sets one. The texts are those of /proc/self/mountinfo
// and /proc/self/cgroup; the limit files are read below `file_root`, which is
// empty for the real file system.
int Cgroup_Cores(const QByteArray& mountinfo, const QByteArray& cgroup,
                 const QString& file_root = QString());

#endif
