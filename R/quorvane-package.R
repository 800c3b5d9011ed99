#' quorvane: bisection quantiles of a two-term Gaussian tail bound
#'
#' quorvane gives R two numbers. [findZ()] finds, by a fully specified
#' bisection, a point at which a closed-form tail bound comes down to a
#' level `alpha`. [instabilityQuantile()] chains that search over stages and
#' returns the sum of the points found. [tailBound()] evaluates the bound
#' itself, in R, to show or check what a search ran on.
#'
#' The numerical core is C++. Every floating-point operation in it is fixed:
#' its order, its grouping, no fused multiply-add, no reassociation and no
#' wider intermediates. A result is therefore the same bit for bit whatever
#' the compiler or the platform, apart from the last bits of the platform's
#' `exp()`, under any flags that keep IEEE arithmetic: the build stops with a
#' message under `-ffast-math` and the like (the package's README lists the
#' flags).
#'
#' Start with `vignette("quorvane")`: what the bound is, how the search and
#' the stages work, with figures and a sweep over a grid of parameters.
#'
#' @seealso [findZ()], [instabilityQuantile()], [tailBound()]
#' @keywords internal
#' @useDynLib quorvane, .registration = TRUE
#' @importFrom Rcpp evalCpp
"_PACKAGE"
