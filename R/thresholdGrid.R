#' The threshold of every set of a grid, kept on disk and resumed
#'
#' [threshold()] at every combination of the levels given, the first
#' argument varying fastest, as [expand.grid()] orders them: each value is
#' bit for bit `threshold()` of its set. The sets are made from their
#' positions where they are computed, a chunk at a time, so nothing of the
#' grid's size is built or sent, beyond the result itself.
#'
#' @param alpha,offset,scale,shift,drift,step,span Each a numeric vector
#'   of levels (`NA` allowed: its sets give `NA`).
#' @param path `NULL`, or a directory that keeps the sweep: a manifest of
#'   the grid, the chunk size and the package version, and one file a
#'   chunk, each written when its chunk is done (to a temporary file, then
#'   renamed). A later call with the same `path` computes only the chunks
#'   that are missing or unreadable; a `path` made for another grid, or by
#'   another version of quorvane, is refused.
#' @param chunks `NULL` for every chunk, or the numbers of the chunks to
#'   compute (needs `path`): the tasks of a scheduler's array each take
#'   their share of one `path`. `integer(0)` writes the manifest only and
#'   gives the number of chunks.
#' @return Without `path`, the thresholds as a double array with one
#'   dimension per argument, the levels as its dimnames; `as.vector()` gives
#'   them in `expand.grid()`'s order. With `path`, invisibly, a list: `path`,
#'   `chunks` (their number), `computed` (the chunks this call computed) and
#'   `missing` (those not yet on disk); read the thresholds with
#'   [readThresholds()].
#'
#' @section Chunks:
#' Sets are searched in blocks of `getOption("quorvane.blockSize")` sets
#' (its default is in `?quorvane`) and sent out in chunks of several
#' blocks, one future each, at most one in flight a worker of
#' [future::nbrOfWorkers()]; with one worker, or without the future
#' package, they run in the calling process. A chunk carries only the
#' levels and its first and last positions, and brings back 8 bytes a set,
#' so it may hold more blocks than [threshold()]'s: without `path` a chunk
#' is a few a worker, at most 64 blocks; with `path` it is 64 blocks,
#' whatever the plan, so that every task of an array numbers the chunks
#' alike. Option `quorvane.chunkSize` (sets a chunk) overrides both; the
#' manifest keeps the size a `path` was made with.
#'
#' Memory: the calling process holds the result (8 bytes a set; with
#' `path`, one chunk's) and, under a plan, the futures in flight; it does
#' not grow with the number of sets. A worker holds one chunk's thresholds
#' and one block's search.
#'
#' Progress: one [progressr] update a chunk, signalled in the calling process
#' as each chunk's result arrives. In an `Rscript` batch run, progress is
#' off unless enabled: `progressr::handlers(global = TRUE)` at the top of
#' the script, or `progressr::with_progress(..., enable = TRUE)`, or
#' `options(progressr.enable = TRUE)`.
#'
#' Interrupts: with `path`, every chunk already written is kept, and the
#' same call resumes; without it, the error says how many chunks were done.
#' Under a plan, the chunks already sent to workers are first waited for
#' (each is a few blocks) and their results dropped, so that the workers
#' are free for the next call.
#'
#' @seealso [threshold()] for sets of any shape; [readThresholds()].
#' @examples
#' g <- thresholdGrid(alpha = c(0.05, 0.01), offset = 0.3, scale = 0.7,
#'                    shift = c(0.2, 40, NA), drift = 0.1, step = 0.5,
#'                    span = c(1.1, 200))
#' g[, 1, 1, , 1, 1, ]
#'
#' # kept on disk, then read back; a second call computes nothing
#' path <- file.path(tempdir(), "sweep")
#' thresholdGrid(c(0.05, 0.01), 0.3, 0.7, c(0.2, 40, NA), 0.1, 0.5,
#'               c(1.1, 200), path = path)
#' identical(readThresholds(path), g)
#' unlink(path, recursive = TRUE)
#' @export
thresholdGrid <- function(alpha, offset, scale, shift, drift, step, span,
                          path = NULL, chunks = NULL) {
  caller <- sys.call()
  # the type checks threshold() makes; levels are combined, not recycled
  levelList <- gridLevels(parameterSets(list(alpha = alpha, offset = offset, scale = scale,
                                        shift = shift, drift = drift, step = step, span = span),
                                   caller, recycled = FALSE)$args)
  withUserCall(if (is.null(path)) gridInMemory(levelList, chunks, caller)
               else gridOnDisk(levelList, path, chunks, caller), caller)
}

