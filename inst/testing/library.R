# Builds a shared library from sources (and the headers beside them)
# copied to a temporary folder, with the package's installed headers and
# its test code's list of the core's functions (quorvane_core_functions.h,
# installed beside this file) on the include path: its path, or FALSE when
# it does not build, with the compiler's output as attribute "log". For the test suite's probe and
# impostor (tests/testthat/helper-probe.R, from the installed package) and
# the bench's loop (bench/bench.R, from the source tree): base R and withr
# only.
buildLibrary <- function(name, files) {
  dirPath <- tempfile(name)
  dir.create(dirPath)
  file.copy(files, dirPath)
  sources <- file.path(dirPath, basename(grep("\\.(c|cpp)$", files, value = TRUE)))
  so <- file.path(dirPath, paste0(name, .Platform$dynlib.ext))
  include <- c(system.file("include", package = "quorvane", mustWork = TRUE),
               system.file("testing", package = "quorvane", mustWork = TRUE))
  logFile <- withr::with_envvar(
    c(PKG_CPPFLAGS = paste0("-I", shQuote(include), collapse = " ")),
    suppressWarnings(system2(file.path(R.home("bin"), "R"),
                             c("CMD", "SHLIB", "-o", shQuote(so), shQuote(sources)),
                             stdout = TRUE, stderr = TRUE)))
  if (file.exists(so)) so else structure(FALSE, log = logFile)
}
