// Faults planted on purpose, each run in a child process of its own, which
// the sanitizer of this build must report: the child has to fail, and its
// report has to name the fault and the function that made it. The test fails
// when the sanitizer is not built in, when the stage's options let a finding
// pass, when reports come out unsymbolized (no llvm-symbolizer, or the wrong
// path to it), and when a suppressions file hides a finding in code like the
// program's own: a leak of its own allocation past scripts/lsan.supp, a race
// on data that Qt allocated, in code that Qt called, past scripts/tsan.supp.
//
// Run through CTest in build-asan or build-tsan, so that the stage's options
// and suppressions reach the children.

#include <QByteArray>
#include <QObject>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace
{

int* volatile planted_pointer = nullptr;
volatile int planted_int = INT_MAX;
int planted_counter = 0;

[[maybe_unused]] __attribute__((noinline)) int Planted_Use_After_Free()
{
    planted_pointer = new int[4]{1, 2, 3, 4};
    delete[] planted_pointer;
    return planted_pointer[2];
}

[[maybe_unused]] __attribute__((noinline)) void Planted_Leak()
{
    planted_pointer = new int[64];
    planted_pointer[0] = 1;
    planted_pointer = nullptr;
}

[[maybe_unused]] __attribute__((noinline)) int Planted_Signed_Overflow()
{
    const int value = planted_int;
    return value + 1;
}

[[maybe_unused]] __attribute__((noinline)) void Planted_Race_Writer(int* target, int value)
{
    *target = value;
}

[[maybe_unused]] __attribute__((noinline)) void Planted_Race_Writer_Char(char* target, char value)
{
    *target = value;
}

[[maybe_unused]] __attribute__((noinline)) void Planted_Race_Under_Qt(char* target, char value)
{
    *target = value;
}

// Two threads write the same place with nothing between them; the second is
// started before the first is joined, so the race is there whatever the
// order in which they run.
[[maybe_unused]] void Race()
{
    std::thread first(Planted_Race_Writer, &planted_counter, 1);
    std::thread second(Planted_Race_Writer, &planted_counter, 2);
    first.join();
    second.join();
}

// A thread and the main thread write bytes that Qt allocated, as it
// allocates every QString and QVector, and the main thread does so inside a
// call made by Qt, as QtTest calls every test function: a suppression by the
// name of a Qt library would match both.
[[maybe_unused]] void Race_Under_Qt()
{
    QByteArray bytes(64, '\0');
    char* data = bytes.data();
    std::thread lane(Planted_Race_Writer_Char, data, 'a');
    QObject receiver;
    QMetaObject::invokeMethod(
        &receiver, [data] { Planted_Race_Under_Qt(data, 'b'); }, Qt::DirectConnection);
    lane.join();
}

struct TFault
{
    const char* name;
    int (*plant)();
    const char* report;   // the sanitizer's words for it
    const char* function; // where it was planted, as the symbolized report names it
};

const std::vector<TFault>& Faults()
{
    static const std::vector<TFault> faults
    {
#if defined(STROVEL_SELFCHECK_ADDRESS)
        {"use-after-free", [] { return Planted_Use_After_Free(); },
         "ERROR: AddressSanitizer: heap-use-after-free", "Planted_Use_After_Free"},
            {"leak",
             []
             {
                 Planted_Leak();
                 return 0;
             },
             "ERROR: LeakSanitizer: detected memory leaks", "Planted_Leak"},
            {"signed-overflow", [] { return Planted_Signed_Overflow(); },
             "runtime error: signed integer overflow", "Planted_Signed_Overflow"},
#endif
#if defined(STROVEL_SELFCHECK_THREAD)
            {"race",
             []
             {
                 Race();
                 return 0;
             },
             "WARNING: ThreadSanitizer: data race", "Planted_Race_Writer"},
            {"race-under-qt",
             []
             {
                 Race_Under_Qt();
                 return 0;
             },
             "WARNING: ThreadSanitizer: data race", "Planted_Race_Under_Qt"},
#endif
    };
    return faults;
}

struct TChild
{
    int status = -1;
    std::string output;
};

TChild Run_Child(const std::string& program, const char* fault)
{
    TChild child;
    const std::string command = "'" + program + "' " + fault + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return child;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        child.output.append(buffer, read);
    child.status = pclose(pipe);
    return child;
}

// Empty when the child failed with the report wanted; else what was wrong.
std::string Problem(const TFault& fault, const TChild& child)
{
    if (child.status == -1)
        return "the child could not be run";
    if (WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
        return "the child exited with status 0";
    if (child.output.find(fault.report) == std::string::npos)
        return std::string("no \"") + fault.report + "\" in the report";
    if (child.output.find(fault.function) == std::string::npos)
        return std::string("the report does not name ") + fault.function + " (no symbolized stack)";
    if (child.output.find("symbolizer") != std::string::npos)
        return "the runtime printed a notice about its symbolizer";
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2)
    {
        for (const TFault& fault : Faults())
        {
            if (std::strcmp(argv[1], fault.name) == 0)
                return fault.plant();
        }
        std::fprintf(stderr, "no planted fault '%s'\n", argv[1]);
        return 2;
    }
    if (Faults().empty())
    {
        std::fprintf(stderr, "built without a sanitizer: nothing to check\n");
        return 1;
    }
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    int failures = 0;
    for (const TFault& fault : Faults())
    {
        const TChild child = Run_Child(program, fault.name);
        const std::string problem = Problem(fault, child);
        if (problem.empty())
        {
            std::printf("PASS   : %s reported\n", fault.name);
            continue;
        }
        ++failures;
        std::printf("FAIL!  : %s: %s; the child's output:\n%s\n", fault.name, problem.c_str(),
                    child.output.c_str());
    }
    std::printf("%d of %zu planted faults not caught\n", failures, Faults().size());
    return failures == 0 ? 0 : 1;
}