#' The thresholds a sweep kept on disk
#'
#' What [thresholdGrid()] without `path` gives, read from the chunks in
#' `path`, or the sets of some chunks only, for grids too large to hold.
#'
#' @param path A directory written by [thresholdGrid()].
#' @param chunks `NULL` for the whole grid, or the numbers of the chunks
#'   to read.
#' @return Without `chunks`, the array that [thresholdGrid()] without `path`
#'   returns. With `chunks`, a data frame of those chunks' sets: `set`
#'   (the position in the grid), the seven arguments and `threshold`.
#'   Thresholds of chunks not on disk are `NA`, with a warning naming the
#'   chunks missing.
#' @seealso [thresholdGrid()].
#' @examples
#' path <- file.path(tempdir(), "sweep")
#' thresholdGrid(c(0.05, 0.01), 0.3, 0.7, c(0.2, 40), 0.1, 0.5, 1.1,
#'               path = path)
#' readThresholds(path, chunks = 1)
#' unlink(path, recursive = TRUE)
#' @export
readThresholds <- function(path, chunks = NULL) {
  caller <- sys.call()
  m <- readManifest(path, caller)
  if (is.null(m)) stopFor("path", sprintf("`path` holds no sweep: %s", path), caller)
  count <- chunkCount(m)
  todo <- if (is.null(chunks)) seq_len(count) else chunkNumbers(chunks, count, caller)
  ids <- if (is.null(chunks)) NULL else unlist(lapply(todo, function(k) chunkPositions(m, k)))
  out <- if (is.null(chunks)) rep(NA_real_, m$sets) else rep(NA_real_, length(ids))
  at <- 0
  absent <- integer(0)
  for (k in todo) {
    first <- (k - 1) * m$chunkSize + 1
    len <- min(m$sets, k * m$chunkSize) - first + 1
    values <- readChunk(path, k, len)
    if (is.null(values)) {
      absent <- c(absent, k)
    } else {
      from <- if (is.null(chunks)) first else at + 1
      out[from:(from + len - 1)] <- values
    }
    at <- at + len
  }
  if (length(absent)) {
    warnFor("missing_chunks", sprintf("%d of the %d chunks read are not in `path` (%s): their thresholds are NA",
                                      length(absent), length(todo), chunkList(absent)), caller)
  }
  if (is.null(chunks)) {
    attributes(out) <- gridAttributes(m$levels)
    return(out)
  }
  sets <- gridSetsAt(m$levels, ids)
  data.frame(set = ids, sets, threshold = out)
}

# The levels as bare doubles.
gridLevels <- function(x) {
  lapply(x, function(v) {
    v <- as.double(v)
    attributes(v) <- NULL
    v
  })
}

# The sets at grid positions ids, the first argument varying fastest.
# Positions are integers where they fit (positions()), whose %% and %/%
# cost a third of the doubles'; past them, exact doubles, far beyond 10^9.
gridSetsAt <- function(levelList, ids) {
  rest <- if (is.integer(ids)) ids - 1L else as.double(ids) - 1
  a <- vector("list", length(levelList))
  names(a) <- names(levelList)
  for (j in seq_along(levelList)) {
    len <- length(levelList[[j]])
    a[[j]] <- levelList[[j]][rest %% len + 1L]
    rest <- rest %/% len
  }
  a
}

