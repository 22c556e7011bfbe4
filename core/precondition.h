#ifndef STROVEL_PRECONDITION_H
#define STROVEL_PRECONDITION_H

// Preconditions (index ranges, required out-parameters) are checked in every
// build type: a release build must never run on with an index out of range.
// A violation reports the condition text and the source unit, then stops the
// program. Tests may install a handler that throws instead, so that they can
// check which condition was violated.

#include <functional>
#include <string>

namespace Strovel
{

using TPreconditionHandler = std::function<void(const char* condition, const char* unit)>;

// Installs a handler for violated preconditions and returns the previous one.
// An empty handler restores the default (message on stderr, then abort).
TPreconditionHandler Set_Precondition_Handler(TPreconditionHandler handler);

[[noreturn]] void Precondition_Failed(const char* condition, const char* file);

} // namespace Strovel

#define STROVEL_REQUIRE(condition)                                                                 \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
            ::Strovel::Precondition_Failed(#condition, __FILE__);                                  \
    } while (false)

#endif
