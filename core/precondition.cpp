/*
 * Keeps one process-wide handler for violated preconditions; when none is installed, or the
 * installed one returns, the condition and the bare file name go to stderr and the program aborts.
 */
#include "precondition.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Strovel
{
namespace
{
TPreconditionHandler& Handler()
{
    static TPreconditionHandler handler;
    return handler;
}

const char* Unit_Name(const char* file)
{
    // "core/interpolation.cpp" gives "interpolation.cpp"; a name without a slash is returned
    // whole.
    const char* slash = std::strrchr(file, '/');
    return slash ? slash + 1 : file;
}
} // namespace

TPreconditionHandler Set_Precondition_Handler(TPreconditionHandler handler)
{
    TPreconditionHandler previous = Handler();
    Handler() = std::move(handler);
    return previous;
}

void Precondition_Failed(const char* condition, const char* file)
{
    const char* unit = Unit_Name(file);
    if (Handler())
        Handler()(condition, unit); // may throw; a handler that returns still stops below
    std::fprintf(stderr, "Precondition failed in %s: %s\n", unit, condition);
    std::fflush(stderr);
    std::abort();
}

} // namespace Strovel
