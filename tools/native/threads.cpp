// Calls the core from many threads at once and compares every result with
// the bits computed first on one thread. Built with -fsanitize=thread by
// tools/native.sh, so a data race in the core is reported as well.
//   threads [THREADS]    default 32; exit status 1 on any difference
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "../../inst/include/quorvane_types.h"

namespace {

// A fixed generator, so that every run checks the same cases.
std::uint64_t state = 88172645463325252ULL;
double uniform(double lo, double hi) {
    state ^= state << 13; state ^= state >> 7; state ^= state << 17;
    return lo + (hi - lo) * static_cast<double>(state >> 11) * 0x1.0p-53;
}

struct Case { double a[9]; };

std::vector<Case> makeCases(int n) {
    const double special[] = {0.0, -0.0, INFINITY, -INFINITY, NAN, 1e300, 1e-320};
    std::vector<Case> cases(n);
    for (int i = 0; i < n; ++i) {
        double* a = cases[i].a;
        // alpha or z, offset, scale, shift, drift, step, span or spanSlope,
        // spanBase, stages
        a[0] = uniform(0, 0.5); a[1] = uniform(-2, 2); a[2] = uniform(0.05, 3);
        a[3] = uniform(-2, 2);  a[4] = uniform(-1, 1); a[5] = uniform(0.01, 2);
        a[6] = uniform(0.01, 50); a[7] = uniform(0.1, 20); a[8] = uniform(0, 4);
        // specials everywhere but in stages, where Inf would run 2^32 stages
        if (i % 16 == 0) a[i / 16 % 8] = special[i / 128 % 7];
    }
    return cases;
}

void run(const std::vector<Case>& cases, double* out) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const double* a = cases[i].a;
        out[3 * i] = distTail(a[1], a[0] * 10, a[2], a[3], a[4], a[5], a[6]);
        out[3 * i + 1] = findZ(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
        out[3 * i + 2] = instabilityQuantile(a[0], a[1], a[2], a[4], a[5], a[3],
                                             a[6] / 100, a[7], a[8]);
    }
}

} // namespace

int main(int argc, char** argv) {
    const int nThreads = argc > 1 ? std::atoi(argv[1]) : 32;
    const std::vector<Case> cases = makeCases(2000);
    const std::size_t n = 3 * cases.size();
    std::vector<double> alone(n);
    run(cases, alone.data());

    std::vector<std::vector<double>> got(nThreads, std::vector<double>(n));
    std::atomic<int> ready(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < nThreads; ++t) {
        threads.emplace_back([&, t] {
            // every thread starts once all of them exist
            ready.fetch_add(1);
            while (ready.load() < nThreads) std::this_thread::yield();
            run(cases, got[t].data());
        });
    }
    for (auto& th : threads) th.join();

    long differ = 0;
    for (int t = 0; t < nThreads; ++t) {
        for (std::size_t i = 0; i < n; ++i) {
            if (std::memcmp(&got[t][i], &alone[i], sizeof(double)) != 0 &&
                !(std::isnan(got[t][i]) && std::isnan(alone[i]))) {
                if (differ++ < 5) std::printf("thread %d, value %zu differs\n", t, i);
            }
        }
    }
    std::printf("threads: %d threads at once, %zu values each: %ld differ from one thread's bits\n",
                nThreads, n, differ);
    return differ == 0 ? 0 : 1;
}
