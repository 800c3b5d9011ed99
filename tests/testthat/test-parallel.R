test_that("a two-worker socket cluster gives the same bits as one process", {
  grid <- expand.grid(alpha = c(0.1, 0.05, 1e-4), span = c(1.1, 11, 1e6),
                      spanSlope = c(0, 0.5))
  sequential <- c(mapply(findZ, grid$alpha, 0.3, 0.7, 0.2, 0.1, 0.5, grid$span),
                  mapply(instabilityQuantile, grid$alpha, 0.3, 0.7, 0.1, 0.5, 0.2,
                         grid$spanSlope, grid$span, 3))
  cl <- parallel::makeCluster(2)
  on.exit(parallel::stopCluster(cl))
  parallel::clusterCall(cl, function(paths) .libPaths(paths), .libPaths())
  parallel::clusterEvalQ(cl, library(quorvane))
  workers <- c(parallel::clusterMap(cl, findZ, grid$alpha, 0.3, 0.7, 0.2, 0.1, 0.5,
                                    grid$span, SIMPLIFY = TRUE),
               parallel::clusterMap(cl, instabilityQuantile, grid$alpha, 0.3, 0.7, 0.1,
                                    0.5, 0.2, grid$spanSlope, grid$span, 3,
                                    SIMPLIFY = TRUE))
  # both workers took part
  pids <- unlist(parallel::clusterCall(cl, Sys.getpid))
  expect_length(unique(pids), 2)
  expect_false(Sys.getpid() %in% pids)
  expect_same_bits(workers, sequential)
})
