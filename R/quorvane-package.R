#' quorvane: thresholds of a two-term Gaussian tail bound
#'
#' The package works with a closed-form tail bound: two Gaussian-shaped
#' terms in `z`, the second weighted by a step count, capped at 1 (the
#' formula, each parameter's role and the ranges where they make sense are
#' in the first section of `vignette("quorvane")`). The number a user needs
#' is the threshold beyond which the bound never exceeds a level `alpha`:
#' [threshold()], one number per set: the last `to` of
#' [exceedanceIntervals()], which lists every stretch of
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
#' The vectorised functions ([threshold()], [exceedanceIntervals()],
#' [outerInstabilityQuantile()], [tailBound()]) follow R's conventions:
#' numeric or logical vectors, recycled to the longest as [stats::dnorm()]
#' recycles; a zero-length argument gives an empty result; `NA` or `NaN`
#' in a set gives `NA` for that set (an `NA` row in the stretch frame) and
#' leaves the others as if alone; another type stops the call before any
#' work, with an error naming the argument. The routines' two functions,
#' [findZ()] and [instabilityQuantile()], take one value each and pass
#' `NA`, `NaN` and `Inf` through their fixed search.
#'
#' Function by function:
#'
#' * `threshold()`, `exceedanceIntervals()`: `NA` or `NaN` in a set gives
#'   `NA`. A step count that is not positive and finite, or a NaN centre
#'   or spread, gives `NaN` for that set (a `NaN` row in the stretch frame)
#'   and one warning for the call, with how many sets and the first
#'   positions.
#' * `outerInstabilityQuantile()`: as `threshold()`, at every stage; a
#'   `stages` of `NA` or `NaN` gives `NA`, one of 0 or less gives 0.
#' * `tailBound()`: `NA` or `NaN` goes through the arithmetic and gives
#'   `NA` or `NaN`.
#' * `findZ()`: one value that converts to a double (double, integer,
#'   logical, complex or raw; a factor gives its code), otherwise an error
#'   of class `"Rcpp::not_compatible"`. `NA` and `NaN` go through the
#'   search. In `alpha`, `offset`, `scale`, `shift` or `drift` every test
#'   then fails: 1.7976931348623155e308. In `step` or `span` the first
#'   point is NaN, and so is the result after one test: `NA` for an `NA`
#'   argument, `NaN` for `NaN` (on riscv64 `NaN` for both).
#' * `instabilityQuantile()`: as `findZ()`, stage by stage. `NA` or `NaN`
#'   in `alpha`, `offset`, `scale`, `drift` or `shift` gives
#'   1.7976931348623155e308 for one stage, `Inf` for two and `NaN` for
#'   three or more; in `step`, `spanSlope` or `spanBase`, `NA` for `NA`
#'   and `NaN` for `NaN` (on riscv64 `NaN` for both), once a stage runs. A
#'   `stages` of `NA` or `NaN` runs no stage and gives 0, where
#'   `outerInstabilityQuantile()` gives `NA`.
#' * `instabilityStages()`, `plotBound()`: one value each, as
#'   `outerInstabilityQuantile()` and `exceedanceIntervals()`;
#'   `plotBound()` stops on `NA`.
#'
#' @section Errors and warnings:
#' Every error that an argument or option can cause in the package's R
#' code has the class `"quorvane_error"` and one class for its kind, so
#' that a caller can catch either, as in
#' `tryCatch(threshold(...), quorvane_type_error = function(e) NA)`:
#'
#' | class | raised where |
#' |---|---|
#' | `quorvane_type_error` | an argument of the wrong type: "`shift` must be numeric, not character" |
#' | `quorvane_length_error` | one value wanted and another length given: "`shift` must be one number: ...", `from`, `to`, `n`, `legend` or `path` of another length |
#' | `quorvane_value_error` | a value out of range: `NA` in [plotBound()], a step count that is not positive and finite there, `from` not below `to`, too many `stages`, `chunks` out of range or without `path` |
#' | `quorvane_table_error` | a data frame or list passed where its columns are wanted: "`alpha` is a data frame; pass its columns as the arguments, as in with(sets, threshold(...))" |
#' | `quorvane_argument_error` | an argument that cannot be evaluated (one missing, say), its message kept |
#' | `quorvane_option_error` | option `quorvane.blockSize` or `quorvane.chunkSize` not one positive number |
#' | `quorvane_path_error` | a `path` that cannot hold or read a sweep (another grid, another version, an unreadable manifest, a file that cannot be written) |
#' | `quorvane_interrupted_error` | [thresholdGrid()] interrupted, saying which chunks are kept |
#'
#' Each is reported against the call you wrote, with the message shown
#' above. A search that runs past its cap, a fault of the package and
#' never of the input, stops with `quorvane_internal_error` (also a
#' `"quorvane_error"`), naming the set and asking for the call to be
#' reported. The warnings have the class `"quorvane_warning"` and one of
#' `quorvane_recycling_warning` (lengths that do not divide the longest,
#' as R's arithmetic warns), `quorvane_invalid_sets_warning` (sets whose
#' step count is not positive and finite, or whose centre or spread is
#' NaN, give NaN) and `quorvane_missing_chunks_warning` ([readThresholds()]
#' of chunks not on disk). [findZ()] and [instabilityQuantile()] refuse an
#' argument with Rcpp's errors instead (`"Rcpp::not_compatible"`), as
#' their help says.
#'
#' @section Options:
#' `quorvane.blockSize`: the number of sets searched at once, 16,384 by
#' default; a set's result does not depend on it. `quorvane.chunkSize`:
#' the number of sets one future takes (see [thresholdGrid()]).
#'
#' @examples
#' # the threshold for a small grid, joined to it
#' sets <- expand.grid(alpha = c(0.05, 0.01), shift = c(0.2, 40))
#' sets$threshold <- threshold(sets$alpha, 0.3, 0.7, sets$shift, 0.1, 0.5, 1.1)
#' sets
#'
#' @seealso [threshold()], [exceedanceIntervals()], [outerInstabilityQuantile()],
#'   [instabilityStages()], [plotBound()], [findZ()],
#'   [instabilityQuantile()], [tailBound()]
#' @useDynLib quorvane, .registration = TRUE
#' @importFrom Rcpp evalCpp
"_PACKAGE"
