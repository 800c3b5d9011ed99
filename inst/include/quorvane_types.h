/*
 * The numerical core's three functions, for every native caller: the R
 * glue, and C++ code that links the library (the header is installed with
 * the package, in the folder system.file("include", package =
 * "quorvane")). C++ linkage, as the package has shipped them since 0.2.0:
 * the symbols are the functions' C++ names. What each one computes is said in src/tail_quantile.cpp; the glue
 * that Rcpp generates includes a header of this name ahead of its own
 * declarations.
 */
#ifndef QUORVANE_TYPES_H
#define QUORVANE_TYPES_H

#ifndef __cplusplus
#error "quorvane_types.h declares C++ functions: include it from C++"
#endif

double distTail(double offset, double z, double scale, double shift,
                double drift, double step, double span);
double findZ(double alpha, double offset, double scale, double shift,
             double drift, double step, double span);
double instabilityQuantile(double alpha, double offset, double scale,
                           double drift, double step, double shift,
                           double spanSlope, double spanBase, double stages);

#endif
