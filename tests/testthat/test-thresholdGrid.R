# thresholdGrid() and readThresholds(): the grid's thresholds bit for bit,
# kept on disk chunk by chunk, resumed, split over processes.

# A small grid with NA and NaN levels, -0, a subnormal span, degenerate
# terms (scale 0, scale + drift 0) and alpha at 0 and 1.
gridFixture <- list(alpha = c(0.05, NA, 0, 1), offset = c(0.3, -0),
                    scale = c(0.7, 0, 0.1), shift = c(0.2, 40, NaN, 1e300),
                    drift = c(0.1, -0.1), step = 0.5, span = c(1.1, 200, 5e-324))

expandedThresholds <- function(axes) {
  do.call(threshold, unname(as.list(expand.grid(axes, KEEP.OUT.ATTRS = FALSE))))
}

rscript <- function() file.path(R.home("bin"), "Rscript")

# A script for a child R process that loads quorvane from this library.
childScript <- function(code) {
  scriptFile <- tempfile(fileext = ".R")
  writeLines(c(sprintf(".libPaths(c(%s, .libPaths()))", deparse(dirname(find.package("quorvane")))),
               "suppressPackageStartupMessages(library(quorvane))", code), scriptFile)
  scriptFile
}

waitFor <- function(condition, seconds = 60) {
  deadline <- Sys.time() + seconds
  while (!condition() && Sys.time() < deadline) Sys.sleep(0.05)
  condition()
}

test_that("thresholdGrid() is threshold() over expand.grid(), bit for bit, at any chunk size", {
  expected <- expandedThresholds(gridFixture)
  n <- length(expected)
  for (sizes in list(c(block = 65536, chunk = NA), c(block = 7, chunk = 1),
                     c(block = 7, chunk = 30), c(block = 3, chunk = n - 1))) {
    withr::local_options(quorvane.blockSize = sizes[["block"]],
                         quorvane.chunkSize = if (!is.na(sizes[["chunk"]])) sizes[["chunk"]])
    got <- do.call(thresholdGrid, unname(gridFixture))
    label <- paste(names(sizes), sizes, collapse = ", ")
    expect_same_bits(as.vector(got), expected)
    expect_identical(is.nan(as.vector(got)), is.nan(expected), label = label)
    expect_identical(dim(got), lengths(gridFixture), label = label)
    expect_identical(dimnames(got), lapply(gridFixture, as.character), label = label)
  }
  # a zero-length level gives an empty array; one set, threshold() of it
  expect_identical(dim(thresholdGrid(numeric(0), 0.3, 0.7, 1:2, 0.1, 0.5, 1.1)),
                   c(alpha = 0L, offset = 1L, scale = 1L, shift = 2L, drift = 1L, step = 1L,
                     span = 1L))
  expect_identical(as.vector(thresholdGrid(0.05, 0.3, 0.7, 40, 0.1, 0.5, 1.1)),
                   threshold(0.05, 0.3, 0.7, 40, 0.1, 0.5, 1.1))
  expect_error(thresholdGrid(0.05, 0.3, 0.7, "1", 0.1, 0.5, 1.1), "^`shift` must be numeric")
  expect_error(thresholdGrid(0.05, 0.3, 0.7, 1, 0.1, 0.5, 1.1, chunks = 1), "needs a `path`")
})

test_that("a grid position far beyond the integers gives expand.grid()'s set", {
  axes <- list(a = as.double(1:1000), b = as.double(1:1000), c = as.double(1:1000),
               d = as.double(1:7))
  # position 1 + (i - 1) + 1000 (j - 1) + 10^6 (k - 1) + 10^9 (l - 1)
  at <- 1 + 998 + 1000 * 4 + 1e6 * 999 + 1e9 * 6
  expect_identical(quorvane:::gridSetsAt(axes, c(1, at, 7e9)),
                   list(a = c(1, 999, 1000), b = c(1, 5, 1000), c = c(1, 1000, 1000),
                        d = c(1, 7, 7)))
  # integer positions, as positions() gives them below the integers' end
  expect_identical(quorvane:::gridSetsAt(axes, as.integer(c(1, at - 1e9 * 6))),
                   list(a = c(1, 999), b = c(1, 5), c = c(1, 1000), d = c(1, 1)))
})

