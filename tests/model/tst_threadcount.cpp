// The threads a calculation starts: no more than the cores this process may
// use, from its CPU affinity mask and the CPU quota of its cgroup (v2
// cpu.max, v1 cfs quota), read here from texts and folders made to look like
// /proc and /sys.

#include "threadcount.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sched.h>
#include <thread>

namespace
{
// Creates the parent folders first, then writes the content in one go. The result is false when a
// folder cannot be made, the file cannot be opened or fewer bytes are taken than given, so the
// caller can stop the test instead of reading a half-made tree.
bool Write_File(const QString& path, const QByteArray& content)
{
    // Opening a file for writing does not create its folder. mkpath also succeeds for a folder
    // that exists, so the v1 cases can put two files side by side.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// mountinfo lines as the kernel writes them
const QByteArray v2_mount =
    "30 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 "
    "rw,nsdelegate\n";
// The tmpfs line shares the path prefix but is no cgroup file system, and the memory line is a
// cgroup mount without the cpu controller. Only the middle line leads to the quota files.
const QByteArray v1_mounts =
    "24 23 0:21 / /sys/fs/cgroup rw,nosuid,nodev,noexec shared:4 - tmpfs tmpfs ro,mode=755\n"
    "32 24 0:28 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid,nodev,noexec,relatime shared:8 - cgroup "
    "cgroup rw,cpu,cpuacct\n"
    "33 24 0:29 / /sys/fs/cgroup/memory rw,nosuid,nodev,noexec,relatime shared:9 - cgroup cgroup "
    "rw,memory\n";
// Mounts that have nothing to do with cgroups. They come ahead of the cgroup lines in the cases
// below and stand alone in the case that expects no limit.
const QByteArray other_mounts =
    "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw,errors=remount-ro\n"
    "23 22 0:5 / /proc rw,nosuid,nodev,noexec,relatime shared:2 - proc proc rw\n";

// Narrows the calling thread to one CPU and counts again from there. The mask is not put back, so
// call this only from a thread that ends soon afterwards. The result is -1 when the mask cannot be
// set.
int Cores_Of_Affinity(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    // A pid of 0 means the calling thread, not the whole process.
    if (sched_setaffinity(0, sizeof set, &set) != 0)
        return -1;
    return Usable_Cores();
}

// Gives the lowest CPU number in the caller's own mask. CPU 0 cannot be taken for granted, since
// the test itself may run under a narrower mask. The result is -1 when the mask cannot be read or
// is empty.
int First_Allowed_Cpu()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    {
        if (CPU_ISSET(cpu, &set))
            return cpu;
    }
    return -1;
}
} // namespace

class TestThreadCount : public QObject
{
    Q_OBJECT

private slots:
    void cpuMax_data();
    void cpuMax();
    void cfsQuota_data();
    void cfsQuota();
    void cgroupFolders_data();
    void cgroupFolders();
    void affinityOfAThread();
    void affinityOfAChild();
};

void TestThreadCount::cpuMax_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("cores");

    // An expected 0 means no limit is known. It stands both for the word max and for the unusable
    // texts further down.
    QTest::newRow("no limit") << QByteArray("max 100000\n") << 0;
    // Fractions round up: 150000 / 100000 is 1.5 and gives 2, 0.5 gives 1, and 300001 / 100000
    // gives 4.
    QTest::newRow("one and a half") << QByteArray("150000 100000\n") << 2;
    QTest::newRow("half") << QByteArray("50000 100000\n") << 1;
    QTest::newRow("four") << QByteArray("400000 100000") << 4;
    QTest::newRow("just over three") << QByteArray("300001 100000\n") << 4;
    // The quota counts only in relation to its period: 20000 / 10000 gives 2 although the quota is
    // smaller than in the half-core case.
    QTest::newRow("other period") << QByteArray("20000 10000\n") << 2;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("quota alone") << QByteArray("150000\n") << 0;
    QTest::newRow("not numbers") << QByteArray("a b\n") << 0;
    // With a period of 0 there is no quotient to form, so the text counts as no limit.
    QTest::newRow("zero period") << QByteArray("150000 0\n") << 0;
    QTest::newRow("negative") << QByteArray("-1 100000\n") << 0;
}

