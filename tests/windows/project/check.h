// Minimal checks for the Windows test programs: a failed check prints where and what, and the program's
// exit code tells whether any failed.
#pragma once

#include <cstdio>
#include <string>

namespace qvl_test {

// One failure counter for the whole program: a static local in an inline function is shared by
// every file that includes this header.
inline int &FailureCount()
{
    static int failures = 0;
    return failures;
}

inline void Fail(const char *file, int line, const std::string &what)
{
    ++FailureCount();
    std::printf("FAIL %s:%d: %s\n", file, line, what.c_str());
    // Flushed at once so the line is out even if the program is killed soon after a failed check.
    std::fflush(stdout);
}

inline int Finish(const char *name)
{
    std::printf("%s: %s (%d failed checks)\n", name, FailureCount() ? "FAILED" : "passed", FailureCount());
    std::fflush(stdout);
    // Exit code 1 when any check failed, else 0.
    return FailureCount() ? 1 : 0;
}

} // namespace qvl_test

// The do-while wrapper makes the macro one statement that can follow an unbraced if.
#define QVL_CHECK(condition)                                                                                      \
    do {                                                                                                           \
        if (!(condition))                                                                                          \
            qvl_test::Fail(__FILE__, __LINE__, #condition);                                                        \
    } while (0)

// Each argument is evaluated once into a local, and both values are printed with Describe, which
// is looked up where the macro expands, so the overloads below are declared before any use.
#define QVL_CHECK_EQ(actual, expected)                                                                            \
    do {                                                                                                           \
        const auto qvl_actual_ = (actual);                                                                         \
        const auto qvl_expected_ = (expected);                                                                     \
        if (!(qvl_actual_ == qvl_expected_))                                                                       \
            qvl_test::Fail(__FILE__, __LINE__,                                                                     \
                           std::string(#actual " == " #expected ": got ") + qvl_test::Describe(qvl_actual_) +      \
                               ", expected " + qvl_test::Describe(qvl_expected_));                                 \
    } while (0)

namespace qvl_test {
inline std::string Describe(const std::string &s) { return "\"" + s + "\""; }
inline std::string Describe(const char *s) { return Describe(std::string(s)); }
// Other values go through std::to_string, so only numeric types can be described; a bool prints as
// 1 or 0.
template <typename T> std::string Describe(const T &value) { return std::to_string(value); }
} // namespace qvl_test