test_that("under a multisession plan the grid and threshold() are the sequential ones", {
  skip_if_not_installed("future")
  withr::local_options(quorvane.blockSize = 5, quorvane.chunkSize = 20)
  expected <- expandedThresholds(gridFixture)
  oplan <- future::plan(future::multisession, workers = 2)
  on.exit(future::plan(oplan), add = TRUE)
  got <- do.call(thresholdGrid, unname(gridFixture))
  expect_same_bits(as.vector(got), expected)
  expect_identical(as.vector(got), expected)
  path <- withr::local_tempdir()
  do.call(thresholdGrid, c(unname(gridFixture), list(path = path)))
  expect_identical(readThresholds(path), got)
})

test_that("one progress step a chunk, in the calling process, as each chunk is written", {
  skip_if_not_installed("progressr")
  skip_if_not_installed("future")
  withr::local_options(quorvane.chunkSize = 40)
  oplan <- future::plan()
  on.exit(future::plan(oplan), add = TRUE)
  for (workers in 1:2) {
    future::plan(future::multisession, workers = workers)
    path <- tempfile()
    written <- integer(0)
    progressr::with_progress(withCallingHandlers(
      do.call(thresholdGrid, c(unname(gridFixture), list(path = path))),
      progression = function(p) {
        if (identical(p$type, "update")) {
          written <<- c(written, length(list.files(path, "^chunk-[0-9]+[.]bin$")))
        }
      }), handlers = progressr::handler_void(), enable = TRUE)
    # 576 sets in chunks of 40: 15 steps, the k-th with k chunks on disk
    expect_identical(written, seq_len(15L), label = paste(workers, "workers"))
    unlink(path, recursive = TRUE)
  }
})

test_that("with path, a second call computes only the chunks missing or unreadable", {
  withr::local_options(quorvane.chunkSize = 100)
  path <- withr::local_tempdir()
  callArgs <- c(unname(gridFixture), list(path = path))
  first <- do.call(thresholdGrid, callArgs)
  expect_identical(first$chunks, 6)
  expect_identical(first$computed, as.double(1:6))
  expect_identical(first$missing, numeric(0))
  whole <- do.call(thresholdGrid, unname(gridFixture))
  expect_identical(readThresholds(path), whole)
  chunk <- function(k) file.path(path, sprintf("chunk-%06d.bin", k))
  # a chunk removed, one cut short, one made of sentinels at its full
  # length, a temporary file left behind by a killed write
  unlink(chunk(3))
  writeBin(readBin(chunk(6), "raw", 200), chunk(6))
  writeBin(rep(42, 100), chunk(5), size = 8, endian = "little")
  writeBin(1, file.path(path, "chunk-000004.bin-1234.part"))
  expect_warning(part <- readThresholds(path), "2 of the 6 chunks read are not in `path` \\(3, 6\\)")
  expect_true(all(is.na(part[c(201:300, 501:576)])) && all(part[401:500] == 42))
  again <- do.call(thresholdGrid, callArgs)
  expect_identical(again$computed, c(3, 6))
  expect_identical(readThresholds(path)[-(401:500)], whole[-(401:500)])
  # the sentinels stay: a whole file is never computed again
  expect_identical(as.vector(readThresholds(path))[401:500], rep(42, 100))
  expect_identical(do.call(thresholdGrid, callArgs)$computed, numeric(0))
})

