#' quorvane: thresholds of a two-term Gaussian tail bound
#'
#' The package works with a closed-form tail bound: two Gaussian-shaped
#' terms in `z`, the second weighted by a step count, capped at 1 (the
#' formula, each parameter's role and the ranges where they make sense are
#' in the first section of `vignette("quorvane")`). The number a user needs
#' is the threshold beyond which the bound never exceeds a level `alpha`:
#' the last `to` of [exceedanceIntervals()], which lists every stretch of
#' `z >= 0` where the bound exceeds `alpha` (at most two), and, chained over
#' stages, [outerInstabilityQuantile()]. [plotBound()] draws them.
#'
#' [findZ()] is the package's fixed bisection for a point where the bound
#' comes down to `alpha`, and [instabilityQuantile()] chains it over
#' stages. Where the bound exceeds `alpha` on one stretch from 0, the point
#' it finds is the threshold, within 1e-10; where the bound has a second
#' stretch, or a bump beyond the points the search tests, it is not (What
#' the search finds, in [findZ()]). Compare the two, or draw the bound, to
#' see which. The bisection's every floating-point operation is fixed: its
#' order, its grouping, no fused multiply-add, no reassociation and no wider
#' intermediates, so its result is the same bit for bit under any compiler
#' flags that keep IEEE arithmetic, apart from the last bits of the
#' platform's `exp()`; the build stops with a message under `-ffast-math`
#' and the like. [tailBound()] evaluates the bound itself, in R.
#'
#' The worked values used across the help pages: `alpha = 0.05`,
#' `offset = 0.3`, `scale = 0.7`, `shift = 0.2`, `drift = 0.1`,
#' `step = 0.5`, `span = 1.1`; for the stages, `spanSlope = 0.5`,
#' `spanBase = 1.1`, `stages = 3`.
#'
#' @section What each function accepts:
#' \tabular{lll}{
#'   **Function** \tab **Each argument** \tab **Anything else** \cr
#'   [findZ()], [instabilityQuantile()] \tab one value that converts to a
#'     double: double, integer, logical, complex or raw, of length one;
#'     attributes ignored, a factor gives its code; `NA`, `NaN` and `Inf`
#'     go through the search \tab an error of class
#'     `"Rcpp::not_compatible"` \cr
#'   [tailBound()] \tab numeric or logical vectors, recycled as
#'     [stats::dnorm()] recycles; zero length gives `numeric(0)` \tab
#'     "Non-numeric argument to mathematical function" \cr
#'   [exceedanceIntervals()] \tab numeric or logical vectors without `NA`
#'     or `NaN`, recycled as [tailBound()] recycles; zero length gives no
#'     rows; a step count that is not positive and finite, or a NaN
#'     centre, is an error naming the set \tab an error naming the
#'     argument \cr
#'   [outerInstabilityQuantile()] \tab as [exceedanceIntervals()], and
#'     `stages` may be NaN \tab an error naming the argument or the stage \cr
#'   [instabilityStages()], [plotBound()] \tab as
#'     [outerInstabilityQuantile()] and [exceedanceIntervals()], one value
#'     each \tab an error naming the argument \cr
#' }
#'
#' @seealso [exceedanceIntervals()], [outerInstabilityQuantile()],
#'   [instabilityStages()], [plotBound()], [findZ()],
#'   [instabilityQuantile()], [tailBound()]
#' @keywords internal
#' @useDynLib quorvane, .registration = TRUE
#' @importFrom Rcpp evalCpp
"_PACKAGE"
