# The functions' arguments: checked for type before any work, recycled as
# tailBound() recycles them, and read a block of sets at a time, so that no
# full-length copy is made; the errors they raise given the user's call.

# Checks that each argument is numeric or logical and returns them as given
# with the number of parameter sets, 0 where any argument has length 0.
parameterSets <- function(x, call) {
  # one bare double each, as most calls pass: nothing to check, recycle or copy
  single <- TRUE
  for (v in x) {
    if (!(is.double(v) && length(v) == 1L && is.null(attributes(v)))) {
      single <- FALSE
      break
    }
  }
  if (single) return(list(args = x, n = 1L, single = TRUE))
  n <- 1L
  for (name in names(x)) {
    v <- x[[name]]
    if (!(is.numeric(v) || is.logical(v) || is.null(v))) {
      stop(simpleError(sprintf("`%s` must be numeric, not %s", name, class(v)[1]), call))
    }
    if (!length(v)) n <- 0L
  }
  if (n) n <- max(lengths(x))
  list(args = x, n = n, single = FALSE)
}

# Sets `ids` (positions in the recycled arguments) as bare double vectors.
setsAt <- function(p, ids) {
  if (p$single) return(p$args)
  lapply(p$args, function(v) {
    len <- length(v)
    v <- if (len == 1L) rep.int(v, length(ids)) else if (len == p$n) v[ids] else v[(ids - 1L) %% len + 1L]
    attributes(v) <- NULL
    as.double(v)
  })
}

# Which sets hold an NA or NaN: they give NA and are not searched.
naSets <- function(a) {
  na <- is.na(a[[1L]])
  for (v in a[-1L]) na <- na | is.na(v)
  na
}

# For the functions that draw or tabulate one parameter set.
stopUnlessOneSet <- function(x, what, call) {
  long <- names(x)[lengths(x) != 1L]
  if (length(long)) {
    stop(simpleError(sprintf("`%s` must be one number: %s", long[1], what), call))
  }
}

# Rcpp names the call of a failed conversion after the global environment's
# frame: none at the top level, an unrelated one under eval() or source().
# R names its own errors inside the routine (a long vector, say) and a
# coercion warning after the generated wrapper. All of them get the call
# that the user wrote; class, message and the rest stay as they are.
withUserCall <- function(expr, call) {
  withCallingHandlers(
    expr,
    error = function(condition) {
      condition$call <- call
      stop(condition)
    },
    warning = function(condition) {
      condition$call <- call
      warning(condition)
      invokeRestart("muffleWarning")
    }
  )
}
