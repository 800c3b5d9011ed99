# The data frames the package returns, built in one place: columns of equal
# length, made a data frame without data.frame()'s checks and copies.

# `columns`, a named list of vectors of one length, as a data frame with
# automatic row names.
newFrame <- function(columns) {
  n <- if (length(columns)) length(columns[[1L]]) else 0L
  # set directly, as .set_row_names() would: structure() costs a call for
  # one parameter set a fifth of a long findZ() search
  attr(columns, "row.names") <- if (n > 0L) c(NA_integer_, -n) else integer(0)
  class(columns) <- "data.frame"
  columns
}

# The stretch frame of exceedanceIntervals() and plotBound(): `set`, the
# position of the parameter set as positions() gives it (an integer where
# it fits, as R prints an index; past the integers an exact double), and
# `from`, `to`, doubles. Every caller builds its frame here, so that a new
# column reaches all of them.
stretchFrame <- function(set, from, to) {
  if (is.null(set)) set <- integer(0)
  newFrame(list(set = set, from = as.double(from), to = as.double(to)))
}
