# The conditions a user's input raises: each carries the package's class
# and one class for its kind, so that a caller can catch a kind by name
# (the table is in ?quorvane). The message and the call are as before any
# class was added; the tests match them.

# kind: "type", "length", "value", "table", "argument", "option", "path"
# or "interrupted" for an error ("internal" for a fault of the search,
# never of the input); "recycling", "invalid_sets" or
# "missing_chunks" for a warning.
quorvaneCondition <- function(kind, msg, caller, what = "error") {
  structure(class = c(paste0("quorvane_", kind, "_", what), paste0("quorvane_", what),
                      what, "condition"),
            list(message = msg, call = caller))
}

# A user's input fault: stops with the user's call.
stopFor <- function(kind, msg, caller) {
  stop(quorvaneCondition(kind, msg, caller))
}

warnFor <- function(kind, msg, caller) {
  warning(quorvaneCondition(kind, msg, caller, "warning"))
}

# Which check a value that must be one finite number fails, so that its
# error names the fault: the type, the length, or the value itself.
oneNumberFault <- function(v) {
  if (!is.numeric(v)) "type" else if (length(v) != 1L) "length" else "value"
}
