# Sets the search cannot take (a step count that is not positive and
# finite, a NaN centre or spread) give NaN, and the call one warning. A
# block does not warn: it returns the positions of its invalid sets in the
# call (attribute "invalid"), and the exported function, once every block
# is back, warns once, so that a call run in many blocks, on any plan,
# warns once.

# The invalid positions of every block's result, ascending.
invalidPositions <- function(blocks) {
  bad <- if (length(blocks) == 1L) attr(blocks[[1L]], "invalid") else {
    unlist(lapply(blocks, attr, "invalid"), use.names = FALSE)
  }
  # most calls have none: sorting nothing costs as much as a point's test
  if (length(bad) > 1L) sort.int(bad) else bad
}

# One warning for the call, with how many sets and the first few positions.
warnInvalidSets <- function(positions, caller, shown = 5L) {
  n <- length(positions)
  if (!n) return(invisible())
  # a grid's positions are doubles, far beyond the integers
  first <- paste(format(positions[seq_len(min(n, shown))], scientific = FALSE, trim = TRUE),
                 collapse = ", ")
  warnFor("invalid_sets", sprintf(paste0(
    "NaN for %d parameter set%s whose step count ceiling(span / step) is not ",
    "positive and finite, or whose centre or spread is NaN (position%s %s%s)"),
    n, if (n > 1L) "s" else "", if (n > 1L) "s" else "", first,
    if (n > shown) ", ..." else ""), caller)
}
