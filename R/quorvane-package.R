#' quorvane: bisection quantiles of a two-term Gaussian tail bound
#'
#' quorvane gives R two numbers. [findZ()] finds, by a fully specified
#' bisection, the point at which a closed-form tail bound comes down to a
#' level `alpha`. [instabilityQuantile()] chains that search over stages and
#' returns the sum of the points found.
#'
#' The numerical core is C++. Every floating-point operation in it is fixed:
#' its order, its grouping, no fused multiply-add, no reassociation and no
#' wider intermediates. A result is therefore the same bit for bit whatever
#' the compiler, its flags or the platform, apart from the last bits of the
#' platform's `exp()`.
#'
#' Start with `vignette("quorvane")`: what the bound is, how the search and
#' the stages work, with figures and a sweep over a grid of parameters.
#'
#' @seealso [findZ()], [instabilityQuantile()]
#' @keywords internal
#' @useDynLib quorvane, .registration = TRUE
#' @importFrom Rcpp evalCpp
"_PACKAGE"
