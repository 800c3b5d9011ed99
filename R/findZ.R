#' Point where the tail bound comes down to a level
#'
#' Finds by bisection a point `z` at which the tail bound comes down to
#' `alpha`: a point with failing tests (bound above `alpha`) just below it
#' and passing tests (bound at most `alpha`) just above it. Where the bound
#' crosses `alpha` more than once, that need not be the last crossing; see
#' What the search finds.
#'
#' The tail bound at `z`, with `steps = ceiling(span / step)`, is
#' \deqn{\min\left(1,\ e^{-(z - c_1)^2 / (2\,steps\,s_1^2)} +
#'   steps\, e^{-(z - c_2)^2 / (2\,steps\,s_2^2)}\right)}{
#'   min(1, exp(-(z - c1)^2 / (2 * steps * s1^2)) +
#'   steps * exp(-(z - c2)^2 / (2 * steps * s2^2)))}
#' with \eqn{s_1 = (scale + drift)\,step}{s1 = (scale + drift) * step},
#' \eqn{c_1 = step\,scale - step\,steps\,drift}{c1 = step * scale - step * steps * drift},
#' \eqn{s_2 = step\,scale}{s2 = step * scale} and
#' \eqn{c_2 = shift + step\,scale - offset}{c2 = shift + step * scale - offset}.
#' A NaN sum stays NaN; it is not capped to 1. [tailBound()] evaluates the
#' same bound in R.
#'
#' The search starts from the bounds 0 and `.Machine$double.xmax` and from
#' the first point `(span / step) / 2`. A point whose bound is at most
#' `alpha` becomes the upper bound, any other point (a NaN bound included)
#' the lower one, and the midpoint of the bounds is tested next, computed
#' as `((hi - lo) * 0.5) + lo` with `lo` the lower and `hi` the upper bound:
#' the difference first, then halved, then `lo` added (`(lo + hi) / 2`
#' differs from it in the last bit for some bounds). The search returns
#' that midpoint once it lies within 1e-10 of the point just tested.
#'
#' Arguments are not checked; every case below follows from the rules
#' above. A NaN or infinite first point gives `NaN` after one test (`NA`
#' where an `NA` argument made it, on platforms whose arithmetic passes a
#' NaN's payload on: not on riscv64, for one).
#'
#' @section What the search finds:
#' Bisection tests single points, so what it returns depends on the shape
#' of the bound along the points it tests. [exceedanceIntervals()] lists
#' every stretch where the bound exceeds `alpha`; its last `to` is the
#' point beyond which the bound never does. Use it where the bound may
#' exceed `alpha` on more than one stretch. With the worked values
#' (`alpha = 0.05`, `offset = 0.3`, `scale = 0.7`, `shift = 0.2`,
#' `drift = 0.1`, `step = 0.5`, `span = 1.1`):
#'
#' * The bound exceeds `alpha` at every point from 0 up to some
#'   \eqn{z^*}{z*} and nowhere above it: the result lies within 1e-10 of
#'   \eqn{z^*}{z*} (or, where doubles are spaced wider than that, is one of
#'   the two doubles beside it). At the worked values that is 2.107648362,
#'   and `exceedanceIntervals()` gives one stretch, from 0 to that point.
#' * The bound exceeds `alpha` on separate stretches (the second term's
#'   bump standing apart from the first): the search ends within 1e-10 of
#'   an edge of one of them, which one depending on the points it tests,
#'   and not necessarily the last. With `shift = 40` the bound exceeds 0.05
#'   from 0 to 1.896 and again from 38.315 to 41.785, and `findZ()` returns
#'   1.896.
#' * Every point tested passes while the bound exceeds `alpha` elsewhere:
#'   the search halves its first point towards 0 and returns a point of at
#'   most 1e-10. With `shift = 150` and `span = 200` the first point, 200,
#'   lies beyond the bump, the bound exceeds 0.05 from 120.37 to 179.73, and
#'   `findZ()` returns 9.09e-11.
#' * Every test fails (a NaN or negative `alpha`; a NaN `offset`, `scale`,
#'   `shift` or `drift`; an infinite `step`; a `span` of -0): the search
#'   climbs to 1.7976931348623155e308, the double just below
#'   `.Machine$double.xmax`.
#' * Every test passes (an `alpha` of 1 or more): the result is the first
#'   point halved until it is at most 1e-10 in magnitude, 6.402842700481415e-11
#'   at the worked values.
#' * An `alpha` of 0: the bound is positive until `exp()` underflows, and the
#'   search returns the point where it becomes exactly 0,
#'   26.945614413206926 at the worked values.
#'
#' @param alpha Tail level that the bound must not exceed; meaningful in
#'   (0, 1).
#' @param offset Subtracted in the centre of the second term; any finite
#'   number.
#' @param scale With `step`, the second term's per-step spread
#'   (`step * scale`), part of the first term's, and the start of both
#'   centres; finite and non-zero (its sign does not matter to a spread).
#' @param shift Added in the centre of the second term; any finite number.
#' @param drift Widens the first term's spread and moves its centre down;
#'   finite, with `scale + drift` non-zero.
#' @param step Step length: the step count is `ceiling(span / step)`, and
#'   both spreads are multiplied by it; positive and finite.
#' @param span Length spanned; enters through `ceiling(span / step)`;
#'   positive and finite (one smaller than `step` gives one step).
#'
#' @return A numeric vector of length one, without attributes: the point
#'   found, the last midpoint of the bisection (`NaN`, or `NA`, for a NaN or
#'   infinite first point).
#'
#' @section Errors and warnings:
#' Each argument must convert to exactly one double: a double, integer,
#' logical, complex or raw value of length one. Attributes (names, class,
#' dimensions) are ignored, and a factor gives its integer code. Anything
#' else stops the call before the search runs, with an error of class
#' `"Rcpp::not_compatible"` (then `"C++Error"`, `"error"`, `"condition"`)
#' reported against your call and one of these messages:
#'
#' ```
#' Expecting a single value: [extent=n].
#' Not compatible with requested type: [type=t; target=double].
#' ```
#'
#' The first is for a value whose length `n` is not 1: `NULL` gives
#' `[extent=0]`, `c(1, 2)` gives `[extent=2]`. The second is for a value of
#' length 1 and another type, `t` being R's name of that type: `"1"` gives
#' `type=character` and `list(1)` gives `type=list`.
#'
#' Two cases are R's own: a long vector (\eqn{2^{31}}{2^31} elements or more)
#' gives R's error "long vectors not supported yet", and a complex value with
#' a non-zero imaginary part keeps its real part with R's warning "imaginary
#' parts discarded in coercion" (an error under `options(warn = 2)`).
#'
#' @section Cost:
#' A search costs one evaluation of the bound per test, and each test takes
#' about as long as the next. At the worked values the search makes
#' 1,058 tests; with `span = 11` it makes 37. From a first point between 0
#' and `.Machine$double.xmax` a search makes at most 1,059 tests. The call
#' from R adds a fixed cost; `make bench` prints both on the machine it
#' runs on.
#'
#' A call runs to its end in compiled code and does not check for a user
#' interrupt: an interrupt takes effect once the call has returned.
#'
#' @section Random numbers:
#' No random number is drawn, but each call enters Rcpp's random-number
#' scope: it reads `.Random.seed` in the global environment and writes it
#' back unchanged. Where there is none yet, the first call creates it,
#' seeded as R seeds a first draw: from the time and the process ID.
#'
#' @seealso [exceedanceIntervals()], every stretch above `alpha`;
#'   [tailBound()], the bound in R; [instabilityQuantile()], which chains
#'   this search over stages;
#'   `vignette("quorvane")` for figures and sweeps over a grid.
#' @examples
#' # The threshold a user needs is the last edge of every stretch above
#' # alpha; at the worked values the bound has one stretch from 0, and
#' # findZ() finds its end.
#' max(exceedanceIntervals(alpha = 0.05, offset = 0.3, scale = 0.7, shift = 0.2,
#'                         drift = 0.1, step = 0.5, span = 1.1)$to)
#' findZ(alpha = 0.05, offset = 0.3, scale = 0.7, shift = 0.2, drift = 0.1,
#'       step = 0.5, span = 1.1)
#'
#' # the search swept over levels by calling it per value
#' sapply(c(0.1, 0.05, 0.01), findZ, offset = 0.3, scale = 0.7,
#'        shift = 0.2, drift = 0.1, step = 0.5, span = 11)
#'
#' # Beside every stretch above alpha: one stretch, and findZ() its end;
#' # two, and findZ() the inner edge; a bump beyond every tested point,
#' # and findZ() near 0.
#' for (case in list(c(shift = 0.2, span = 1.1), c(shift = 40, span = 1.1),
#'                   c(shift = 150, span = 200))) {
#'   print(exceedanceIntervals(alpha = 0.05, offset = 0.3, scale = 0.7,
#'                             shift = case[["shift"]], drift = 0.1, step = 0.5,
#'                             span = case[["span"]]))
#'   print(findZ(alpha = 0.05, offset = 0.3, scale = 0.7, shift = case[["shift"]],
#'               drift = 0.1, step = 0.5, span = case[["span"]]))
#' }
#' @export
findZ <- function(alpha, offset, scale, shift, drift, step, span) {
  # Seven doubles can neither fail to convert nor warn, so they skip the
  # handlers, which cost more than a short search.
  if (is.double(alpha) && length(alpha) == 1L && is.double(offset) &&
      length(offset) == 1L && is.double(scale) && length(scale) == 1L &&
      is.double(shift) && length(shift) == 1L && is.double(drift) &&
      length(drift) == 1L && is.double(step) && length(step) == 1L &&
      is.double(span) && length(span) == 1L) {
    return(.Call(`_quorvane_findZ`, alpha, offset, scale, shift, drift, step, span))
  }
  caller <- sys.call()
  withUserCall(.findZ(alpha, offset, scale, shift, drift, step, span), caller)
}