# At most this many blocks a grid's chunk: its job is the levels alone and
# its result 8 bytes a set, so it can be larger than a chunk of sets sent
# out; each launch costs the calling process some milliseconds, in which
# a worker waits (10^8 sets on 8 workers ran a fifth faster than at a
# quarter of this).
gridChunkBlocks <- 64

# The array's attributes, set on the result itself: array() would copy it.
gridAttributes <- function(levelList) list(dim = lengths(levelList), dimnames = lapply(levelList, as.character))

gridSets <- function(levelList) prod(as.double(lengths(levelList)))

# A chunk's job: the levels and its first and last positions, so that its
# sets are made where it runs.
gridJob <- function(levelList, size, n) {
  block <- blockSize()
  function(k) list(levels = levelList, first = (k - 1) * size + 1, last = min(n, k * size),
                   block = block)
}

gridInMemory <- function(levelList, chunks, caller) {
  if (!is.null(chunks)) stopFor("value", "`chunks` needs a `path` to keep them", caller)
  n <- gridSets(levelList)
  out <- numeric(n)
  if (n) {
    size <- chunkSize(n, planWorkers(), gridChunkBlocks)
    count <- ceiling(n / size)
    done <- 0L
    invalid <- numeric(0)
    deliver <- function(k, value) {
      out[((k - 1) * size + 1):min(n, k * size)] <<- unlist(value, use.names = FALSE)
      invalid <<- c(invalid, invalidPositions(value))
      done <<- done + 1L
    }
    tryCatch(runChunks(seq_len(count), gridJob(levelList, size, n), thresholdBlock(n > 1), deliver),
             interrupt = function(condition) {
               stopFor("interrupted", sprintf(paste0("interrupted with %d of %d chunks done, now lost; ",
                                                     "with `path`, done chunks are kept and the same ",
                                                     "call resumes"), done, count), caller)
             })
    warnInvalidSets(sort.int(invalid), caller)
  }
  attributes(out) <- gridAttributes(levelList)
  out
}

gridOnDisk <- function(levelList, path, chunks, caller) {
  if (!(is.character(path) && length(path) == 1L && !is.na(path) && nzchar(path))) {
    stopFor(if (!is.character(path)) "type" else if (length(path) != 1L) "length" else "value",
            "`path` must be one directory name", caller)
  }
  n <- gridSets(levelList)
  m <- list(package = "quorvane", version = as.character(utils::packageVersion("quorvane")),
            levels = levelList, sets = n, chunkSize = chunkSize(n, Inf, gridChunkBlocks))
  old <- readManifest(path, caller)
  if (is.null(old)) {
    if (dir.exists(path) && length(setdiff(list.files(path, all.files = TRUE, no.. = TRUE),
                                           list.files(path, "[.]part$", all.files = TRUE)))) {
      stopFor("path", sprintf("`path` holds files but no sweep: %s", path), caller)
    }
    dir.create(path, showWarnings = FALSE, recursive = TRUE)
    if (!dir.exists(path)) stopFor("path", sprintf("cannot create `path`: %s", path), caller)
    writeAtomic(path, "manifest.rds", function(f) saveRDS(m, f))
  } else {
    if (!identical(old$levels, levelList, num.eq = FALSE)) {
      stopFor("path", sprintf("`path` holds a sweep of another grid: %s", path), caller)
    }
    if (!identical(old$version, m$version)) {
      stopFor("path", sprintf("`path` holds a sweep made by quorvane %s, not %s: %s",
                              old$version, m$version, path), caller)
    }
    m <- old
  }
  count <- chunkCount(m)
  todo <- if (is.null(chunks)) as.double(seq_len(count)) else chunkNumbers(chunks, count, caller)
  todo <- todo[!vapply(todo, function(k) chunkOnDisk(path, k, chunkLength(m, k)), TRUE)]
  computed <- invalid <- numeric(0)
  deliver <- function(k, value) {
    values <- unlist(value, use.names = FALSE)
    writeAtomic(path, chunkFile(k), function(f) writeBin(values, f, size = valueBytes, endian = "little"))
    invalid <<- c(invalid, invalidPositions(value))
    computed <<- c(computed, k)
  }
  tryCatch(runChunks(todo, gridJob(m$levels, m$chunkSize, n), thresholdBlock(n > 1), deliver),
           interrupt = function(condition) {
             stopFor("interrupted", sprintf(paste0("interrupted with %d of the %d chunks asked for ",
                                                   "written; they are kept in `path`, and the same ",
                                                   "call computes the rest"),
                                            length(computed), length(todo)), caller)
           })
  # of the chunks this call computed; those read back say nothing
  warnInvalidSets(sort.int(invalid), caller)
  left <- as.double(seq_len(count))
  left <- left[!vapply(left, function(k) chunkOnDisk(path, k, chunkLength(m, k)), TRUE)]
  invisible(list(path = path, chunks = count, computed = sort(computed), missing = left))
}

