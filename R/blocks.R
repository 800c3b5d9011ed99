# Sets are worked through in blocks, so that the memory a call takes beyond
# its result does not grow with the number of sets, and the blocks are
# mapped with future.apply where it is installed, so that the user's
# future::plan() decides where they run. A set's result depends on that
# set alone, so it is the same whatever the plan and the block size.

# The number of sets in a block: option quorvane.blockSize, 65536 by default.
blockSize <- function() {
  size <- getOption("quorvane.blockSize", 65536L)
  if (!(is.numeric(size) && length(size) == 1L && !is.na(size) && size >= 1)) {
    stop("option quorvane.blockSize must be one positive number")
  }
  as.integer(min(size, .Machine$integer.max))
}

# fun(a, ids) for each block: a, the block's sets as setsAt() gives them;
# ids, their positions in the whole call. Returns the list of results, in
# block order; an error or warning gets the user's call. One block runs here and now; more are mapped with
# future.apply where installed, with progress through progressr, one step
# a block. Nothing here draws random numbers, so no seed is needed.
mapBlocks <- function(p, fun, call) {
  withUserCall(runBlocks(p, fun), call)
}

runBlocks <- function(p, fun) {
  size <- blockSize()
  nb <- (p$n - 1L) %/% size + 1L
  if (nb == 1L) return(list(fun(setsAt(p, seq_len(p$n)), seq_len(p$n))))
  ids <- function(b) seq.int((b - 1L) * size + 1L, min(p$n, b * size))
  step <- if (requireNamespace("progressr", quietly = TRUE)) {
    progressr::progressor(steps = nb)
  } else {
    function(...) invisible() # nocov: only without progressr
  }
  if (requireNamespace("future.apply", quietly = TRUE) &&
      !inherits(future::plan(), "sequential")) {
    # each future carries its own block's sets, not every argument in full
    blocks <- lapply(seq_len(nb), function(b) list(a = setsAt(p, ids(b)), ids = ids(b)))
    return(future.apply::future_lapply(blocks, blockRunner(fun, step), future.seed = FALSE,
                                       future.chunk.size = 1L))
  }
  lapply(seq_len(nb), function(b) {
    i <- ids(b)
    out <- fun(setsAt(p, i), i)
    step()
    out
  })
}

# A block's work as a function whose environment holds only fun and step: a
# future carries a function with its environment, and this one must not
# carry the whole call's arguments.
blockRunner <- function(fun, step) {
  force(fun)
  force(step)
  function(block) {
    out <- fun(block$a, block$ids)
    step()
    out
  }
}
