#' Point where the tail bound comes down to a level
#'
#' Finds by bisection the point `z` at which the tail bound comes down to
#' `alpha`: the boundary between points whose bound exceeds `alpha` and
#' points whose bound does not.
#'
#' The tail bound at `z`, with `steps = ceiling(span / step)`, is
#' \deqn{\min\left(1,\ e^{-(z - c_1)^2 / (2\,steps\,s_1^2)} +
#'   steps\, e^{-(z - c_2)^2 / (2\,steps\,s_2^2)}\right)}{
#'   min(1, exp(-(z - c1)^2 / (2 steps s1^2)) +
#'   steps * exp(-(z - c2)^2 / (2 steps s2^2)))}
#' with \eqn{s_1 = (scale + drift)\,step}{s1 = (scale + drift) step},
#' \eqn{c_1 = step\,scale - step\,steps\,drift}{c1 = step scale - step steps drift},
#' \eqn{s_2 = step\,scale}{s2 = step scale} and
#' \eqn{c_2 = shift + step\,scale - offset}{c2 = shift + step scale - offset}.
#' A NaN sum stays NaN; it is not capped to 1.
#'
#' The search starts from the bounds 0 and `.Machine$double.xmax` and from
#' the first point `(span / step) / 2`. A point whose bound is at most
#' `alpha` becomes the upper bound, any other point (a NaN bound included)
#' the lower one, and the midpoint of the bounds is tested next. The search
#' returns that midpoint once it lies within 1e-10 of the point just
#' tested.
#'
#' Arguments are not checked. A test that can never pass (a NaN or negative
#' `alpha`, a NaN `offset`, `scale`, `shift` or `drift`) climbs to
#' 1.7976931348623155e308, the double just below `.Machine$double.xmax`.
#' An `alpha` of 1 or more passes every test, and the result is the first
#' point halved until it is at most 1e-10 in magnitude. A NaN or infinite
#' first point gives `NaN`.
#'
#' @param alpha Tail level that the bound must not exceed.
#' @param offset Subtracted in the centre of the second term.
#' @param scale Per-step spread of the second term, relative to `step`.
#' @param shift Added in the centre of the second term.
#' @param drift Widens the first term's spread and moves its centre down.
#' @param step Step length; `span / step` gives the step count.
#' @param span Length spanned; enters through `ceiling(span / step)`.
#'
#' @return A numeric vector of length one, without attributes.
#'
#' @section Errors:
#' Each argument must convert to exactly one double: a double, integer,
#' logical, complex or raw value of length one (attributes are ignored). A
#' value of another length fails with "Expecting a single value:
#' \[extent=n\]."; a value of another type fails with "Not compatible with
#' requested type: \[type=t; target=double\].". The condition has classes
#' `"Rcpp::not_compatible"`, `"C++Error"`, `"error"` and `"condition"`.
#'
#' @seealso [instabilityQuantile()], which chains this search over stages.
#' @examples
#' findZ(0.05, offset = 0.3, scale = 0.7, shift = 0.2, drift = 0.1,
#'       step = 0.5, span = 1.1)
#' # the search can be swept over a grid by calling it per value
#' sapply(c(0.1, 0.05, 0.01), findZ, offset = 0.3, scale = 0.7,
#'        shift = 0.2, drift = 0.1, step = 0.5, span = 11)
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
  call <- sys.call()
  withUserCall(.findZ(alpha, offset, scale, shift, drift, step, span), call)
}
