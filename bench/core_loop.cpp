// Times the library's exported findZ against a plain loop of the same steps
// compiled here, both called from native code with no R in between. Built
// by the test suite's buildLibrary() (bench.R); the test code's
// quorvane_core_functions.h, installed under testing/, finds the library's
// findZ.
#include <chrono>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <quorvane_core_functions.h>
#include <R.h>
#include <Rinternals.h>
#include <quorvane_types.h>

#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

typedef decltype(&findZ) fn7;

static double plainFindZ(double alpha, double offset, double scale, double shift,
                         double drift, double step, double span) {
    double lower = 0.0, upper = DBL_MAX, point = (span / step) * 0.5;
    for (;;) {
        double steps = std::ceil(span / step);
        double s2 = step * scale;
        double c1 = s2 - ((step * steps) * drift);
        double s1 = (scale + drift) * step;
        double w1 = 2.0 * ((s1 * s1) * steps);
        double d1 = point - c1;
        double t1 = std::exp((-(d1 * d1)) / w1);
        double c2 = shift + (s2 - offset);
        double w2 = 2.0 * ((s2 * s2) * steps);
        double d2 = point - c2;
        double t2 = std::exp((-(d2 * d2)) / w2);
        double sum = (t2 * steps) + t1;
        double tail = (1.0 < sum) ? 1.0 : sum;
        if (tail <= alpha) upper = point; else lower = point;
        double next = ((upper - lower) * 0.5) + lower;
        if (!(std::fabs(point - next) > 1e-10)) return next;
        point = next;
    }
}

template <typename F>
static double nsPerCall(F f, const double *a, int reps, double *sink) {
    auto t0 = std::chrono::steady_clock::now();
    double acc = 0.0;
    for (int i = 0; i < reps; i++) acc += f(a[0], a[1], a[2], a[3], a[4], a[5], a[6] + i * 0.0);
    auto t1 = std::chrono::steady_clock::now();
    *sink += acc;
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / reps;
}

extern "C" SEXP bench_core(SEXP library, SEXP args, SEXP repsSexp) {
    fn7 libFindZ = (fn7) quorvaneCoreFunction(CHAR(STRING_ELT(library, 0)), "findZ");
    if (!libFindZ) Rf_error("findZ not found in the loaded library");
    const double *a = REAL(args);
    int reps = Rf_asInteger(repsSexp);
    double sink = 0.0;
    // The two must compute the same thing for the times to compare.
    const double mine = plainFindZ(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    const double theirs = libFindZ(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
    if (std::memcmp(&mine, &theirs, sizeof mine) != 0) {
        Rf_error("the plain loop's result differs from the library's findZ");
    }
    SEXP out = PROTECT(Rf_allocVector(REALSXP, 2));
    // Alternate rounds and keep each one's fastest, so that a burst of load
    // on the machine or a cold cache weighs on neither side alone.
    double best[2] = {INFINITY, INFINITY};
    for (int round = 0; round < 7; round++) {
        best[0] = std::fmin(best[0], nsPerCall(libFindZ, a, reps, &sink));
        best[1] = std::fmin(best[1], nsPerCall(plainFindZ, a, reps, &sink));
    }
    REAL(out)[0] = best[0];
    REAL(out)[1] = best[1];
    UNPROTECT(1);
    return out;
}
