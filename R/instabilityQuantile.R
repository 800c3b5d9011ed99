#' Accumulated quantile over chained stages
#'
#' Runs the search of [findZ()] once per stage and returns the sum of the
#' points found. Each stage searches with
#' `span = spanSlope * (sum so far) + spanBase`; the other parameters are
#' the same in every stage.
#'
#' Stages run while `stages` exceeds the number already run, so `stages`
#' counts up to the next whole number: 0.5 and 1 give one stage, 2.5 and 3
#' give three. A `stages` of 0 or less, or NaN, runs none and gives 0. At
#' most 4294967295 stages are run: a larger `stages`, `Inf` included, runs
#' exactly that many.
#'
#' The sum is plain addition in stage order. A NaN point found in one stage
#' makes every later span, and the result, NaN. An infinite or NaN
#' `spanSlope` makes even the first span NaN, because `Inf * 0` is NaN.
#' A NaN or negative `alpha` makes every stage's point
#' 1.7976931348623155e308 (see [findZ()]): one stage gives that value, two
#' overflow to `Inf`, and three or more give NaN: the third stage's span,
#' `spanSlope * Inf + spanBase`, is infinite or (for a `spanSlope` of 0) NaN.
#'
#' Each stage's point is exactly what [findZ()] returns for that stage's
#' span, in every case listed under What the search finds in [findZ()]:
#' where a stage's bound exceeds `alpha` on more than one stretch, that
#' need not be the threshold. A stage's span depends on the points
#' found before it, so one such stage changes every later span.
#' [outerInstabilityQuantile()] chains the last edge of every stage's
#' stretches instead, with the same arguments; [instabilityStages()] shows
#' where the two chains part. At the worked values (`alpha = 0.05`,
#' `offset = 0.3`, `scale = 0.7`, `drift = 0.1`, `step = 0.5`, `shift = 0.2`,
#' `spanSlope = 0.5`, `spanBase = 1.1`, `stages = 3`) they agree (within
#' 1e-10 a stage); with `shift = 40` this function gives 6.775631827 and
#' [outerInstabilityQuantile()] 143.5309343.
#'
#' Note the argument order: `drift`, `step`, `shift` here, where [findZ()]
#' takes `shift`, `drift`, `step`.
#'
#' @param alpha,offset,scale,drift,step,shift As in [findZ()], the same in
#'   every stage.
#' @param spanSlope Multiplies the running sum in each stage's span; finite
#'   (0 gives every stage the span `spanBase`).
#' @param spanBase Added in each stage's span; the first stage's span;
#'   positive and finite.
#' @param stages Number of stages, counted up to the next whole number;
#'   0 to 4294967295.
#'
#' @return A numeric vector of length one, without attributes: the sum of
#'   the points found in the stages, in stage order (0 when no stage runs).
#'
#' @section Errors and warnings:
#' As for [findZ()]: each argument must convert to exactly one double, or the
#' call stops with the same errors before any stage runs.
#'
#' @section Cost and interrupts:
#' Each stage is one search of [findZ()]: at the worked values a
#' stage makes about 1,050 tests. `make bench` prints the figures of the
#' machine it runs on.
#'
#' The stages run one after another in compiled code, and nothing is checked
#' between them: not the clock, not a user interrupt. A call cannot be
#' interrupted, and an interrupt takes effect only once every stage has run.
#' A million stages make about a billion tests, and `stages = Inf`
#' (4294967295 stages) runs that many searches. For a large `stages`, time
#' a smaller one first, or run the call in a separate R process (a
#' `parallel::makeCluster()` worker, say) that can be stopped.
#'
#' @section Random numbers:
#' As for [findZ()]: no random number is drawn, but each call reads and
#' writes back `.Random.seed` in the global environment, and creates it where
#' there is none yet. This holds for `stages = 0` too.
#'
#' @seealso [findZ()], the search run in each stage;
#'   [outerInstabilityQuantile()], the last edge chained instead;
#'   [exceedanceIntervals()], every stretch above `alpha`; [tailBound()], the
#'   bound in R;
#'   `vignette("quorvane")` for figures and sweeps over a grid.
#' @examples
#' # The threshold chained over stages is outerInstabilityQuantile()'s; at
#' # the worked values both chains agree.
#' outerInstabilityQuantile(alpha = 0.05, offset = 0.3, scale = 0.7, drift = 0.1,
#'                          step = 0.5, shift = 0.2, spanSlope = 0.5,
#'                          spanBase = 1.1, stages = 3)
#' instabilityQuantile(alpha = 0.05, offset = 0.3, scale = 0.7, drift = 0.1,
#'                     step = 0.5, shift = 0.2, spanSlope = 0.5,
#'                     spanBase = 1.1, stages = 3)
#'
#' # With shift = 40 they part at the first stage.
#' instabilityStages(alpha = 0.05, offset = 0.3, scale = 0.7, drift = 0.1,
#'                   step = 0.5, shift = 40, spanSlope = 0.5, spanBase = 1.1,
#'                   stages = 3)
#' @export
instabilityQuantile <- function(alpha, offset, scale, drift, step, shift,
                                spanSlope, spanBase, stages) {
  # As in findZ(): nine doubles need no handlers.
  if (is.double(alpha) && length(alpha) == 1L && is.double(offset) &&
      length(offset) == 1L && is.double(scale) && length(scale) == 1L &&
      is.double(drift) && length(drift) == 1L && is.double(step) &&
      length(step) == 1L && is.double(shift) && length(shift) == 1L &&
      is.double(spanSlope) && length(spanSlope) == 1L &&
      is.double(spanBase) && length(spanBase) == 1L &&
      is.double(stages) && length(stages) == 1L) {
    return(.Call(`_quorvane_instabilityQuantile`, alpha, offset, scale, drift,
                 step, shift, spanSlope, spanBase, stages))
  }
  caller <- sys.call()
  withUserCall(.instabilityQuantile(alpha, offset, scale, drift, step, shift,
                                    spanSlope, spanBase, stages), caller)
}
