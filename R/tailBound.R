#' Tail bound at a point, computed in R
#'
#' Evaluates, in R's own arithmetic, the tail bound that [findZ()] and
#' [instabilityQuantile()] search: at each `z`, with
#' `steps = ceiling(span / step)`,
#' \deqn{\min\left(1,\ e^{-(z - c_1)^2 / (2\,steps\,s_1^2)} +
#'   steps\, e^{-(z - c_2)^2 / (2\,steps\,s_2^2)}\right)}{
#'   min(1, exp(-(z - c1)^2 / (2 * steps * s1^2)) +
#'   steps * exp(-(z - c2)^2 / (2 * steps * s2^2)))}
#' with \eqn{s_1 = (scale + drift)\,step}{s1 = (scale + drift) * step},
#' \eqn{c_1 = step\,scale - step\,steps\,drift}{c1 = step * scale - step * steps * drift},
#' \eqn{s_2 = step\,scale}{s2 = step * scale} and
#' \eqn{c_2 = shift + step\,scale - offset}{c2 = shift + step * scale - offset}.
#' Use it to see the curve a search ran on, or to check a result over a grid
#' of `z` (see Examples).
#'
#' This is the same bound written out in R, not a call into the package's
#' compiled code: one R arithmetic operation for each of its own, in the order and
#' grouping the compiled search uses, with R's `ceiling()` and `exp()`.
#' Where R rounds every operation once to double, as it does on every 64-bit
#' platform, the result has the same bits as the bound the search tests.
#' On 32-bit x86 R computes on the x87 unit and rounds twice, so about one
#' product or quotient in 4,000 differs in its last bit, and so may the
#' bound; the search itself is unaffected.
#'
#' The cap is the single test `1 < sum`: a sum above 1, `Inf` included, gives
#' exactly 1, and a NaN sum (a zero, infinite or NaN `step`, an infinite
#' `span`, a `span / step` of -0 or in (-1, 0), an infinite `scale` or
#' `drift`, or a NaN anywhere) stays NaN (or `NA`) rather than becoming 1. A
#' `span / step` of +0 (a `span` of 0 with a positive `step`) gives a step
#' count of 0: the bound is 0 at every `z` but at (or within about 1e-162
#' of) either centre, where it is NaN. A `span` of the opposite sign to `step` with `span / step` of -1 or
#' less gives a negative step count and a bound that can be negative.
#' Nothing is checked beyond the types of the arguments.
#'
#' @param z Points at which to evaluate the bound; any numbers (the
#'   stretch functions look at `z >= 0`).
#' @inheritParams findZ
#'
#' @return A double vector, one bound per element after recycling: the
#'   arguments are recycled to the length of the longest, as in
#'   [stats::dnorm()], and a zero-length argument gives `numeric(0)`. The
#'   result takes the attributes (names, dimensions) of the first argument
#'   that has the full length. Integers and logicals are converted to double
#'   first; any other type (`NULL` included) stops the call with an error
#'   that names the argument, such as "`z` must be numeric, not character".
#'
#' @section Cost:
#' One point given as bare doubles (no names or other attributes), as
#' [stats::uniroot()] and [stats::optimize()] pass it, goes straight to the
#' arithmetic, with nothing checked, recycled or copied: R's own cost of the
#' bound's 30 or so operations and two function calls, about one and a
#' half calls of [findZ()] whose search makes 37 tests. `make bench` prints
#' the ratio.
#'
#' @seealso `vignette("quorvane")`, whose first section gives the bound,
#'   each parameter's role and the ranges where they make sense;
#'   [findZ()], which searches this bound for the point where it
#'   comes down to `alpha`; [exceedanceIntervals()], every stretch where it
#'   exceeds `alpha`.
#' @examples
#' tailBound(z = 2, offset = 0.3, scale = 0.7, shift = 0.2, drift = 0.1,
#'           step = 0.5, span = 1.1)
#'
#' # Check a search: past the point found, the bound should stay at or
#' # below alpha. With shift = 40 it rises again near z = 40, because the
#' # search stopped at an inner crossing; the threshold is the last edge.
#' z <- findZ(alpha = 0.05, offset = 0.3, scale = 0.7, shift = 40, drift = 0.1,
#'            step = 0.5, span = 1.1)
#' beyond <- seq(z + 0.01, 60, by = 0.01)
#' above <- beyond[tailBound(z = beyond, offset = 0.3, scale = 0.7, shift = 40,
#'                         drift = 0.1, step = 0.5, span = 1.1) > 0.05]
#' range(above)
#' @export
tailBound <- function(z, offset, scale, shift, drift, step, span) {
  # One point of bare doubles, as inside uniroot() or optimize(): nothing to
  # check, recycle or copy, and the same bits as the general path.
  if (is.double(z) && length(z) == 1L && is.null(attributes(z)) &&
      is.double(offset) && length(offset) == 1L && is.null(attributes(offset)) &&
      is.double(scale) && length(scale) == 1L && is.null(attributes(scale)) &&
      is.double(shift) && length(shift) == 1L && is.null(attributes(shift)) &&
      is.double(drift) && length(drift) == 1L && is.null(attributes(drift)) &&
      is.double(step) && length(step) == 1L && is.null(attributes(step)) &&
      is.double(span) && length(span) == 1L && is.null(attributes(span))) {
    return(boundAt(z, boundShape(offset, scale, shift, drift, step, span)))
  }
  given <- list(z = z, offset = offset, scale = scale, shift = shift,
                drift = drift, step = step, span = span)
  for (name in names(given)) {
    v <- given[[name]]
    if (!(is.numeric(v) || is.logical(v))) {
      stopFor("type", sprintf("`%s` must be numeric, not %s", name, class(v)[1]), sys.call())
    }
  }
  n <- lengths(given)
  if (any(n == 0L)) {
    return(numeric(0))
  }
  full <- given[[which(n == max(n))[1]]]
  # Doubles before any arithmetic: integer products would overflow to NA.
  a <- lapply(given, function(x) rep_len(as.double(x), max(n)))
  out <- boundArithmetic(a$z, a$offset, a$scale, a$shift, a$drift, a$step, a$span)
  attributes(out) <- attributes(full)
  out
}
