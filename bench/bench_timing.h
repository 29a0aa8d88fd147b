// Timing for the benchmarks: the best per-call time of several rounds, rounds being short and noisy.
#pragma once

#include <algorithm>
#include <chrono>

namespace qvl::bench {

// Microseconds per call of f, the best of `rounds` rounds of `reps` calls each.
template <class F> double bestOf(int rounds, int reps, F f)
{
    double best = 1e100;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < reps; ++i)
            f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::micro>(t1 - t0).count() / reps);
    }
    return best;
}

} // namespace qvl::bench