test_that("a path made for another grid, or by another version, is refused", {
  path <- withr::local_tempdir()
  thresholdGrid(c(0.05, 0.01), 0.3, 0.7, c(0.2, 40), 0.1, 0.5, 1.1, path = path)
  refused <- list(list(c(0.05, 0.02), 0.3, 0.7, c(0.2, 40), 0.1, 0.5, 1.1),
                  list(c(0.05, 0.01), 0.3, 0.7, c(0.2, 40), 0.1, 0.5, c(1.1, 2)),
                  list(c(0.05, 0.01), 0.1 + 0.2, 0.7, c(0.2, 40), 0.1, 0.5, 1.1),
                  list(c(0.01, 0.05), 0.3, 0.7, c(0.2, 40), 0.1, 0.5, 1.1))
  for (i in seq_along(refused)) {
    expect_error(do.call(thresholdGrid, c(refused[[i]], list(path = path))),
                 "another grid", label = paste("grid", i))
  }
  # -0 for 0 and NaN for NA can change thresholds, so they make other grids
  zero <- withr::local_tempdir()
  thresholdGrid(0.05, 0, 0.7, NA, 0.1, 0.5, 1.1, path = zero)
  expect_error(thresholdGrid(0.05, -0, 0.7, NA, 0.1, 0.5, 1.1, path = zero), "another grid")
  expect_error(thresholdGrid(0.05, 0, 0.7, NaN, 0.1, 0.5, 1.1, path = zero), "another grid")
  expect_silent(thresholdGrid(0.05, 0, 0.7, NA, 0.1, 0.5, 1.1, path = zero))
  m <- readRDS(file.path(path, "manifest.rds"))
  m$version <- "0.0.1"
  saveRDS(m, file.path(path, "manifest.rds"))
  expect_error(thresholdGrid(c(0.05, 0.01), 0.3, 0.7, c(0.2, 40), 0.1, 0.5, 1.1, path = path),
               "made by quorvane 0.0.1")
  other <- withr::local_tempdir()
  writeLines("x", file.path(other, "notes.txt"))
  expect_error(thresholdGrid(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, 1.1, path = other),
               "holds files but no sweep")
  expect_error(readThresholds(withr::local_tempdir()), "holds no sweep")
  expect_error(thresholdGrid(0.05, 0, 0.7, NA, 0.1, 0.5, 1.1, path = zero, chunks = 2),
               "from 1 to 1")
})

test_that("a run killed part way resumes with only what was missing", {
  skip_on_os("windows")
  path <- tempfile()
  on.exit(unlink(path, recursive = TRUE), add = TRUE)
  pidFile <- tempfile()
  # 600000 sets in 12 chunks of about 0.1 s each: the kill comes long
  # before the last
  levelText <- paste("0.05, seq(-2, 2, length.out = 5), seq(0.05, 3, length.out = 4),",
                "seq(-5, 200, length.out = 500), seq(-1, 1, length.out = 3),",
                "seq(0.05, 2, length.out = 4), seq(0.1, 300, length.out = 5)")
  script <- childScript(c("options(quorvane.chunkSize = 50000)",
                          sprintf("writeLines(as.character(Sys.getpid()), %s)", deparse(pidFile)),
                          sprintf("thresholdGrid(%s, path = %s)", levelText, deparse(path))))
  system2(rscript(), script, wait = FALSE, stdout = FALSE, stderr = FALSE)
  chunks <- function() length(list.files(path, "^chunk-[0-9]+[.]bin$"))
  expect_true(waitFor(function() file.exists(pidFile) && chunks() >= 1))
  pid <- as.integer(readLines(pidFile))
  tools::pskill(pid, tools::SIGKILL)
  kept <- list.files(path, "^chunk-[0-9]+[.]bin$")
  expect_true(length(kept) >= 1 && length(kept) < 12)
  withr::local_options(quorvane.chunkSize = 50000)
  callArgs <- eval(parse(text = sprintf("list(%s)", levelText)))
  resumed <- do.call(thresholdGrid, c(callArgs, list(path = path)))
  expect_identical(resumed$computed,
                   setdiff(as.double(1:12), as.numeric(sub("chunk-0*([0-9]+)[.]bin", "\\1", kept))))
  expect_identical(readThresholds(path), do.call(thresholdGrid, callArgs))
})