void TestThreadCount::cpuMax()
{
    QFETCH(QByteArray, text);
    QFETCH(int, cores);
    QCOMPARE(Cpu_Max_Cores(text), cores);
}

void TestThreadCount::cfsQuota_data()
{
    QTest::addColumn<QByteArray>("quota");
    QTest::addColumn<QByteArray>("period");
    QTest::addColumn<int>("cores");

    // cgroup v1 writes -1 where v2 writes max, and it keeps quota and period in two files, hence
    // the two columns.
    QTest::newRow("no limit") << QByteArray("-1\n") << QByteArray("100000\n") << 0;
    QTest::newRow("one and a half") << QByteArray("150000\n") << QByteArray("100000\n") << 2;
    QTest::newRow("half") << QByteArray("50000\n") << QByteArray("100000\n") << 1;
    QTest::newRow("no files") << QByteArray() << QByteArray() << 0;
}

void TestThreadCount::cfsQuota()
{
    QFETCH(QByteArray, quota);
    QFETCH(QByteArray, period);
    QFETCH(int, cores);
    QCOMPARE(Cfs_Quota_Cores(quota, period), cores);
}

void TestThreadCount::cgroupFolders_data()
{
    QTest::addColumn<QByteArray>("mountinfo");
    QTest::addColumn<QByteArray>("cgroup");
    // path below the root, content
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("cores");

    QTest::newRow("v2, no quota")
        << other_mounts + v2_mount << QByteArray("0::/user.slice/session-2.scope\n")
        << QStringList{"/sys/fs/cgroup/user.slice/session-2.scope/cpu.max", "max 100000\n"} << 0;
    QTest::newRow("v2, quota of the process's cgroup")
        << other_mounts + v2_mount << QByteArray("0::/user.slice/session-2.scope\n")
        << QStringList{"/sys/fs/cgroup/user.slice/session-2.scope/cpu.max", "150000 100000\n"} << 2;
    // a parent's quota binds its children too; the smallest wins
    QTest::newRow("v2, quota of a parent")
        << other_mounts + v2_mount << QByteArray("0::/user.slice/session-2.scope\n")
        << QStringList{"/sys/fs/cgroup/user.slice/session-2.scope/cpu.max", "max 100000\n",
                       "/sys/fs/cgroup/user.slice/cpu.max", "300000 100000\n"}
        << 3;
    // Both levels set a limit here, 5 cores on the inner folder and 2 on its parent, so stopping
    // at the process's own cgroup would give 5.
    QTest::newRow("v2, the smaller of two")
        << other_mounts + v2_mount << QByteArray("0::/a/b\n")
        << QStringList{"/sys/fs/cgroup/a/b/cpu.max", "500000 100000\n", "/sys/fs/cgroup/a/cpu.max",
                       "200000 100000\n"}
        << 2;
    // a container sees its own cgroup as the root of the hierarchy
    QTest::newRow("v2, in a container")
        << other_mounts + v2_mount << QByteArray("0::/\n")
        << QStringList{"/sys/fs/cgroup/cpu.max", "50000 100000\n"} << 1;
    // a container without its own cgroup namespace: the mount's root is its cgroup
    QTest::newRow("v2, mounted from below the root")
        << other_mounts + "30 23 0:26 /docker/abc /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw\n"
        << QByteArray("0::/docker/abc\n")
        << QStringList{"/sys/fs/cgroup/cpu.max", "250000 100000\n"} << 3;
    // The cpu controller's line is neither first nor last in the cgroup text, so it must be found
    // by its controller name. Its path is then joined to the mount point whose name holds a comma.
    QTest::newRow("v1 cpu controller")
        << other_mounts + v1_mounts
        << QByteArray("11:memory:/user.slice\n4:cpu,cpuacct:/user.slice\n1:name=systemd:/x\n")
        << QStringList{"/sys/fs/cgroup/cpu,cpuacct/user.slice/cpu.cfs_quota_us", "150000\n",
                       "/sys/fs/cgroup/cpu,cpuacct/user.slice/cpu.cfs_period_us", "100000\n"}
        << 2;
    QTest::newRow("v1 without quota")
        << other_mounts + v1_mounts << QByteArray("4:cpu,cpuacct:/\n")
        << QStringList{"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n",
                       "/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}
        << 0;
    // a path with a blank, as mountinfo escapes it
    QTest::newRow("escaped mount point")
        << other_mounts + "30 23 0:26 / /sys/fs/my\\040cgroup rw - cgroup2 cgroup2 rw\n"
        << QByteArray("0::/job\n")
        << QStringList{"/sys/fs/my cgroup/job/cpu.max", "100000 100000\n"} << 1;
    // The cgroup text names a path, but no mount tells where to look for it, so the result is 0.
    QTest::newRow("no cgroup file system")
        << other_mounts << QByteArray("0::/\n") << QStringList() << 0;
    QTest::newRow("nothing to read") << QByteArray() << QByteArray() << QStringList() << 0;
}

void TestThreadCount::cgroupFolders()
{
    QFETCH(QByteArray, mountinfo);
    QFETCH(QByteArray, cgroup);
    QFETCH(QStringList, files);
    QFETCH(int, cores);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The list holds pairs of path and content, hence the step of 2. An empty list writes nothing.
    for (int i = 0; i + 1 < files.size(); i += 2)
        QVERIFY(Write_File(root.path() + files.at(i), files.at(i + 1).toUtf8()));
    QCOMPARE(Cgroup_Cores(mountinfo, cgroup, root.path()), cores);
}

void TestThreadCount::affinityOfAThread()
{
    const int cpu = First_Allowed_Cpu();
    QVERIFY(cpu >= 0);
    // The count before any pinning is the reference for the check at the end.
    const int all = Usable_Cores();
    QVERIFY(all >= 1);
    QVERIFY(Machine_Threads(1000) == all);
    QCOMPARE(Machine_Threads(1), 1);

    // the mask is the calling thread's: one of a single CPU gives one thread
    int on_one = -1;
    // Both results start at -1, which no check accepts, so a thread that never stored them fails
    // the test.
    int threads_on_one = -1;
    // The pinning happens on a thread of its own because the mask dies with it. On the main thread
    // it would hold for the rest of the test.
    std::thread pinned(
        [cpu, &on_one, &threads_on_one]()
        {
            on_one = Cores_Of_Affinity(cpu);
            threads_on_one = Machine_Threads(6);
        });
    // The results may be read only after the join, which orders the thread's writes before the
    // checks.
    pinned.join();
    QCOMPARE(on_one, 1);
    QCOMPARE(threads_on_one, 1);
    QCOMPARE(Affinity_Cores() >= 1, true);
    // The main thread still sees its old count, so the pinning did not leak out of the other
    // thread.
    QCOMPARE(Usable_Cores(), all);
}

void TestThreadCount::affinityOfAChild()
{
    // taskset -c CPU as a user would run the programs
    const int cpu = First_Allowed_Cpu();
    QVERIFY(cpu >= 0);
    if (QStandardPaths::findExecutable(QStringLiteral("taskset")).isEmpty())
        QSKIP("taskset is not installed");
    QProcess child;
    // The child is this same program. With --print-cores its main prints the count and leaves
    // without running a test, so there is no recursion.
    child.start(QStringLiteral("taskset"),
                {QStringLiteral("-c"), QString::number(cpu),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--print-cores")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("1"));
}

// A main of its own is needed because --print-cores must be caught before Qt Test reads the
// arguments. Other arguments pass on to Qt Test unchanged.
int main(int argc, char** argv)
{
    // the child of affinityOfAChild
    if (argc == 2 && qstrcmp(argv[1], "--print-cores") == 0)
    {
        std::printf("%d\n", Usable_Cores());
        return 0;
    }
    QCoreApplication application(argc, argv);
    TestThreadCount test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_threadcount.moc"
