/* Calls the library's exported native functions directly, found by the
 * test code's look-up (quorvane_core_functions.h, installed under
 * testing/): distTail has no R routine. The
 * library is already loaded by R, so it is only looked up, not loaded
 * again. Also gives the reference one IEEE double operation per arithmetic
 * step where R's own arithmetic rounds twice (the x87 unit of 32-bit x86).
 * C++, as the core's interface is; built with -I the package's installed
 * include and testing folders (helper-probe.R). */

/* As in the core: SSE2 on 32-bit x86, and no contraction anywhere. */
#if defined(__i386__) && defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse2"))), apply_to = function)
#define PROBE_SSE2_PUSHED
#elif defined(__i386__) && defined(__GNUC__)
#pragma GCC target("sse2", "fpmath=sse")
#endif
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

#include <quorvane_core_functions.h> /* first: windows.h before R's headers */
#include <R.h>
#include <Rinternals.h>
#include <quorvane_types.h>

typedef double (*fn7)(double, double, double, double, double, double, double);
typedef double (*fn9)(double, double, double, double, double, double, double, double, double);

/* The core's functions as their one list gives them: name and arity. */
static const struct { const char *name; int arity; } listed[] = {
#define PROBE_LISTED(f, arity, symbol) {#f, arity},
    QUORVANE_CORE_FUNCTIONS(PROBE_LISTED)
#undef PROBE_LISTED
};

extern "C" SEXP probe_core_functions(void)
{
    const int n = (int) (sizeof listed / sizeof listed[0]);
    SEXP out = PROTECT(allocVector(INTSXP, n));
    SEXP names = PROTECT(allocVector(STRSXP, n));
    for (int i = 0; i < n; i++) {
        INTEGER(out)[i] = listed[i].arity;
        SET_STRING_ELT(names, i, mkChar(listed[i].name));
    }
    setAttrib(out, R_NamesSymbol, names);
    UNPROTECT(2);
    return out;
}

/* A listed function, found in the loaded library by its name, over
 * vectors of cases (one a double argument, of equal lengths). */
extern "C" SEXP probe_call(SEXP library, SEXP symbol, SEXP args)
{
    const char *name = CHAR(STRING_ELT(symbol, 0));
    int arity = 0;
    for (const auto &f : listed)
        if (std::strcmp(f.name, name) == 0) arity = f.arity;
    if (arity != 7 && arity != 9) error("not a listed function of 7 or 9 doubles: %s", name);
    if (XLENGTH(args) != arity) error("%s takes %d doubles", name, arity);
    void *f = quorvaneCoreFunction(CHAR(STRING_ELT(library, 0)), name);
    if (!f) error("symbol not found in the loaded library: %s", name);
    R_xlen_t n = XLENGTH(VECTOR_ELT(args, 0));
    const double *a[9];
    for (int k = 0; k < arity; k++) a[k] = REAL(VECTOR_ELT(args, k));
    SEXP out = PROTECT(allocVector(REALSXP, n));
    double *o = REAL(out);
    for (R_xlen_t i = 0; i < n; i++)
        o[i] = arity == 7
            ? ((fn7) f)(a[0][i], a[1][i], a[2][i], a[3][i], a[4][i], a[5][i], a[6][i])
            : ((fn9) f)(a[0][i], a[1][i], a[2][i], a[3][i], a[4][i], a[5][i], a[6][i], a[7][i],
                        a[8][i]);
    UNPROTECT(1);
    return out;
}

/* Whether two R values are one object in memory: R code cannot tell,
 * since copy-on-modify hides a shared vector. */
extern "C" SEXP probe_same_object(SEXP a, SEXP b)
{
    return ScalarLogical(a == b);
}

/* e1 op e2 over double vectors, recycled as R recycles: one rounding each. */
extern "C" SEXP probe_arith(SEXP op, SEXP e1, SEXP e2)
{
    const char o = CHAR(STRING_ELT(op, 0))[0];
    R_xlen_t n1 = XLENGTH(e1), n2 = XLENGTH(e2);
    R_xlen_t n = (n1 == 0 || n2 == 0) ? 0 : (n1 > n2 ? n1 : n2);
    SEXP out = PROTECT(allocVector(REALSXP, n));
    const double *a = REAL(e1), *b = REAL(e2);
    double *r = REAL(out);
    for (R_xlen_t i = 0; i < n; i++) {
        volatile double x = a[i % n1], y = b[i % n2];
        switch (o) {
        case '+': r[i] = x + y; break;
        case '-': r[i] = x - y; break;
        case '*': r[i] = x * y; break;
        default: r[i] = x / y; break;
        }
    }
    UNPROTECT(1);
    return out;
}

#if defined(PROBE_SSE2_PUSHED)
#pragma clang attribute pop
#endif
