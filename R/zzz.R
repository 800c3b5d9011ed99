# At load, so that a change to one of the search's constants that breaks
# a relation with another fails before any search runs.
.onLoad <- function(libname, pkgname) {
  checkSearchConstants() # nocov
}
