# The functions' arguments: checked for type before any work, recycled as
# tailBound() recycles them, and read a block of sets at a time, so that no
# full-length copy is made; the errors they raise given the user's call.

# Checks that each argument is numeric or logical and returns them as given
# with the number of parameter sets, 0 where any argument has length 0.
# Lengths that do not divide the longest warn, as R's arithmetic does,
# where the arguments are recycled (thresholdGrid()'s levels are not).
parameterSets <- function(x, caller, recycled = TRUE) {
  x <- forceArguments(x, parent.frame(), sys.function(sys.parent()), caller)
  # one bare double each, as most calls pass: nothing to check, recycle or copy
  bare <- TRUE
  for (v in x) {
    if (!(is.double(v) && length(v) == 1L && is.null(attributes(v)))) {
      bare <- FALSE
      break
    }
  }
  if (bare) return(list(args = x, n = 1L, single = TRUE))
  n <- 1L
  for (name in names(x)) {
    v <- x[[name]]
    if (!(is.numeric(v) || is.logical(v) || is.null(v))) {
      stopFor("type", sprintf("`%s` must be numeric, not %s", name, class(v)[1]), caller)
    }
    if (!length(v)) n <- 0L
  }
  if (n && recycled) {
    len <- lengths(x)
    n <- max(len)
    uneven <- which(n %% len != 0)
    if (length(uneven)) {
      warnFor("recycling", sprintf(paste0(
        "longer object length is not a multiple of shorter object length ",
        "(`%s` has length %d, `%s` %d)"),
        names(x)[which.max(len)], n, names(x)[uneven[1]], len[uneven[1]]), caller)
    }
  } else if (n) {
    n <- max(lengths(x))
  }
  list(args = x, n = n, single = FALSE)
}

# Forces `x`, the list of arguments built in the frame `env` of the
# exported function `fun`. A missing argument there most often follows a
# data frame or list passed for the first (threshold(grid)): that gets an
# error saying how to pass the columns, and any other failure keeps its
# message with the user's call, not this function's.
forceArguments <- function(x, env, fun, caller) {
  # a calling handler, not tryCatch(): it costs less on every call, and
  # its error never returns
  x <- withCallingHandlers(x, error = function(e) {
    stopIfTable(env, fun, caller)
    stopFor("argument", conditionMessage(e), caller)
  })
  for (v in x) if (is.list(v)) stopIfTable(env, fun, caller)
  x
}

# Stops where an argument the user gave is a data frame or list, naming it
# and showing the call with() makes of its columns; an expression longer
# than longestShown characters is shown as "data".
longestShown <- 40

stopIfTable <- function(env, fun, caller) {
  formal <- formals(fun)
  required <- names(formal)[vapply(formal, function(f) identical(f, quote(expr = )), logical(1))]
  required <- setdiff(required, "...")
  for (name in names(formal)) {
    if (name == "..." || eval(substitute(missing(v), list(v = as.name(name))), env)) next
    v <- tryCatch(get(name, envir = env), error = function(e) NULL)
    if (!is.list(v)) next
    given <- paste(deparse(eval(substitute(substitute(v), list(v = as.name(name))), env)),
                   collapse = " ")
    # a table passed by do.call() deparses to its whole contents
    if (nchar(given) > longestShown) given <- "data"
    what <- if (is.data.frame(v)) "a data frame" else "a list"
    callee <- if (is.function(caller[[1]])) "f" else paste(deparse(caller[[1]]), collapse = "")
    stopFor("table", sprintf(
      "`%s` is %s; pass its columns as the arguments, as in with(%s, %s(%s))",
      name, what, given, callee, paste(required, collapse = ", ")), caller)
  }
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
stopUnlessOneSet <- function(x, what, caller) {
  long <- names(x)[lengths(x) != 1L]
  if (length(long)) {
    stopFor("length", sprintf("`%s` must be one number: %s", long[1], what), caller)
  }
}

# Rcpp names the call of a failed conversion after the global environment's
# frame: none at the top level, an unrelated one under eval() or source().
# R names its own errors inside the routine (a long vector, say) and a
# coercion warning after the generated wrapper. All of them get the call
# that the user wrote; class, message and the rest stay as they are.
withUserCall <- function(expr, caller) {
  withCallingHandlers(
    expr,
    error = function(condition) {
      condition$call <- caller
      stop(condition)
    },
    warning = function(condition) {
      condition$call <- caller
      warning(condition)
      invokeRestart("muffleWarning")
    }
  )
}