test_that("an interrupt keeps the chunks written, and without path says what was lost", {
  skip_on_os("windows")
  # 10^7 sets in 100 chunks, some 10 s in all: interrupted long before the end.
  # Chunks of 0.1 s or more, as a plan's chunks are: an interrupt that cuts
  # short one of future's exchanges with a worker can leave it out of step
  levelText <- paste("0.05, seq(-2, 2, length.out = 10), seq(0.05, 3, length.out = 10),",
                "seq(-5, 200, length.out = 10), seq(-1, 1, length.out = 10),",
                "seq(0.05, 2, length.out = 10), seq(0.1, 300, length.out = 100)")
  for (kept in c(TRUE, FALSE)) {
    path <- tempfile()
    pidFile <- tempfile()
    messageFile <- tempfile()
    sweepCall <- sprintf("thresholdGrid(%s%s)", levelText,
                         if (kept) sprintf(", path = %s", deparse(path)) else "")
    # with path on two workers, after which the workers must serve the next call
    script <- childScript(c("options(quorvane.chunkSize = 1e5)",
                            # on workers the calling process waits in Sys.sleep(), where
                            # every R takes an interrupt; without future, in the search
                            "if (requireNamespace('future', quietly = TRUE)) future::plan(future::multisession, workers = 2)",
                            sprintf("writeLines(as.character(Sys.getpid()), %s)", deparse(pidFile)),
                            sprintf("r <- tryCatch(%s, error = function(e) paste(class(e)[1], conditionMessage(e)))", sweepCall),
                            "options(quorvane.chunkSize = 5)",
                            "again <- thresholdGrid(0.05, 0.3, 0.7, 1:20, 0.1, 0.5, 1.1)",
                            "same <- identical(as.vector(again), threshold(0.05, 0.3, 0.7, 1:20, 0.1, 0.5, 1.1))",
                            sprintf("writeLines(c(if (is.character(r)) r else 'done', same), %s)",
                                    deparse(messageFile))))
    # a background child may start with SIGINT ignored (R CMD check's), which
    # R 4.6 keeps; perl, where there is one, restores it before R starts
    if (nzchar(Sys.which("perl"))) {
      system2("perl", c("-e", shQuote("$SIG{INT} = 'DEFAULT'; exec @ARGV or die"), rscript(), script),
              wait = FALSE, stdout = FALSE, stderr = FALSE)
    } else {
      system2(rscript(), script, wait = FALSE, stdout = FALSE, stderr = FALSE)
    }
    expect_true(waitFor(function() file.exists(pidFile)))
    Sys.sleep(if (kept) 0 else 1.5)
    if (kept) expect_true(waitFor(function() length(list.files(path, "^chunk-[0-9]+[.]bin$")) >= 1))
    tools::pskill(as.integer(readLines(pidFile)), tools::SIGINT)
    expect_true(waitFor(function() file.exists(messageFile) && length(readLines(messageFile)) == 2L))
    said <- readLines(messageFile)
    expect_identical(said[2], "TRUE")
    if (kept) {
      expect_match(said[1], "^quorvane_interrupted_error interrupted with [0-9]+ of the 100 chunks asked for written; they are kept")
      written <- as.integer(sub(".*interrupted with ([0-9]+) .*", "\\1", said[1]))
      expect_identical(length(list.files(path, "^chunk-[0-9]+[.]bin$")), written)
    } else {
      expect_match(said[1], "^quorvane_interrupted_error interrupted with [0-9]+ of 100 chunks done, now lost; with `path`")
    }
    unlink(c(path, pidFile, messageFile), recursive = TRUE)
  }
})

test_that("with path a chunk is 64 blocks whatever the plan, so that every task numbers them alike", {
  withr::local_options(quorvane.blockSize = 2)
  path <- withr::local_tempdir()
  made <- do.call(thresholdGrid, c(unname(gridFixture), list(path = path, chunks = integer(0))))
  # 576 sets in chunks of 128
  expect_identical(made$chunks, 5)
})

test_that("chunks = splits a grid over processes whose pieces readThresholds() joins", {
  path <- tempfile()
  on.exit(unlink(path, recursive = TRUE), add = TRUE)
  withr::local_options(quorvane.chunkSize = 100)
  made <- do.call(thresholdGrid, c(unname(gridFixture), list(path = path, chunks = integer(0))))
  expect_identical(made[c("chunks", "computed")], list(chunks = 6, computed = numeric(0)))
  expect_identical(made$missing, as.double(1:6))
  # the levels reach the tasks bit for bit (-0, NaN), as a script would read them
  fixture <- tempfile(fileext = ".rds")
  saveRDS(gridFixture, fixture)
  done <- character(0)
  for (task in 1:2) {
    done[task] <- tempfile()
    # each task takes every second chunk, as an array's task would by its id
    script <- childScript(c("options(quorvane.chunkSize = 100)",
                            sprintf("callArgs <- c(unname(readRDS(%s)), list(path = %s, chunks = seq(%d, 6, by = 2)))",
                                    deparse(fixture), deparse(path), task),
                            "r <- do.call(thresholdGrid, callArgs)",
                            sprintf("writeLines(format(r$computed), %s)", deparse(done[task]))))
    system2(rscript(), script, wait = FALSE, stdout = FALSE, stderr = FALSE)
  }
  expect_true(waitFor(function() all(file.exists(done))))
  expect_identical(lapply(done, function(f) as.numeric(readLines(f))), list(c(1, 3, 5), c(2, 4, 6)))
  whole <- do.call(thresholdGrid, unname(gridFixture))
  expect_identical(readThresholds(path), whole)
  # a part: the sets of the chunks asked for, as expand.grid() has them
  part <- readThresholds(path, chunks = c(2, 5))
  rows <- c(101:200, 401:500)
  sets <- expand.grid(gridFixture, KEEP.OUT.ATTRS = FALSE)
  expect_identical(part, data.frame(set = rows, sets[rows, ], threshold = whole[rows],
                                    row.names = NULL))
})

