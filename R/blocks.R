# Sets are worked through in blocks, so that the search's memory does not
# grow with the number of sets, and blocks are sent out in chunks of many
# blocks, one future each, so that the user's future::plan() decides where
# they run. A set's result depends on that set alone, so it is the same
# whatever the plan, the block size and the chunk size.

# The default of option quorvane.blockSize, written here alone: ?quorvane
# states it, and a test holds every number the help gives for it to this.
# A block's vectors of 128 KB stay in cache, and a worker's small heap
# collects less often in full than at 65536 (10^8 sets on 8 workers:
# 22.7 s against 26.1 s, one process unchanged).
defaultBlockSize <- 16384L

# The number of sets in a block: option quorvane.blockSize.
blockSize <- function() {
  size <- getOption("quorvane.blockSize", defaultBlockSize)
  if (!(is.numeric(size) && length(size) == 1L && !is.na(size) && size >= 1)) {
    stopFor("option", "option quorvane.blockSize must be one positive number", sys.call())
  }
  as.integer(min(size, .Machine$integer.max))
}

# At most this many blocks a chunk: a chunk is one future's work, and what a
# future carries and returns is held in the main process while it runs.
maxChunkBlocks <- 16

# Chunks a worker, so that the last ones leave workers idle only briefly.
chunksPerWorker <- 8

# The futures in flight at once under a plan of unknown or infinite workers.
unboundedInFlight <- 64

# Seconds between looks at the futures in flight.
pollSeconds <- 0.01

# The number of sets in a chunk of n sets for this many workers:
# chunksPerWorker chunks a worker, but never more than `blocks` blocks
# (all of them, for an unknown or infinite number of workers). Option
# quorvane.chunkSize overrides it.
chunkSize <- function(n, workers, blocks = maxChunkBlocks) {
  size <- getOption("quorvane.chunkSize")
  if (!is.null(size)) {
    if (!(is.numeric(size) && length(size) == 1L && !is.na(size) && size >= 1)) {
      stopFor("option", "option quorvane.chunkSize must be one positive number", sys.call())
    }
    return(min(floor(size), max(n, 1)))
  }
  most <- blocks * blockSize()
  if (is.finite(workers)) most <- min(most, ceiling(n / (chunksPerWorker * workers)))
  max(1, min(most, n))
}

# The workers of the current plan, 1 without future.
planWorkers <- function() {
  if (!requireNamespace("future", quietly = TRUE)) return(1) # nocov: only without future
  future::nbrOfWorkers()
}

# Positions first..last, as integers where they fit, so that a set's
# position prints as R prints an index.
positions <- function(first, last) {
  if (last <= .Machine$integer.max) seq.int(as.integer(first), as.integer(last))
  else seq(first, last)
}

# fun(a, ids) for each block: a, the block's sets as setsAt() gives them;
# ids, their positions in the whole call. Returns the list of results, in
# block order; an error or warning gets the user's call.
mapBlocks <- function(p, fun, caller) {
  withUserCall(runBlocks(p, fun), caller)
}

runBlocks <- function(p, fun) {
  if (p$n <= blockSize()) return(list(fun(setsAt(p, seq_len(p$n)), seq_len(p$n))))
  workers <- planWorkers()
  size <- chunkSize(p$n, workers)
  count <- ceiling(p$n / size)
  out <- vector("list", count)
  # a chunk's sets are built only when it is sent, so that at most one
  # chunk a worker is held here
  job <- function(k) {
    ids <- positions((k - 1) * size + 1, min(p$n, k * size))
    list(a = setsAt(p, ids), ids = ids, block = blockSize())
  }
  runChunks(seq_len(count), job, fun, function(k, value) out[[k]] <<- value, workers)
  unlist(out, recursive = FALSE, use.names = FALSE)
}

# A chunk's work, where it runs: its sets are job$a, or built there from
# the grid's levels (job$levels), then taken a block (job$block, the
# caller's block size: a worker has options of its own) at a time. The
# list of block results.
runChunk <- function(job, fun) {
  ids <- if (is.null(job$ids)) positions(job$first, job$last) else job$ids
  bs <- job$block
  starts <- seq.int(1L, length(ids), by = bs)
  lapply(starts, function(s) {
    i <- s:min(length(ids), s + bs - 1L)
    a <- if (is.null(job$levels)) lapply(job$a, `[`, i) else gridSetsAt(job$levels, ids[i])
    fun(a, ids[i])
  })
}

# Runs the chunks `todo`: job(k) gives chunk k's job, fun the block's work;
# deliver(k, value) gets each chunk's list of block results in the calling
# process as it arrives, with one tick of progress. Under a plan of more
# than one worker, each chunk is one future and at most `workers` are in
# flight; otherwise the chunks run here, one after another.
runChunks <- function(todo, job, fun, deliver, workers = planWorkers()) {
  tick <- if (length(todo) > 1L && requireNamespace("progressr", quietly = TRUE)) {
    progressr::progressor(steps = length(todo))
  } else {
    function(...) invisible()
  }
  if (workers <= 1 || length(todo) <= 1L) {
    for (k in todo) {
      deliver(k, runChunk(job(k), fun))
      tick()
    }
    return(invisible())
  }
  inFlight <- list()
  keys <- integer(0)
  # futures left running by an error or an interrupt are waited for (a
  # chunk is a few blocks) and their outcome dropped, so that the workers
  # are free for the next call; they are not cancelled, since that kills a
  # worker, which future must then start anew, if it can (a cluster the
  # user made may not restart)
  on.exit(suspendInterrupts(for (f in inFlight) {
    try(suppressWarnings(future::value(f, signal = FALSE)), silent = TRUE)
  }), add = TRUE)
  launch <- function(globals) {
    future::future(runChunk(job, fun), globals = globals, packages = "quorvane", seed = FALSE)
  }
  nextChunk <- 1L
  limit <- if (is.finite(workers)) workers else unboundedInFlight
  while (nextChunk <= length(todo) || length(inFlight)) {
    # an interrupt is taken while waiting, not while inFlight and keys are
    # being brought up to date; future's exchanges with a worker can still
    # be cut short by one (R's socket waits take interrupts), the reason
    # chunks are large
    waiting <- suspendInterrupts({
      while (nextChunk <= length(todo) && length(inFlight) < limit) {
        k <- todo[nextChunk]
        globals <- list(runChunk = runChunk, job = job(k), fun = fun)
        inFlight[[length(inFlight) + 1L]] <- tryCatch(
          launch(globals),
          # a worker that an interrupt left out of step (a reply of an
          # earlier exchange still unread) fails one launch; future's next
          # check of it finds the fault and starts it anew
          FutureLaunchError = function(e) launch(globals) # nocov: a race, seen 1 in 60 interrupts
        )
        keys <- c(keys, k)
        rm(globals)
        nextChunk <- nextChunk + 1L
      }
      # without a timeout of 0, a cluster future's resolved() waits for
      # each future still running (0.01 s), so that with 8 in flight a
      # finished chunk waited up to 80 ms to be seen, its worker idle
      done <- which(vapply(inFlight, future::resolved, TRUE, timeout = 0))
      for (d in rev(done)) {
        value <- future::value(inFlight[[d]])
        k <- keys[d]
        inFlight[[d]] <- NULL
        keys <- keys[-d]
        deliver(k, value)
        tick()
      }
      !length(done)
    })
    if (waiting) Sys.sleep(pollSeconds)
  }
  invisible()
}
