/*
 * Tail bound, quantile search and accumulated quantile.
 *
 *   double distTail(offset, z, scale, shift, drift, step, span)
 *   double findZ(alpha, offset, scale, shift, drift, step, span)
 *   double instabilityQuantile(alpha, offset, scale, drift, step, shift,
 *                              spanSlope, spanBase, stages)
 *
 * C++ functions, declared in inst/include/quorvane_types.h for every
 * caller, visible to other native code.
 * Inputs are doubles passed by value; each function returns one double,
 * keeps no state, checks nothing and signals nothing.  Zeros, infinities
 * and NaN go through the same steps as any other value.
 *
 * distTail: with steps = ceil(span / step), the sum of
 *     exp(-(z - c1)^2 / (2 steps s1^2))            (first term)
 *     steps * exp(-(z - c2)^2 / (2 steps s2^2))    (second term)
 *   where s2 = step scale, c1 = s2 - step steps drift,
 *   s1 = (scale + drift) step, c2 = shift + (s2 - offset);
 *   capped at 1 by the single test 1 < sum, so a NaN sum stays NaN.
 *
 * findZ: bisection for the point where distTail comes down to alpha.
 *   Bounds start at [0, DBL_MAX] and the first point is (span / step) / 2.
 *   A point whose bound is <= alpha becomes the upper bound, any other
 *   point (a NaN bound included) the lower one.  The next point is
 *   ((upper - lower) * 0.5) + lower; the search returns it as soon as it
 *   lies within 1e-10 of the point just tested (a NaN distance stops too).
 *   If every test fails the result is 1.7976931348623155e308.
 *
 * instabilityQuantile: while stages > count, runs findZ with
 *   span = (spanSlope * sum) + spanBase and adds the z found to sum.
 *   The 32-bit count never wraps: at most 4294967295 stages are run.
 *
 * Every operation is one IEEE 754 double operation, rounded to nearest,
 * in the order and grouping written below, so results are fixed bit for
 * bit given the platform's exp.
 */

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "../inst/include/quorvane_types.h"

// QUORVANE_UNGUARDED is defined only by the checks' control builds: it
// drops the two guards below, so that the checks can show what each one
// prevents.  Nothing else differs in those builds.

// Keep every product and sum a separate rounding.  A fused multiply-add
// changes last bits, and both compilers fuse by default on some targets
// (gcc in GNU mode wherever FMA exists, clang within an expression).
#if defined(QUORVANE_UNGUARDED)
#elif defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

// 32-bit x86 computes in the x87 unit's 80-bit registers by default: the
// last bits differ, and a search climbing toward DBL_MAX never meets its
// stop rule.  SSE2 rounds every operation to double, so the core asks for
// it whatever the command line says.  exp still returns through the x87
// stack, and storing it rounds it to double.
#if defined(__i386__) && defined(QUORVANE_UNGUARDED)
#elif defined(__i386__) && defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse2"))), apply_to = function)
#define QUORVANE_DOUBLE_ARITHMETIC_PUSHED
#elif defined(__i386__) && defined(__GNUC__)
#pragma GCC target("sse2", "fpmath=sse")
#elif defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "quorvane: this compiler evaluates double arithmetic in a wider format, which changes the core's results; build with -msse2 -mfpmath=sse on x86"
#endif

// These flags let the compiler reorder, drop signed zeros or assume no NaN,
// and no pragma can take that back for one file.
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__) || \
    (defined(__GCC_IEC_559) && __GCC_IEC_559 == 0)
#error "quorvane: -ffast-math (or one of -ffinite-math-only, -fassociative-math, -freciprocal-math, -fno-signed-zeros) changes the core's results; build without it"
#endif

namespace {
namespace inlined {

// The exported functions below are interposable in a shared library, so a
// call between them is never inlined; the search loops call these instead.
inline double distTail(double offset, double z, double scale, double shift,
                        double drift, double step, double span) {
    // steps stays a double: it may be huge, infinite, NaN or -0.0.
    const double steps = std::ceil(span / step);
    const double s2 = step * scale;
    const double c1 = s2 - ((step * steps) * drift);
    const double s1 = (scale + drift) * step;
    const double w1 = 2.0 * ((s1 * s1) * steps);
    const double d1 = z - c1;
    const double t1 = std::exp((-(d1 * d1)) / w1);
    const double c2 = shift + (s2 - offset);
    const double w2 = 2.0 * ((s2 * s2) * steps);
    const double d2 = z - c2;
    const double t2 = std::exp((-(d2 * d2)) / w2);
    const double sum = (t2 * steps) + t1;
    // Written so that a NaN sum fails the test and comes back as NaN.
    return (1.0 < sum) ? 1.0 : sum;
}

inline double findZ(double alpha, double offset, double scale, double shift,
                      double drift, double step, double span) {
    double lower = 0.0;
    double upper = DBL_MAX;
    double point = (span / step) * 0.5;
    for (;;) {
        const double tail = distTail(offset, point, scale, shift, drift, step, span);
        // A NaN tail or alpha fails, and the point becomes the lower bound.
        if (tail <= alpha) {
            upper = point;
        } else {
            lower = point;
        }
        // Not (lower + upper) / 2: that overflows on [0, DBL_MAX].
        const double next = ((upper - lower) * 0.5) + lower;
        // Negated so that a NaN distance ends the search.
        if (!(std::fabs(point - next) > 1e-10)) {
            return next;
        }
        point = next;
    }
}

} // namespace inlined
} // namespace

// The library's own calls of these three (the glue's) bind inside it: a
// function of the same name elsewhere in the process, in a library loaded
// into the global scope first, cannot take them, and they stay visible to
// other native code. On ELF that is protected visibility; Mach-O and PE
// calls already bind inside.
#if defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#pragma GCC visibility push(protected)
#define QUORVANE_VISIBILITY_PUSHED
#endif

// Not an R routine: reached from native code that links the library.
double distTail(double offset, double z, double scale, double shift,
                double drift, double step, double span) {
    return inlined::distTail(offset, z, scale, shift, drift, step, span);
}

// [[Rcpp::export(.findZ)]]
double findZ(double alpha, double offset, double scale, double shift,
             double drift, double step, double span) {
    return inlined::findZ(alpha, offset, scale, shift, drift, step, span);
}

// [[Rcpp::export(.instabilityQuantile)]]
double instabilityQuantile(double alpha, double offset, double scale,
                           double drift, double step, double shift,
                           double spanSlope, double spanBase, double stages) {
    double sum = 0.0;
    // The count stops at its maximum instead of wrapping to 0, which
    // would never end a call with stages above 4294967295.
    for (std::uint32_t count = 0;
         stages > static_cast<double>(count) && count < UINT32_MAX; ++count) {
        const double span = (spanSlope * sum) + spanBase;
        sum = sum + inlined::findZ(alpha, offset, scale, shift, drift, step, span);
    }
    return sum;
}

#if defined(QUORVANE_VISIBILITY_PUSHED)
#pragma GCC visibility pop
#endif

#if defined(QUORVANE_DOUBLE_ARITHMETIC_PUSHED)
#pragma clang attribute pop
#endif
