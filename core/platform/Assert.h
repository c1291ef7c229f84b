#pragma once
// HALCYRA_ASSERT(cond): an invariant of our own code. A false condition means
// a bug here, never bad input (a damaged file or a wrong argument from data is
// a failure result, not an assert): it prints where and what on stderr and
// aborts. Kept in every build; conditions must be cheap.
//
// HALCYRA_VALIDATE_CHECK(obj): runs obj.Validate() after a change to the
// structure it guards (handle tables, free lists, queue groups) when the build
// turns validation on (HALCYRA_VALIDATE_ON: debug and test builds), and
// compiles to nothing otherwise.

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void HalcyraAssertFailed(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

#define HALCYRA_ASSERT(cond)                                                                                 \
    do                                                                                                       \
    {                                                                                                        \
        if (!(cond)) [[unlikely]]                                                                            \
            HalcyraAssertFailed(#cond, __FILE__, __LINE__);                                                  \
    } while (false)

#if defined(HALCYRA_VALIDATE_ON)
#define HALCYRA_VALIDATE_CHECK(obj) HALCYRA_ASSERT((obj).Validate())
#else
#define HALCYRA_VALIDATE_CHECK(obj)                                                                          \
    do                                                                                                       \
    {                                                                                                        \
    } while (false)
#endif