# A chunk file holds its thresholds as 8-byte doubles, little-endian, so
# that a sweep reads back on any platform.
valueBytes <- 8L

# The chunks a warning lists by number before "...".
chunksListed <- 10L

chunkCount <- function(m) if (m$sets) ceiling(m$sets / m$chunkSize) else 0
chunkLength <- function(m, k) min(m$sets, k * m$chunkSize) - (k - 1) * m$chunkSize
chunkPositions <- function(m, k) positions((k - 1) * m$chunkSize + 1, min(m$sets, k * m$chunkSize))
chunkFile <- function(k) sprintf("chunk-%06.0f.bin", k)

# A chunk is on disk when its file has its length: files appear only
# whole, by rename, so a shorter one was written by something else.
chunkOnDisk <- function(path, k, len) {
  size <- file.size(file.path(path, chunkFile(k)))
  !is.na(size) && size == valueBytes * len
}

readChunk <- function(path, k, len) {
  if (!chunkOnDisk(path, k, len)) return(NULL)
  readBin(file.path(path, chunkFile(k)), "double", n = len, size = valueBytes, endian = "little")
}

chunkNumbers <- function(chunks, count, caller) {
  if (!(is.numeric(chunks) && !anyNA(chunks) && all(chunks >= 1 & chunks <= count &
                                                     chunks == round(chunks)))) {
    stopFor(if (!is.numeric(chunks)) "type" else "value",
            sprintf("`chunks` must be whole numbers from 1 to %.0f, the number of chunks", count), caller)
  }
  sort(unique(as.double(chunks)))
}

chunkList <- function(k) {
  shown <- sprintf("%.0f", utils::head(k, chunksListed))
  paste(c(shown, if (length(k) > chunksListed) "..."), collapse = ", ")
}

readManifest <- function(path, caller) {
  manifest <- file.path(path, "manifest.rds")
  if (!file.exists(manifest)) return(NULL)
  m <- tryCatch(readRDS(manifest), error = function(e) NULL)
  if (!(is.list(m) && identical(m$package, "quorvane"))) {
    stopFor("path", sprintf("`path` holds an unreadable manifest: %s", manifest), caller)
  }
  m
}

# Written beside its final name and renamed, so that a file under that
# name is always whole, whatever stops the process.
writeAtomic <- function(path, name, writer) {
  part <- tempfile(paste0(name, "-"), tmpdir = path, fileext = ".part")
  on.exit(unlink(part))
  writer(part)
  # the rename's own warning says why; it goes into the error
  reason <- "the rename failed"
  renamed <- withCallingHandlers(file.rename(part, file.path(path, name)), warning = function(w) {
    reason <<- conditionMessage(w)
    invokeRestart("muffleWarning")
  })
  if (!renamed) stopFor("path", sprintf("cannot write %s in %s: %s", name, path, reason), sys.call())
}
