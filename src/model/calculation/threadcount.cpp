#include "threadcount.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <cmath>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace
{

// Whole positive numbers only; anything else is no limit.
bool Positive_Number(const QByteArray& text, double* value)
{
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok);
    if (!ok || number <= 0)
        return false;
    *value = static_cast<double>(number);
    return true;
}

int Quota_Cores(double quota, double period)
{
    return static_cast<int>(std::max(1.0, std::ceil(quota / period)));
}

QByteArray Read_Small_File(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // limit files are a line; mountinfo a few hundred
    return file.read(1 << 20);
}

// mountinfo writes blanks, tabs, line breaks and backslashes in paths as
// octal escapes (\040).
QString Mount_Path(const QByteArray& field)
{
    QByteArray path;
    path.reserve(field.size());
    for (int i = 0; i < field.size(); ++i)
    {
        if (field.at(i) == '\\' && i + 3 < field.size())
        {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code < 256)
            {
                path.append(static_cast<char>(code));
                i += 3;
                continue;
            }
        }
        path.append(field.at(i));
    }
    return QFile::decodeName(path);
}

bool Has_Token(const QByteArray& list, const char* token)
{
    const QList<QByteArray> tokens = list.split(',');
    return std::any_of(tokens.begin(), tokens.end(),
                       [token](const QByteArray& item) { return item == token; });
}

struct TCgroupMount
{
    QString root;        // the part of the hierarchy mounted
    QString mount_point; // where it is mounted
};

// The mounts of the cgroup v2 hierarchy and of the v1 hierarchy with the cpu
// controller, from /proc/self/mountinfo.
void Find_Mounts(const QByteArray& mountinfo, TCgroupMount* v2, TCgroupMount* v1)
{
    for (const QByteArray& line : mountinfo.split('\n'))
    {
        const QList<QByteArray> fields = line.split(' ');
        const int separator = static_cast<int>(fields.indexOf("-"));
        if (fields.size() < 5 || separator < 5 || separator + 1 >= fields.size())
            continue;
        const QByteArray& type = fields.at(separator + 1);
        const QByteArray options = separator + 3 < fields.size() ? fields.at(separator + 3) : "";
        TCgroupMount* found = nullptr;
        if (type == "cgroup2")
            found = v2;
        else if (type == "cgroup" && Has_Token(options, "cpu"))
            found = v1;
        if (found && found->mount_point.isEmpty())
        {
            found->root = Mount_Path(fields.at(3));
            found->mount_point = Mount_Path(fields.at(4));
        }
    }
}

// The folder of the cgroup at `path` (as /proc/self/cgroup names it) under a
// mount of its hierarchy.
QString Cgroup_Folder(const TCgroupMount& mount, const QString& path)
{
    QString relative = path;
    if (mount.root != QLatin1String("/"))
    {
        // a cgroup outside the mounted part (a container's view of the
        // host's names) is the mounted part itself
        if (path == mount.root || path.startsWith(mount.root + QLatin1Char('/')))
            relative = path.mid(mount.root.size());
        else
            relative.clear();
    }
    QString folder = mount.mount_point;
    while (folder.endsWith(QLatin1Char('/')) && folder.size() > 1)
        folder.chop(1);
    if (!relative.isEmpty() && relative != QLatin1String("/"))
        folder += relative.startsWith(QLatin1Char('/')) ? relative : QLatin1Char('/') + relative;
    return folder;
}

// The smallest limit of the cgroup's folder and of those above it up to the
// mount point; 0 when none has one.
template <typename TLimit>
int Smallest_Limit(const QString& file_root, const TCgroupMount& mount, const QString& path,
                   TLimit limit_in)
{
    if (mount.mount_point.isEmpty())
        return 0;
    QString folder = Cgroup_Folder(mount, path);
    int smallest = 0;
    for (;;)
    {
        const int cores = limit_in(file_root + folder);
        if (cores > 0)
            smallest = smallest > 0 ? std::min(smallest, cores) : cores;
        if (folder.size() <= mount.mount_point.size())
            break;
        const int slash = folder.lastIndexOf(QLatin1Char('/'));
        if (slash < mount.mount_point.size())
            break;
        folder.truncate(std::max(slash, 1));
    }
    return smallest;
}

} // namespace

int Cpu_Max_Cores(const QByteArray& text)
{
    const QList<QByteArray> fields = text.simplified().split(' ');
    double quota = 0.0;
    double period = 0.0;
    if (fields.size() != 2 || !Positive_Number(fields.at(0), &quota) ||
        !Positive_Number(fields.at(1), &period))
        return 0;
    return Quota_Cores(quota, period);
}

int Cfs_Quota_Cores(const QByteArray& quota_text, const QByteArray& period_text)
{
    double quota = 0.0;
    double period = 0.0;
    if (!Positive_Number(quota_text, &quota) || !Positive_Number(period_text, &period))
        return 0;
    return Quota_Cores(quota, period);
}

int Cgroup_Cores(const QByteArray& mountinfo, const QByteArray& cgroup, const QString& file_root)
{
    TCgroupMount v2;
    TCgroupMount v1;
    Find_Mounts(mountinfo, &v2, &v1);

    int smallest = 0;
    const auto take = [&smallest](int cores)
    {
        if (cores > 0)
            smallest = smallest > 0 ? std::min(smallest, cores) : cores;
    };
    for (const QByteArray& line : cgroup.split('\n'))
    {
        // hierarchy:controllers:path; the path may hold colons itself
        const int first = static_cast<int>(line.indexOf(':'));
        const int second = first < 0 ? -1 : static_cast<int>(line.indexOf(':', first + 1));
        if (second < 0)
            continue;
        const QByteArray hierarchy = line.left(first);
        const QByteArray controllers = line.mid(first + 1, second - first - 1);
        const QString path = QFile::decodeName(line.mid(second + 1));
        if (hierarchy == "0" && controllers.isEmpty())
        {
            take(Smallest_Limit(
                file_root, v2, path,
                [](const QString& folder)
                { return Cpu_Max_Cores(Read_Small_File(folder + QLatin1String("/cpu.max"))); }));
        }
        else if (Has_Token(controllers, "cpu"))
        {
            take(Smallest_Limit(
                file_root, v1, path,
                [](const QString& folder)
                {
                    return Cfs_Quota_Cores(
                        Read_Small_File(folder + QLatin1String("/cpu.cfs_quota_us")),
                        Read_Small_File(folder + QLatin1String("/cpu.cfs_period_us")));
                }));
        }
    }
    return smallest;
}

int Affinity_Cores()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set);
#endif
    return 0;
}

int Usable_Cores()
{
    int cores = Affinity_Cores();
    if (cores <= 0)
        cores = static_cast<int>(std::thread::hardware_concurrency());
#if defined(__linux__)
    // The quota is read once: every chart and export asks, and a container's
    // quota is set when it starts. The affinity mask, which `taskset` may
    // change while the program runs, is asked each time (a system call).
    static const int quota = Cgroup_Cores(Read_Small_File(QStringLiteral("/proc/self/mountinfo")),
                                          Read_Small_File(QStringLiteral("/proc/self/cgroup")));
    if (quota > 0)
        cores = cores > 0 ? std::min(cores, quota) : quota;
#endif
    return std::max(cores, 1);
}

int Machine_Threads(int at_most)
{
    return std::min(Usable_Cores(), std::max(at_most, 1));
}
