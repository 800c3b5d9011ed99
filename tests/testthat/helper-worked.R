# Test-only helpers: the bit comparison as an expectation, and the worked
# values.

# Fails on anything but two double vectors of one length, so that an empty
# or truncated result cannot pass for a match.
expect_same_bits <- function(object, expected, cases = NULL) {
  label <- paste(deparse(substitute(object), width.cutoff = 60L), collapse = " ")
  if (!is.double(object) || !is.double(expected) ||
      length(object) != length(expected)) {
    expect(FALSE, sprintf("%s is %s of length %d; expected %s of length %d",
                          label, typeof(object), length(object),
                          typeof(expected), length(expected)))
    return(invisible(object))
  }
  same <- sameBits(object, expected)
  bad <- which(!same)
  if (length(bad) && !is.null(cases)) {
    shown <- utils::head(bad, 5)
    print(cbind(cases[shown, , drop = FALSE], got = object[shown],
                want = expected[shown]), digits = 17)
  }
  expect(length(bad) == 0,
         sprintf("%s: %d of %d values differ in their bits; first at %s: %s, not %s",
                 label, length(bad), length(same), if (length(bad)) bad[1] else "-",
                 format(object[bad[1]], digits = 17),
                 format(expected[bad[1]], digits = 17)))
  invisible(object)
}

# The worked parameters, by name so that each function's order is explicit
# (inst/worked.dcf, which the bench, the demo and the tools read too).
worked <- quorvane:::workedValues()[c("alpha", "offset", "scale", "shift", "drift", "step",
                                      "span")]

workedStages <- quorvane:::workedValues()[c("alpha", "offset", "scale", "drift", "step",
                                            "shift", "spanSlope", "spanBase", "stages")]

# Calls fun with the worked values of its own arguments, those named in
# ... changed, passed by position in fun's own order, so that a test made
# through it tests that order too. The one helper for "the worked values
# with some arguments changed", whichever function is called.
atWorked <- function(fun, ...) {
  values <- utils::modifyList(c(workedStages, worked["span"], list(z = 2)), list(...))
  keys <- intersect(names(formals(fun)), names(values))
  do.call(fun, unname(values[keys]))
}
