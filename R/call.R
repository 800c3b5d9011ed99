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
