# Builds the probe once per session, against the header installed with the
# package; FALSE when no compiler is at hand.
probeDll <- local({
  dll <- NULL
  function() {
    if (is.null(dll)) {
      dir <- tempfile("probe")
      dir.create(dir)
      src <- file.path(dir, "tail_probe.c")
      file.copy(test_path("probe", "tail_probe.c"), src)
      so <- file.path(dir, paste0("tail_probe", .Platform$dynlib.ext))
      include <- system.file("include", package = "quorvane", mustWork = TRUE)
      log <- withr::with_envvar(
        c(PKG_CPPFLAGS = paste0("-I", shQuote(include))),
        suppressWarnings(system2(file.path(R.home("bin"), "R"),
                                 c("CMD", "SHLIB", "-o", shQuote(so), shQuote(src)),
                                 stdout = TRUE, stderr = TRUE)))
      dll <<- if (file.exists(so)) dyn.load(so) else FALSE
    }
    dll
  }
})

# Calls a native function of seven doubles over vectors of cases.
callNative <- function(symbol, ...) {
  dll <- probeDll()
  skip_if(isFALSE(dll), "the native probe could not be compiled")
  library <- getLoadedDLLs()[["quorvane"]][["path"]]
  args <- lapply(list(...), as.double)
  n <- max(lengths(args))
  .Call(getNativeSymbolInfo("probe_call7", dll), library, symbol,
        lapply(args, rep_len, length.out = n))
}

distTailNative <- function(offset, z, scale, shift, drift, step, span) {
  callNative("distTail", offset, z, scale, shift, drift, step, span)
}

sameObject <- function(a, b) {
  dll <- probeDll()
  skip_if(isFALSE(dll), "the native probe could not be compiled")
  .Call(getNativeSymbolInfo("probe_same_object", dll), a, b)
}

# An arithmetic operator that rounds once to double, from the probe, for
# the reference on 32-bit x86 (helper-reference.R). Anything but two
# doubles, and unary minus, which is exact, stay with R.
sse2Operator <- function(op) {
  base <- match.fun(op)
  force(op)
  routine <- NULL
  function(e1, e2) {
    if (missing(e2)) return(base(e1))
    if (!is.double(e1) || !is.double(e2)) return(base(e1, e2))
    if (is.null(routine)) {
      dll <- probeDll()
      skip_if(isFALSE(dll), "the native probe could not be compiled")
      routine <<- getNativeSymbolInfo("probe_arith", dll)
    }
    .Call(routine, op, e1, e2)
  }
}
