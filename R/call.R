# Rcpp looks up the R call of a failed conversion from the global
# environment's frame, so the condition arrives with no call at the top
# level and with an unrelated one under eval() or source(). Give it the call
# of the package function that made the .Call, so that R reports
# "Error in findZ(...)"; class, message and the rest stay as they are.
stopWithCall <- function(condition, frame) {
  frames <- sys.frames()
  for (i in rev(seq_along(frames))) {
    if (identical(frames[[i]], frame)) {
      condition$call <- sys.call(i)
      break
    }
  }
  stop(condition)
}
