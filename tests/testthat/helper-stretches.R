# A brute-force view of where the bound exceeds alpha, for checking
# exceedanceIntervals(): the bound on a fine grid around each term's centre
# at that term's own scale, and on a uniform grid from 0 out past both.

# The search's internals, as the tests reach them (searchInterface()).
searchParts <- quorvane:::searchInterface()

bruteGrid <- function(offset, scale, shift, drift, step, span) {
  steps <- ceiling(span / step)
  centres <- c(step * scale - step * steps * drift, shift + step * scale - offset)
  widths <- sqrt(2 * steps) * abs(c((scale + drift) * step, step * scale))
  ok <- is.finite(centres) & widths > 0 & is.finite(widths)
  far <- max(centres[ok] + 40 * widths[ok], 1)
  around <- unlist(lapply(which(ok), function(k) {
    centres[k] + widths[k] * seq(-40, 40, length.out = 8001)
  }))
  # a zero spread's centre, where the bound is NaN
  spikes <- centres[is.finite(centres) & widths == 0]
  z <- sort(unique(c(seq(0, far, length.out = 10001), around, spikes)))
  z[z >= 0]
}

# How far an edge may lie from the side change it stands for: 1e-10, or
# one double where doubles are spaced wider.
edgeTolerance <- function(x) pmax(1e-10, abs(x) * 2^-51)

# Fails, printing the case, unless the rows (one set's) are at most two,
# ascending and disjoint, each from a point that tests above alpha and to
# a point that does not (or Inf), each edge within edgeTolerance() of the
# side change it marks, every centre that tests above lies in a row, and
# every grid point farther than that from an edge tests above exactly when
# it lies in a row. A NaN bound tests above, as findZ() tests a point, and
# NaN points are checked like any other.
expect_stretches_match <- function(got, alpha, offset, scale, shift, drift, step, span) {
  case <- sprintf("alpha = %.17g, offset = %.17g, scale = %.17g, shift = %.17g, drift = %.17g, step = %.17g, span = %.17g",
                  alpha, offset, scale, shift, drift, step, span)
  bound <- function(z) tailBound(z, offset, scale, shift, drift, step, span)
  above <- function(z) testsAbove(bound(z), alpha)
  # within a few units in the last place of alpha a point may test either
  # way (a dip that only touches alpha): such points settle nothing
  clear <- function(z) {
    b <- bound(z)
    is.na(b) | abs(b - alpha) > 2^-48 * abs(alpha)
  }
  ok <- is.data.frame(got) && all(c("from", "to") %in% names(got)) &&
    is.double(got$from) && is.double(got$to) && nrow(got) <= 2 && !anyNA(got$from) &&
    !anyNA(got$to)
  expect(ok, paste("not at most two rows of from and to:", case))
  if (!ok) return(invisible())
  edges <- c(rbind(got$from, got$to))
  expect(!is.unsorted(edges, strictly = TRUE) && all(edges >= 0),
         paste("rows not ascending and disjoint:", case))
  expect(all(above(got$from)) && all(got$to == Inf | !above(got$to)),
         paste("an edge on the wrong side:", case))
  # each edge marks a change of side: the point tol inside the row tests
  # above (or the row is narrower), the point tol outside does not (or is
  # beyond the row before, or below 0)
  to <- got$to[got$to < Inf]
  inner <- pmax(got$from[got$to < Inf], to - edgeTolerance(to))
  before <- c(-Inf, got$to[-nrow(got)])
  outside <- got$from - edgeTolerance(got$from)
  outside <- outside[outside >= 0 & outside > before]
  inner <- inner[clear(inner)]
  outside <- outside[clear(outside)]
  expect(all(above(inner)) && !any(above(outside)),
         paste("an edge farther than 1e-10 from its side change:", case))
  steps <- ceiling(span / step)
  # the centres with the bound's own grouping, to the last bit
  s2 <- step * scale
  centres <- c(s2 - ((step * steps) * drift), shift + (s2 - offset))
  centres <- centres[is.finite(centres) & centres >= 0]
  centres <- centres[above(centres)]
  expect(all(findInterval(centres, edges) %% 2 == 1),
         paste("a centre above alpha outside every row:", case))
  z <- bruteGrid(offset, scale, shift, drift, step, span)
  b <- above(z)
  at <- findInterval(z, edges)
  inside <- at %% 2 == 1
  gap <- pmin(z - c(-Inf, edges)[at + 1], c(edges, Inf)[at + 1] - z)
  near <- gap <= edgeTolerance(z) | !clear(z)
  wrong <- which(!near & inside != b)
  expect(length(wrong) == 0,
         sprintf("%d grid points disagree, first z = %.17g (bound %.17g, %s); %s",
                 length(wrong), z[wrong[1]],
                 tailBound(z[wrong[1]], offset, scale, shift, drift, step, span),
                 if (length(wrong)) if (inside[wrong[1]]) "inside" else "outside" else "",
                 case))
}

# Every set of a vectorised call against the brute force, the rows of set
# i against case i.
expect_sets_match <- function(cases) {
  got <- do.call(exceedanceIntervals, unname(as.list(cases)))
  expect_true(all(got$set %in% seq_len(nrow(cases))) && !is.unsorted(got$set))
  for (i in seq_len(nrow(cases))) {
    do.call(expect_stretches_match, c(list(got[got$set == i, ]), as.list(cases[i, ])))
  }
  got
}

# Ordinary parameters, drawn so that the second term's bump often stands
# apart from the first.
stretchCases <- function(n, seed) {
  withr::with_seed(seed, data.frame(
    alpha = 10^stats::runif(n, -6, -0.3), offset = stats::runif(n, -2, 2),
    scale = stats::runif(n, 0.05, 3), shift = stats::runif(n, -5, 200),
    drift = stats::runif(n, -1, 1), step = stats::runif(n, 0.05, 2),
    span = stats::runif(n, 0.1, 300)))
}

# Tiny spreads, far centres and huge step counts: where rounding meets the
# search's far end and narrow spikes.
extremeStretchCases <- function(n, seed) {
  withr::with_seed(seed, data.frame(
    alpha = 10^stats::runif(n, -6, -0.3), offset = stats::runif(n, -2, 2),
    scale = 10^stats::runif(n, -15, 0), shift = 10^stats::runif(n, -1, 17),
    drift = stats::runif(n, -1, 1), step = 10^stats::runif(n, -2, 1),
    span = 10^stats::runif(n, -1, 9)))
}
