test_that("the picture holds every stretch and marks findZ()'s point and the threshold", {
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  for (case in list(list(), list(shift = 40), list(shift = 150, span = 200),
                    list(alpha = 0), list(alpha = 2), list(scale = 0, shift = 0.3))) {
    a <- utils::modifyList(worked, case)
    drawn <- withVisible(do.call(plotBound, a))
    expect_false(drawn$visible)
    got <- drawn$value
    s <- do.call(exceedanceIntervals, unname(a))
    label <- deparse(case)
    expect_identical(got$stretches, s, label = label)
    expect_identical(got$findZ, do.call(atWorked, c(list(findZ), case)), label = label)
    expect_identical(got$threshold, if (nrow(s)) max(s$to) else 0, label = label)
    # every stretch, the point and the threshold in the range drawn
    expect_true(max(got$z) > max(c(s$to, got$findZ, got$threshold)), label = label)
    expect_identical(got$bound, do.call(tailBound, c(list(got$z), a[-1])), label = label)
  }
  # a NaN bound at 0 (a zero spread centred there) is shaded, to 0.062
  spike <- plotBound(0.05, 0.3, 0, 0.3, 0.1, 0.5, 1.1)
  expect_equal(spike$threshold, 0.0619810937, tolerance = 1e-9)
  expect_error(plotBound(0.05, 0.3, 0.7, NA, 0.1, 0.5, 1.1), "^`shift` must not be NA or NaN$")
  expect_error(plotBound(0.05, 0.3, 0.7, c(0.2, 40), 0.1, 0.5, 1.1),
               "^`shift` must be one number")
})

# Calls plotBound() with the arguments in a list, and those in ...; returns
# its value with the messages it gave.
drawQuietly <- function(given, ...) {
  said <- character(0)
  got <- withCallingHandlers(do.call(plotBound, c(given, list(...))), message = function(m) {
    said <<- c(said, conditionMessage(m))
    invokeRestart("muffleMessage")
  })
  list(value = got, messages = said)
}

# The arguments of each call of the graphics routine `name` (C_title,
# C_rect, C_plotXY, C_text) on the current device's display list.
displayed <- function(name) {
  found <- Filter(function(e) identical(e[[2]][[1]]$name, name), grDevices::recordPlot()[[1]])
  lapply(found, function(e) e[[2]][-1])
}

test_that("the user's graphical arguments override the defaults", {
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  grDevices::dev.control("enable")
  far <- utils::modifyList(worked, list(shift = 40))
  cases <- list(list(ylab = "B"), list(xlab = "x", sub = "below"), list(type = "p", pch = 3),
                list(col = "red", lty = 2, lwd = 2), list(main = "a title"),
                list(las = 1, xlim = c(0, 10)), list(ylim = c(1e-3, 1)), list(log = ""),
                list(log = "xy", from = 0.5))
  for (case in cases) {
    label <- deparse(case)
    expect_warning(got <- drawQuietly(c(far, case))$value, NA)
    expect_identical(graphics::par("ylog"), !identical(case$log, ""), label = label)
    expect_identical(graphics::par("xlog"), identical(case$log, "xy"), label = label)
    if (!is.null(case$ylim)) expect_identical(got$floor, 1e-3, label = label)
    if (!is.null(case$xlim)) expect_equal(graphics::par("usr")[1:2], c(-0.4, 10.4), label = label)
    titles <- displayed("C_title")
    expect_identical(titles[[1]][[3]], if (is.null(case$xlab)) "z" else case$xlab, label = label)
    expect_identical(titles[[1]][[4]], if (is.null(case$ylab)) "tail bound" else case$ylab,
                     label = label)
    # the curve is the second series drawn, after the empty frame's
    expect_identical(displayed("C_plotXY")[[2]][[2]], if (is.null(case$type)) "l" else case$type,
                     label = label)
  }
  expect_identical(drawQuietly(far, log = "")$value$floor, 0)
})

test_that("only the parts of stretches inside the range are shaded, and the rest is said", {
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  far <- utils::modifyList(worked, list(shift = 40))
  edges <- do.call(exceedanceIntervals, unname(far))
  partly <- drawQuietly(far, from = 1, to = 40)
  expect_identical(partly$value$shaded, data.frame(from = c(1, edges$from[2]), to = c(edges$to[1], 40)))
  expect_match(partly$messages, "part of the stretch from 0 to 1.89585 and part of the stretch from 38.3153")
  outside <- drawQuietly(far, from = 10, to = 30)
  expect_identical(nrow(outside$value$shaded), 0L)
  expect_match(outside$messages, "^the range drawn, \\[10, 30\\], leaves out all of the stretch from 0")
  whole <- drawQuietly(far)
  expect_identical(whole$messages, character(0))
  expect_identical(whole$value$shaded, edges[c("from", "to")])
  # a stretch that never ends cannot be drawn whole
  never <- drawQuietly(utils::modifyList(worked, list(alpha = -1)))
  expect_match(never$messages, "part of the stretch from 0 to Inf\n$")
})

test_that("the default range runs 15% past the last edge at any magnitude, and no further than an axis can", {
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  widest <- .Machine$double.xmax / 10
  for (shift in c(40, 1e300, 1e307)) {
    got <- drawQuietly(utils::modifyList(worked, list(shift = shift)))
    expect_identical(got$value$range[2], 1.15 * got$value$threshold, label = shift)
    expect_identical(got$messages, character(0), label = shift)
  }
  # a bump past the widest axis: the range stops there and says what it leaves out
  edge <- drawQuietly(utils::modifyList(worked, list(shift = 1.7e308)))
  expect_identical(edge$value$range[2], widest)
  expect_match(edge$messages, "all of the stretch from 1.7e\\+308")
})

