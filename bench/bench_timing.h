// Timing for the benchmarks: the best per-call time of several rounds, rounds being short and noisy.
#pragma once

#include <QByteArray>
#include <algorithm>
#include <chrono>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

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

// The median of the figures of several runs (the mean of the middle two for an even count).
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The arguments "[runs] [sizes...]": a plain number is the count of runs, "10k" a size of 10,000; without
// sizes, the given defaults.
struct RunsAndSizes {
    int runs = 5;
    std::vector<int> sizes;
};
inline RunsAndSizes runsAndSizes(int argc, char **argv, std::vector<int> defaultSizes)
{
    RunsAndSizes out;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = QByteArray(argv[i]).toLower();
        if (a.endsWith('k'))
            out.sizes.push_back(a.chopped(1).toInt() * 1000);
        else if (a.toInt() > 0)
            out.runs = a.toInt();
    }
    if (out.sizes.empty())
        out.sizes = std::move(defaultSizes);
    return out;
}

// Freed memory stays with the process: a round never pays for the system mapping fresh pages that the
// round before gave back, on either side of a ratio.
inline void keepFreedMemory()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);
#endif
}

} // namespace qvl::bench