test_that("with one worker the chunks run in the calling process, with more in the workers", {
  skip_if_not_installed("future")
  pids <- withr::local_tempfile()
  dir.create(pids)
  # set before the workers start, which inherit it; a file a chunk, so that
  # no two processes write to one file
  withr::local_envvar(QUORVANE_TEST_PIDS = pids)
  suppressMessages(trace("runChunk", where = asNamespace("quorvane"), print = FALSE,
                         tracer = quote(writeLines(as.character(Sys.getpid()), tempfile(
                           paste0(Sys.getpid(), "-"), Sys.getenv("QUORVANE_TEST_PIDS"))))))
  on.exit(suppressMessages(untrace("runChunk", where = asNamespace("quorvane"))), add = TRUE)
  # and the futures made, in this process
  suppressMessages(trace("future", where = asNamespace("future"), print = FALSE,
                         tracer = quote(options(quorvane.testFutures =
                                                  getOption("quorvane.testFutures") + 1))))
  on.exit(suppressMessages(untrace("future", where = asNamespace("future"))), add = TRUE)
  oplan <- future::plan()
  on.exit(future::plan(oplan), add = TRUE)
  withr::local_options(quorvane.blockSize = 5)
  cases <- stretchCases(100, 35)
  expected <- do.call(threshold, unname(as.list(cases)))
  for (workers in 1:2) {
    future::plan(future::multisession, workers = workers)
    unlink(list.files(pids, full.names = TRUE))
    withr::local_options(quorvane.testFutures = 0)
    expect_identical(do.call(threshold, unname(as.list(cases))), expected)
    ran <- as.numeric(vapply(list.files(pids, full.names = TRUE), readLines, ""))
    # 100 sets, eight chunks a worker of at most 100 / 8 sets, one future
    # each on more than one worker
    expect_length(ran, if (workers == 1) 8L else 15L)
    expect_identical(getOption("quorvane.testFutures"), if (workers == 1) 0 else 15)
    expect_identical(ran == Sys.getpid(), rep(workers == 1, length(ran)),
                     label = paste(workers, "workers"))
  }
})

test_that("levels of any lengths combine without a recycling warning; a table says how to pass it", {
  expect_warning(g <- thresholdGrid(c(0.1, 0.05, 0.01), 0.3, 0.7, c(0.2, 40), 0.1, 0.5, 1.1), NA)
  expect_identical(dim(g)[c("alpha", "shift")], c(alpha = 3L, shift = 2L))
  levelSets <- data.frame(alpha = 0.05, offset = 0.3, scale = 0.7, shift = 0.2, drift = 0.1,
                       step = 0.5, span = 1.1)
  expect_error(thresholdGrid(levelSets), "^`alpha` is a data frame; .* with\\(levelSets, thresholdGrid\\(")
})