test_that("the floor and the axis are well defined for any alpha", {
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  for (alpha in c(0.05, 1e-300, 1e-320, 5e-324, -0, 0, 2, 1e300, Inf, -1)) {
    expect_warning(got <- drawQuietly(utils::modifyList(worked, list(alpha = alpha)))$value, NA)
    expect_true(is.finite(got$floor) && got$floor >= .Machine$double.xmin, label = alpha)
    if (alpha > 0 && min(alpha, 1) * 1e-6 >= .Machine$double.xmin) {
      expect_identical(got$floor, min(alpha, 1) * 1e-6, label = alpha)
    }
    expect_true(all(is.finite(graphics::par("usr"))), label = alpha)
  }
})

test_that("the legend takes the top margin and, with a title, leaves room for it, or is left out", {
  layouts <- list(list(mfrow = c(1, 1)), list(mfrow = c(1, 3), mar = c(4.2, 4.2, 4.6, 0.8)),
                  list(mfrow = c(2, 2)), list(mfrow = c(1, 1), mar = c(5, 4, 1, 1)))
  for (panels in layouts) {
    for (main in list(NULL, "a title")) {
      grDevices::pdf(NULL, width = 9, height = 5)
      grDevices::dev.control("enable")
      graphics::par(panels)
      got <- drawQuietly(utils::modifyList(worked, list(shift = 40)), main = main)
      label <- paste(deparse(panels), if (is.null(main)) "untitled" else "titled")
      needed <- got$value$legendLines + if (is.null(main)) 0 else 0.2 + graphics::par("cex.main")
      if (got$value$legendLines > 0) {
        expect_lte(needed, graphics::par("mar")[3])
        expect_identical(got$messages, character(0), label = label)
        # every legend text above the plot, the title's line beyond the legend's
        keys <- displayed("C_text")[[1]][[1]]$y
        expect_true(all(keys > graphics::grconvertY(1, "npc", "user")), label = label)
        if (!is.null(main)) {
          titled <- Filter(function(a) identical(a[[1]], main), displayed("C_title"))[[1]]
          expect_gte(titled[[5]], got$value$legendLines)
        }
      } else {
        expect_match(got$messages, "^the legend is left out: it needs a top margin", label = label)
      }
      grDevices::dev.off()
    }
  }
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  # the default single panel holds both; a thin top margin neither
  expect_gt(drawQuietly(worked, main = "a title")$value$legendLines, 0)
  graphics::par(mar = c(5, 4, 1, 1))
  expect_identical(drawQuietly(worked)$value$legendLines, 0)
  quiet <- drawQuietly(worked, legend = FALSE)
  expect_identical(quiet$value$legendLines, 0)
  expect_identical(quiet$messages, character(0))
})

test_that("a range or a point count that cannot be drawn stops with an error naming it", {
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  cases <- list(list(from = 10, to = 5, "^`from` \\(10\\) must be less than `to` \\(5\\)$"),
                list(from = 5, to = 5, "^`from` \\(5\\) must be less than `to` \\(5\\)$"),
                list(from = NA, "^`from` must be one finite number$"),
                list(to = Inf, "^`to` must be one finite number or NULL$"),
                list(n = 1, "^`n` must be one number, at least 2$"),
                list(n = NA, "^`n` must be one number, at least 2$"),
                list(legend = NA, "^`legend` must be TRUE or FALSE$"))
  for (case in cases) {
    expect_error(do.call(plotBound, c(worked, case[-length(case)])), case[[length(case)]],
                 label = deparse(case))
  }
})

test_that("a set the search cannot take stops the drawing, saying why", {
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_error(plotBound(0.05, 0.3, 0.7, 0.2, 0.1, 0.5, -1),
               "^the step count ceiling\\(span / step\\) must be positive and finite, not -2$")
  expect_error(plotBound(0.05, 0.3, Inf, 0.2, -Inf, 0.5, 1.1),
               "^a centre or spread of the bound is NaN \\(Inf - Inf in the arguments\\)$")
})

test_that("the stretch frame has one layout, drawn or listed, empty or across blocks", {
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  frameLayout <- function(s) list(names = names(s), types = vapply(s, typeof, ""),
                             class = class(s), rows = .row_names_info(s))
  expected <- function(n) list(names = c("set", "from", "to"),
                               types = c(set = "integer", from = "double", to = "double"),
                               class = "data.frame", rows = -n)
  cases <- list(list(args = list(), rows = 1L), list(args = list(shift = 40), rows = 2L),
                list(args = list(alpha = 2), rows = 0L), list(args = list(alpha = -1), rows = 1L))
  for (case in cases) {
    a <- utils::modifyList(worked, case$args)
    label <- deparse(case$args)
    expect_identical(frameLayout(do.call(plotBound, a)$stretches), expected(case$rows), label = label)
    expect_identical(frameLayout(do.call(exceedanceIntervals, a)), expected(case$rows), label = label)
  }
  expect_identical(frameLayout(exceedanceIntervals(numeric(0), 0.3, 0.7, 0.2, 0.1, 0.5, 1.1)), expected(0L))
  # three sets a block each, one of them NA, joined into one frame
  withr::local_options(quorvane.blockSize = 1, quorvane.chunkSize = 1)
  s <- exceedanceIntervals(0.05, 0.3, 0.7, c(0.2, 40, NA), 0.1, 0.5, 1.1)
  expect_identical(frameLayout(s), expected(4L))
  expect_identical(s$set, c(1L, 2L, 2L, 3L))
})
