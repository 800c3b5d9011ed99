// The core's three functions, with the C++ signatures the package exports,
// each returning 42 (impostor_c.c has the same names with C linkage). Loaded
// into the process's global scope before the package, none of them may
// take the package's own calls.
#include <quorvane_types.h>

double distTail(double, double, double, double, double, double, double) { return 42; }
double findZ(double, double, double, double, double, double, double) { return 42; }
double instabilityQuantile(double, double, double, double, double, double, double,
                           double, double) { return 42; }