test_that("invalid sets give NaN and the call one warning, as threshold() gives them", {
  levelSets <- list(alpha = c(0.05, 0.01), offset = 0.3, scale = 0.7, shift = c(0.2, 40),
                 drift = 0.1, step = 0.5, span = c(1.1, -1, 0))
  withr::local_options(quorvane.blockSize = 2, quorvane.chunkSize = 1)
  said <- character(0)
  collect <- function(expr) withCallingHandlers(expr, warning = function(w) {
    said <<- c(said, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  expected <- collect(expandedThresholds(levelSets))
  got <- collect(do.call(thresholdGrid, unname(levelSets)))
  path <- withr::local_tempdir()
  collect(do.call(thresholdGrid, c(unname(levelSets), path = path)))
  expect_same_bits(as.vector(got), expected)
  expect_identical(is.nan(expected), rep(c(FALSE, TRUE), c(4, 8)))
  expect_same_bits(as.vector(readThresholds(path)), expected)
  expect_length(said, 3)
  expect_identical(said[2:3], said[c(1, 1)])
  expect_match(said[1], "^NaN for 8 parameter sets .*\\(positions 5, 6, 7, 8, 9, \\.\\.\\.\\)$")
})

test_that("a path that cannot hold a sweep is refused, and a failed write stops the call", {
  given <- list(0.05, 0.3, 0.7, c(0.2, 40), 0.1, 0.5, 1.1)
  for (bad in list(1, NA_character_, "", c("a", "b"))) {
    expect_error(do.call(thresholdGrid, c(given, path = list(bad))),
                 "^`path` must be one directory name$", label = deparse(bad))
  }
  blocker <- withr::local_tempfile()
  writeLines("a file, not a directory", blocker)
  expect_error(do.call(thresholdGrid, c(given, path = file.path(blocker, "sweep"))),
               "^cannot create `path`: ")
  path <- withr::local_tempdir()
  saveRDS(list(package = "another"), file.path(path, "manifest.rds"))
  expect_error(do.call(thresholdGrid, c(given, path = path)), "^`path` holds an unreadable manifest: ")
  # a directory where the chunk file goes: the rename fails, and says so
  path <- file.path(withr::local_tempdir(), "sweep")
  do.call(thresholdGrid, c(given, path = path, chunks = list(integer(0))))
  dir.create(file.path(path, "chunk-000001.bin", "held"), recursive = TRUE)
  expect_error(do.call(thresholdGrid, c(given, path = path)), "cannot write chunk-000001.bin in .*: cannot rename file")
})

test_that("positions past the integers are exact doubles", {
  top <- .Machine$integer.max
  expect_identical(quorvane:::positions(top - 1, top), c(top - 1L, top))
  expect_identical(quorvane:::positions(top + 1, top + 3), top + c(1, 2, 3))
})

test_that("a chunk holds a few per worker, and at most 16 blocks (64 for a grid), as README and the vignette say", {
  withr::local_options(quorvane.blockSize = 5)
  # sets, workers, blocks a chunk at most, and the chunk's sets
  cases <- list(list(1e4, 2, 16, 80), list(100, 2, 16, 7), list(1e4, Inf, 16, 80),
                list(3, 8, 16, 1), list(1e6, 2, 64, 320), list(1e6, 1e5, 64, 2))
  for (case in cases) {
    expect_identical(quorvane:::chunkSize(case[[1]], case[[2]], case[[3]]), case[[4]],
                     label = paste(unlist(case[1:3]), collapse = " "))
  }
  expect_identical(quorvane:::chunkSize(1e4, 2), 80)
})

test_that("a worker takes blocks of the caller's size, not its own option's", {
  skip_if_not_installed("future")
  withr::local_options(quorvane.blockSize = 5, quorvane.chunkSize = 12)
  oplan <- future::plan(future::multisession, workers = 2)
  on.exit(future::plan(oplan), add = TRUE)
  blockOf <- function(a, ids) list(ids = ids, pid = Sys.getpid())
  # the vectorised functions' chunks, and thresholdGrid()'s, made from levels
  p <- list(args = list(x = as.double(1:30)), n = 30L, single = FALSE)
  byCall <- quorvane:::runBlocks(p, blockOf)
  byGrid <- list()
  quorvane:::runChunks(1:3, quorvane:::gridJob(list(a = 1:6, b = 1:5), 12, 30), blockOf,
                       function(k, value) byGrid[k] <<- list(value))
  byGrid <- unlist(byGrid, recursive = FALSE)
  for (blocks in list(byCall, byGrid)) {
    # chunks of 12 sets, each in blocks of 5
    expect_identical(lapply(blocks, `[[`, "ids"),
                     list(1:5, 6:10, 11:12, 13:17, 18:22, 23:24, 25:29, 30L))
    expect_false(any(vapply(blocks, `[[`, 0L, "pid") == Sys.getpid()))
  }
})
