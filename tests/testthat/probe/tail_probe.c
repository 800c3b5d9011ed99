/* Calls the library's exported native functions directly, the way other
 * native code linking against it would: distTail has no R routine. The
 * library is already loaded by R, so it is only looked up, not loaded. */
#include <dlfcn.h>
#include <R.h>
#include <Rinternals.h>

typedef double (*fn7)(double, double, double, double, double, double, double);

SEXP probe_call7(SEXP library, SEXP symbol, SEXP args)
{
    void *handle = dlopen(CHAR(STRING_ELT(library, 0)), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) error("library not loaded: %s", dlerror());
    fn7 f = (fn7) dlsym(handle, CHAR(STRING_ELT(symbol, 0)));
    if (!f) {
        dlclose(handle);
        error("symbol not found: %s", CHAR(STRING_ELT(symbol, 0)));
    }
    R_xlen_t n = XLENGTH(VECTOR_ELT(args, 0));
    const double *a[7];
    for (int k = 0; k < 7; k++) a[k] = REAL(VECTOR_ELT(args, k));
    SEXP out = PROTECT(allocVector(REALSXP, n));
    double *o = REAL(out);
    for (R_xlen_t i = 0; i < n; i++)
        o[i] = f(a[0][i], a[1][i], a[2][i], a[3][i], a[4][i], a[5][i], a[6][i]);
    dlclose(handle);
    UNPROTECT(1);
    return out;
}

/* Whether two R values are one object in memory: R code cannot tell,
 * since copy-on-modify hides a shared vector. */
SEXP probe_same_object(SEXP a, SEXP b)
{
    return ScalarLogical(a == b);
}
