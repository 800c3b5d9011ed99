# Brackets b halved one at a time, as a search with one open bracket
# halves it.
narrowEach <- function(b, side) {
  for (i in seq_along(b$lo)) {
    one <- searchParts$narrow(searchParts$bracket(b$lo[i], b$hi[i], b$atLo[i], b$tol[i], b$at[i]),
                             side)
    b$lo[i] <- one$lo
    b$hi[i] <- one$hi
  }
  b
}

test_that("a bracket takes the same points, halved alone or beside others", {
  # brackets wide in magnitude (cut geometrically), across 0, negative, and
  # ordinary, to 2^-34 and to neighbouring doubles, at the worked values
  lo <- c(0, 2.5, -5, -1e300, 1e-300, 1.9, 0.25, 3)
  hi <- c(.Machine$double.xmax, 1e300, 3, 1.9, 1.9, 2, 3, 1e9)
  atLo <- c(TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, TRUE, FALSE)
  a <- lapply(worked, rep, length(lo))
  shape <- boundArithmetic(0, a$offset, a$scale, a$shift, a$drift, a$step, a$span,
                                      byTerm = TRUE)
  side <- searchParts$boundSide(a$alpha, shape, integer(length(lo)))
  for (tol in c(2^-34, 0)) {
    b <- searchParts$bracket(lo, hi, atLo, tol, seq_along(lo))
    expect_identical(narrowEach(b, side), searchParts$narrow(b, side), label = paste("tol", tol))
  }
  # the dip's sides, on the known dip that only the search for the minimum finds
  pairData <- list(ca = 0.3, cb = 1.4, wa = 0.05, wb = 0.08)
  pairData <- c(pairData, list(ra = sqrt(pairData$wa), rb = sqrt(pairData$wb), curvature = 1 / 0.08 - 1 / 0.05,
                               k0 = log(1) - log(0.05) - log(3) + log(0.08)))
  pairData <- lapply(pairData, rep, 2)
  for (make in list(searchParts$bendSide, searchParts$slopeSide, searchParts$fallSide)) {
    s <- make(pairData)
    b <- searchParts$bracket(c(0.3, 0.3), c(1.4, 1.0), TRUE, c(0, 2^-20), 1:2)
    b$atLo <- searchParts$sideAt(s, c(0.3, 0.3) + 1e-9, 1:2)
    expect_identical(narrowEach(b, s), searchParts$narrow(b, s))
  }
})

test_that("Newton's iterations one by one take the points of the iterations at once", {
  # falling crossings past each set's centres and rising ones before them,
  # of ordinary and extreme sets, and a spike left out
  cases <- rbind(stretchCases(12, 71), extremeStretchCases(12, 72),
                 data.frame(alpha = 0.05, offset = 0, scale = 0, shift = 3, drift = -0.7,
                            step = 0.5, span = 1.1))
  s <- searchParts$classify(as.list(cases))
  sets <- s$searched
  top <- pmax(s$shape$c1[sets], s$shape$c2[sets])
  b <- searchParts$bracket(c(top, top * 0), c(top + 60, top), rep(c(TRUE, FALSE), each = length(sets)),
                          0, c(sets, sets))
  one <- searchParts$newtonBrackets(b, s, scalarUpTo = Inf)
  expect_identical(one, searchParts$newtonBrackets(b, s, scalarUpTo = 0))
  expect_gt(sum(one$settled), 5)
  # the grid snap takes a settled bracket's hi untested: the point it tests
  settled <- one$settled
  one$settled <- NULL
  expect_identical(searchParts$snapCrossings(one, b$hi, s$side, settled),
                   searchParts$snapCrossings(one, b$hi, s$side))
})

test_that("every bracket ends within the stated halvings, and past its cap is an internal error", {
  # a change of side anywhere in the doubles, from brackets over all of them
  big <- .Machine$double.xmax
  at <- c(5e-324, 1e-310, 1e-300, 1e-10, 1, 3, 1e10, 1e300, big / 2, big, -5e-324, -1, -1e300)
  starts <- list(c(-big, big), c(0, big), c(5e-324, big))
  changes <- list(kind = "past", edge = at)
  got <- NULL
  for (range in starts) {
    inRange <- which(at > range[1] & at <= range[2])
    b <- searchParts$bracket(rep(range[1], length(inRange)), rep(range[2], length(inRange)),
                            FALSE, 0, inRange)
    cost <- searchParts$costOf(function() got <<- searchParts$narrow(b, changes))
    expect_identical(got$hi, at[inRange])
    expect_lte(cost$longestBracket, searchParts$boundHalvings)
  }
  b <- searchParts$bracket(0, big, FALSE, 0, 4L)
  err <- tryCatch(searchParts$narrow(b, changes, cap = 5L), error = identity)
  expect_s3_class(err, "quorvane_search_cap")
  expect_identical(err$at, 4L)
  # the search's constants keep their relations
  expect_true(searchParts$checkSearchConstants())
})

test_that("past the cap, the call stops with an internal error naming the set", {
  withr::local_options(quorvane.halvingCap = 3L)
  # alpha 0: its crossing, where exp() underflows, is halved
  err <- tryCatch(exceedanceIntervals(0, 0.3, 0.7, c(0.2, 0.2), 0.1, 0.5, c(1.1, 11)),
                  error = identity)
  expect_match(conditionMessage(err),
               "^internal error: a bracket took more than 3 halvings \\(parameter set 1\\)")
  expect_s3_class(err, c("quorvane_internal_error", "quorvane_error"))
  expect_identical(conditionCall(err)[[1L]], quote(exceedanceIntervals))
})

test_that("the searches' cost is counted, and bounded on the known and the hardest inputs", {
  cost <- function(fun, argList) searchParts$costOf(function() do.call(fun, unname(argList)))
  slowest <- list(alpha = 0.76959816760557898, offset = -0.14395133964717388,
                  scale = 0.18983492091916759, shift = 0.70879078935831785,
                  drift = -0.84256209866143761, step = 0.12611665304284544,
                  span = 1.5593287988701956)
  # counts as measured, with a little room, for exceedanceIntervals() and
  # threshold() (t...): a search that loses its Newton iterations or its
  # guesses, or halves where it need not, fails here. A Newton iteration is a
  # side call (of one point a bracket, where few are searched).
  cases <- list(
    # the known cases: each crossing settled by Newton's iterations
    list(args = worked, calls = 8, halvings = 2, tcalls = 8, thalvings = 2),
    list(args = utils::modifyList(worked, list(shift = 40)), calls = 7, halvings = 2,
         tcalls = 4, thalvings = 2),
    list(args = utils::modifyList(worked, list(shift = 150, span = 200)), calls = 6,
         halvings = 2, tcalls = 4, thalvings = 2),
    # once the hardest known (195 calls, 165 halvings): Newton's iterations
    # on h from the guess leave the centres' span, those from h's zero
    # without its log term reach the minimum; its crossings, in rounding's
    # noise, settle within g's rounding and are halved from the close
    # bracket around that point (80 calls before); threshold() searches
    # none of it
    list(args = slowest, calls = 30, halvings = 12, tcalls = 4, thalvings = 2),
    # crossings to neighbouring doubles far out, a spike narrower than the
    # grid far out, and a dip within rounding of alpha: a crossing whose
    # term falls to 0 past the guess's neighbouring double is settled by
    # the cut there
    list(args = utils::modifyList(worked, list(shift = 1e308)), calls = 15, halvings = 5,
         tcalls = 3, thalvings = 2),
    list(args = utils::modifyList(worked, list(offset = 0, scale = 1e-15, shift = 1000, step = 1,
                                               span = 1)), calls = 15, halvings = 5,
         tcalls = 8, thalvings = 2),
    list(args = utils::modifyList(worked, list(shift = 3.8214495776237549, drift = 0)),
         calls = 65, halvings = 20, tcalls = 4, thalvings = 2),
    # a spike beside a flat term at alpha = 1, whose NaN edges go to
    # neighbouring doubles from their guesses (248 calls without them, 29
    # before the cuts at the guess's neighbouring doubles), and a term
    # narrower than the doubles at its centre
    list(args = list(1, 0, 1e160, 3, -1e160, 1, 1), calls = 7, halvings = 3, tcalls = 7,
         thalvings = 3),
    list(args = list(1e-5, 0, 1e-20, 2, 0.5, 1, 1), calls = 25, halvings = 5, tcalls = 8,
         thalvings = 2),
    # the costliest of 6,000 hostile draws (ordinary, extreme, spikes, and
    # magnitudes up to 1e300 with alpha at and above 1): the bound between
    # the centres staying above alpha, where every search for the minimum
    # ran until the bound's least on pieces showed it; a spread of 8e-11
    # beside a wide bump; NaN edges far out
    list(args = list(0.28759045271722572, 1.2636415641754866, 0.25781684763496743,
                     141.7856192891486, -0.72053794236853719, 0.96043305200291795,
                     171.67684618420898), calls = 15, halvings = 5, tcalls = 8, thalvings = 2),
    list(args = list(0.055253419048287657, 1.9935754723846912, 7.9838088999034248e-11,
                     1.5928500674130039, -0.44013876747339964, 6.3400966259009852,
                     2.6391303286434624), calls = 10, halvings = 5, tcalls = 6, thalvings = 2),
    list(args = list(0.05, -2.5605746644991597e+193, 9.3560176012488567e-96,
                     1.8564845609360894e+102, -2.3639759690553511e+53, 0.0020006398382559831,
                     22082469.228640277), calls = 15, halvings = 10, tcalls = 8, thalvings = 2),
    # of 7,200 more (magnitudes up to 1e300 each way): a dip search across 0
    # (its part below 0 is never tested) and one with both centres below
    # 0, once the costliest (162 and 100 calls), now checked right of 0
    # only; spikes narrower than the doubles far out, the costliest before
    # the cut at the guess's neighbouring double
    list(args = list(0.70967074204236269, -0.015474964701305683, 2.1746953258048807e+46,
                     1.751597127380764e-242, 1.2618637019017114e+65, 334.70458675277598,
                     0.46904370590266198), calls = 20, halvings = 10, tcalls = 18, thalvings = 10),
    list(args = list(0.75859155366197228, -0.71672708530517837, -2.7980907159177011e+19,
                     -2.2011181835522518e+33, 1.8911915067696876e+40, 45.189485919528664,
                     0.0053814978545216764), calls = 5, halvings = 2, tcalls = 5, thalvings = 2),
    list(args = list(0.62486870912835002, -0.43545992303788233, 4.4766015106790274e-38,
                     5.5977196730776986e+77, -6.4096898950586543e-223, 0.0031949072691614408,
                     0.00056046068534851084), calls = 27, halvings = 20, tcalls = 5,
         thalvings = 2),
    # of 4,000 dips set just below alpha: where Newton's iterations from
    # the guess and the midpoint miss the minimum, those from h's zero
    # without its log term reach it (93 halvings without); and a dip
    # whose crossings lie where g is nearly flat, past most of Newton's
    # iterations on g
    list(args = list(0.99883444774553998, -0.64488996496930107, 0.061931314669016434,
                     1.1293286285363138, -0.32705169751386165, 5.6699385802787061,
                     6.7933094970007168), calls = 25, halvings = 3, tcalls = 9, thalvings = 2),
    list(args = list(0.99957125630718469, -1.2169030414323678, 0.64922307699423709,
                     1.0037706659641117, -0.56824165566360363, 9.3147246274463349,
                     0.54349241794417313), calls = 32, halvings = 6, tcalls = 11,
         thalvings = 2),
    # the costliest of 10,200 (the 7,200 above and 3,000 dips at, just above
    # and just below alpha): a dip's crossings in rounding's noise (95 calls,
    # 45 halvings from the flank points), settled from the bottom's quadratic
    # model within g's rounding; a crossing where a term's square overflows,
    # 1e151 out (70 calls, 65 halvings before the guess stopped there); and
    # crossings at 2e13, 2e69 and 2e71, settled by Newton's iterations at a
    # relative tolerance (60 calls, 54 halvings before); then two dips
    # within 1e-6 of alpha (87 and 88 calls before)
    list(args = list(0.74038298784653689, -0.97937314853104451, 0.17314707132518256,
                     0.53696752153337002, 1.5787964525284033, 4.6743629217338611,
                     0.39175051211732248), calls = 28, halvings = 10, tcalls = 10,
         thalvings = 2),
    list(args = list(0.11674845009110868, 0.33224943700034887, 7.3472383501119529e-98,
                     -2.6189128544759655e+81, -1.4422270770299343e+151, 615.50758059594443,
                     1.1698429365821921e-05), calls = 8, halvings = 3, tcalls = 7,
         thalvings = 3),
    list(args = list(0.38615703629329801, -0.59396220045213521, -20252077650.235561,
                     4.9701512062036706e-284, -1.7560142076188847e+68, 246.29996059835079,
                     389.9020860021464), calls = 27, halvings = 10, tcalls = 13, thalvings = 10),
    list(args = list(0.16582317978176425, 1.3848027854912623, 0.45582830201894908,
                     0.14126527472399175, -1.286477407537058, 0.80043240537531546,
                     0.25447816352049446), calls = 20, halvings = 6, tcalls = 4, thalvings = 2),
    list(args = list(0.87514552438810334, 0.77015062994060612, 0.4398563723207663,
                     1.7466942756436765, 1.7265050049441886, 1.4155160277624905,
                     1.3944094046258197), calls = 27, halvings = 10, tcalls = 9, thalvings = 2),
    # of 3,000 more draws up to 1e300: a crossing at 6e124 with neither
    # term's flank point in its bracket, settled by Newton's iterations
    # from the cut rule's point, not the midpoint (79 calls, 60 halvings)
    list(args = list(0.778664187528193, 1.835865137869187e+120, -6.3985185080456143e+123,
                     -1.123949480877579e-35, 6.95586624642357e+138, 11.570429296189793,
                     0.21743956474005552), calls = 20, halvings = 11, tcalls = 20,
         thalvings = 11),
    # bumps narrower than the grid's first step, their crossings halved to
    # neighbouring doubles: at 7.5e-129, from Newton's point at a relative
    # tolerance (52 calls, 44 halvings before); at 1e-159 and 1e-162,
    # beside denominators of a few subnormal bits, where the squares round
    # to whole subnormal steps, so that g moves in steps and rounding puts
    # the guess off: from the cuts beside the steps' half-way points (82
    # calls and 74 halvings, then 57 and 50 from the end cuts; 59 calls
    # and 53 halvings), and without Newton's iterations (32 calls more)
    list(args = list(0.071370185818523169, -0.35849664618886279, 1.0208773552239135e-177,
                     -7.7287649461336222e-267, -1.6971028511026392e-138, 0.00012298023688694598,
                     4426674752.2651157), calls = 17, halvings = 9, tcalls = 15, thalvings = 9),
    list(args = list(0.79806699766777456, -0.56818671988163039, 1.1773538602746239e-173,
                     0.39804591267342698, -4.8762177111288739e-163, 390.00354335926363,
                     2038.2963508202422), calls = 13, halvings = 5, tcalls = 11, thalvings = 4),
    list(args = list(0.85605418984778225, -1.4754981810769523, 3.4952457768804967e-167,
                     -2.5145092513856119e+265, -5.0524761896377466e-261, 86064.345137186174,
                     329.78117285100251), calls = 12, halvings = 4, tcalls = 9, thalvings = 4),
    # one whose denominator keeps 28 bits, still too few for Newton's
    # iterations (99 calls, 61 halvings when only 26 counted as few); and
    # one whose crossings lie a small fraction of their brackets from an
    # end, taken by the end cuts although the brackets are narrower than
    # crossingWidth (70 calls, 63 halvings without; 39 and 31 before the
    # half-step cuts took the spacing at the centre)
    list(args = list(0.11300046415999532, -1.0744879415106823, -4.2507949355103905e-165,
                     0.59614506488529651, -1.1581224982021261e-157, 0.0053347030726626403,
                     9.9842722184776118), calls = 12, halvings = 4, tcalls = 11, thalvings = 4),
    list(args = list(0.64228871674276888, -0.99392437518273791, -2.1627448782313317e-174,
                     1.1392667323777308, -1.4494779391496603e-160, 0.10199174135676171,
                     0.036696904274940031), calls = 16, halvings = 8, tcalls = 11, thalvings = 4),
    # a crossing a few doubles from the centre of a term narrower than the
    # doubles there, whose flank point rounds onto the centre: Newton's
    # iterations are not run from it (102 calls with them); threshold()'s
    # crossing far out is iterated, the other term being wide beside its
    # own centre (46 calls when the terms were measured against the end);
    # the crossing at 7e148, whose step count over alpha overflows, halved
    # from the bracket's ends while its flank point was infinite (70 calls)
    list(args = list(1.3387729388914906e-300, -55.78016198262950098, -5.4238544974912057e-61,
                     1.4581241237964132e-245, -7.4642864985210647e+145, 3.3273378066454967e-08,
                     938.56100434170071), calls = 18, halvings = 10, tcalls = 14, thalvings = 10),
    # a crossing at 1.3e110 in a bracket to 4e231, beside a centre at
    # 8e231 of a term narrow beside the doubles there: the other term is
    # not, beside its own centre, so Newton's iterations run (66 calls, 62
    # halvings when the terms were measured against the bracket's end)
    list(args = list(0.3651666350197047, -0.0010122718552870006, 1.1927690723967878e+46,
                     8.0174426592092567e+231, 9.3189163286365337e+116, 3.2330088826448485e-07,
                     6.590486880885089e-08), calls = 14, halvings = 9, tcalls = 5, thalvings = 2),
    # of 198,000 more draws (magnitudes up to 1e300, a third at 1e-180 to
    # 1e-150): dips the first points missed, found by the search for h's
    # zeros after 60 to 120 halvings: across 0, where 0 tests below alpha
    # beside a narrow right centre (108 calls); spanning binades, taken at
    # the centres' geometric mean (119 calls), also across 0 (138)
    list(args = list(2.0052876430622462e-263, -0.19607600058744568, -1.6114887069480473e-17,
                     1.5215891620158966e-315, 1.7746562554133245e+68, 0.0557842177695183,
                     254.37574167161631), calls = 18, halvings = 10, tcalls = 12, thalvings = 8),
    list(args = list(0.84540354297496378, 0.00025489264267773807, 3.1943601321405346e+79,
                     3.5344979396117629e-45, -1.0158643495123412e+93, 149596.44922142723,
                     181.58864094921881), calls = 22, halvings = 10, tcalls = 13, thalvings = 10),
    list(args = list(0.79942990583367646, -1.1471375218185866, -6.6668195632201223e+99,
                     2.5062444035079907e-90, -1.6551102071423316e+133, 33912.245882935145,
                     0.099284918649923157), calls = 20, halvings = 10, tcalls = 12, thalvings = 9),
    # a step count over alpha that overflows (7e16 over 6e-296), whose
    # flank point was infinite (69 calls); at alpha 3e-300, a term's
    # exponential a few subnormal steps, which moves the side from Newton's
    # point by 5e-9 in g (67 calls); a crossing in the grid step before its
    # bump's centre, iterated on to neighbouring doubles (59); one at
    # 1e-132 beside a centre at 1e-129, where z - c rounds in steps of
    # 2000 of its doubles (52); and half-step cuts at the spacing of the
    # centre's doubles (46)
    list(args = list(6.3806995839092032e-296, -1264.1939279885346, -7.4725691435550727e-151,
                     -8.999407187295549e-184, 3.004394153390158e-266, 7.5721576540647887e-07,
                     52951571763.831154), calls = 9, halvings = 2, tcalls = 6, thalvings = 2),
    list(args = list(2.7614016211830313e-300, -1.4563785448401334e-05, -1.501938697468354e+83,
                     2.1728329385247457e-287, -4.4404306893488231e+23, 8.3285209268165838e-08,
                     278649989.64168113), calls = 23, halvings = 20, tcalls = 25, thalvings = 20),
    list(args = list(0.56669324194081128, -0.40173722045292803, 1.3632591674003598e-167,
                     0.43651351572298897, -3.6988863269217057e-15, 0.087000318752378944,
                     88139435.78380914), calls = 19, halvings = 10, tcalls = 17, thalvings = 10),
    list(args = list(0.36850254540331662, -0.084138513128387646, -1.9264343537596208e-173,
                     0.91471894083411387, -3.4576340905321675e-129, 0.17404765142905279,
                     0.28261931601999218), calls = 23, halvings = 15, tcalls = 16, thalvings = 10),
    list(args = list(0.82137232064269483, -1.3238317920060763, -3.5818088367378397e-167,
                     0.33310455232856506, -3.7507403267638834e-163, 4.4720411484071301,
                     0.10762669621238198), calls = 15, halvings = 7, tcalls = 11, thalvings = 4),
    # beside a denominator of 43 bits at 4.6e-157, where the squares round
    # to subnormal steps, Newton's iterations in that noise until their
    # limit (65 calls), settled once it counts in g's rounding, and the
    # brackets cut at the half-steps (36 calls before); but only by
    # the term's share: a term of 48 subnormal steps 0.7 away, 0 at the
    # crossing, once made every iteration settle at once (68 calls)
    list(args = list(0.77594228368252516, -0.73519174317426605, -1.4621362889529496e-166,
                     0.21492525624754449, -4.5811957194329547e-157, 2.0990859852297965,
                     9.2558930892116429), calls = 14, halvings = 5, tcalls = 11, thalvings = 4),
    list(args = list(0.60147888120263815, 0.8399251594669540077, 1.0246555046642597e-163,
                     0.0925195220980573330, 5.4632031579701442e-147, 105.466834121823140435,
                     0.0024426896534568469), calls = 22, halvings = 17, tcalls = 22, thalvings = 17)
  )
  for (case in cases) {
    got <- cost(exceedanceIntervals, case$args)
    label <- deparse(case$args[c(1, 4, 7)])
    expect_lte(got$sideCalls, case$calls, label = label)
    expect_lte(got$halvingPasses, case$halvings, label = label)
    expect_lte(got$longestBracket, searchParts$boundHalvings, label = label)
    got <- cost(threshold, case$args)
    expect_lte(got$sideCalls, case$tcalls, label = paste("threshold", label))
    expect_lte(got$halvingPasses, case$thalvings, label = paste("threshold", label))
  }
  # many sets share every halving pass: 300 random sets take no more passes
  # than a few of the slowest sets' searches; threshold() tests few points
  # a set (of the extreme sets', 16 a crossing are the cuts near its
  # bracket's ends, where Newton's iterations leave it open)
  draws <- list(list(sets = stretchCases(300, 41), halvings = 125, points = 1800),
                list(sets = extremeStretchCases(300, 42), halvings = 75, points = 5500))
  for (draw in draws) {
    got <- cost(exceedanceIntervals, as.list(draw$sets))
    expect_lte(got$halvingPasses, draw$halvings)
    expect_lte(got$longestBracket, searchParts$boundHalvings)
    got <- cost(threshold, as.list(draw$sets))
    expect_lte(got$sidePoints, draw$points)
  }
})

test_that("the dip's search is skipped only where every double between the centres tests above", {
  # sets with two searched centres; alpha at the least of the bound on a
  # grid between them (that grid point tests at most alpha, so no set may
  # be cleared), and at a quarter of it (many are). The bound is capped at
  # 1, and only an alpha below 1 is searched.
  cases <- rbind(stretchCases(150, 91), extremeStretchCases(150, 92))
  s <- searchParts$classify(as.list(cases))
  shape <- s$shape
  two <- which(s$on1 & s$on2 & shape$c1 != shape$c2)
  least <- vapply(two, function(k) {
    z <- seq(min(shape$c1[k], shape$c2[k]), max(shape$c1[k], shape$c2[k]), length.out = 2001)
    with(cases[k, ], min(tailBound(z, offset, scale, shift, drift, step, span)))
  }, 0)
  two <- two[least < 1]
  least <- least[least < 1]
  ca <- pmin(shape$c1, shape$c2)[two]
  cb <- pmax(shape$c1, shape$c2)[two]
  firstLeft <- (shape$c1 < shape$c2)[two]
  cleared <- function(level) {
    alpha <- rep(NA_real_, nrow(cases))
    alpha[two] <- level
    searchParts$clearAbove(ca, cb, seq_along(two), function(lo, hi, k) {
      searchParts$aboveThroughout(shape, alpha, two[k], firstLeft[k], lo, hi)
    })
  }
  expect_gt(length(two), 100)
  expect_false(any(cleared(least)))
  expect_gt(sum(cleared(least / 4)), 40)
})

test_that("a pair that the check clears is not searched again beside pairs that are", {
  # a dip that Newton's iterations from h's zero without its log term
  # reach, beside pairs whose bound clears alpha between the centres: as
  # alone, no halving
  dip <- list(0.99883444774553998, -0.64488996496930107, 0.061931314669016434,
              1.1293286285363138, -0.32705169751386165, 5.6699385802787061, 6.7933094970007168)
  clear <- list(0.28759045271722572, 1.2636415641754866, 0.25781684763496743,
                141.7856192891486, -0.72053794236853719, 0.96043305200291795, 171.67684618420898)
  sets <- Map(function(d, clr) c(clr, d, clr), dip, clear)
  for (argList in list(dip, clear, sets)) {
    cost <- searchParts$costOf(function() do.call(exceedanceIntervals, argList))
    expect_equal(cost$halvingPasses, 0, label = deparse(argList[[1]]))
  }
  expect_identical(do.call(exceedanceIntervals, sets)[-1],
                   rbind(do.call(exceedanceIntervals, clear), do.call(exceedanceIntervals, dip),
                         do.call(exceedanceIntervals, clear))[-1])
})

test_that("skipping the dip's search where the bound clears alpha moves no tested point", {
  # hostile draws with alpha up to nearly 1 (bounds unimodal between the
  # centres, or clear of alpha far apart), together and one by one, and
  # equal denominators at the distance where h' only touches 0, whose bend
  # goes on to neighbouring doubles
  sets <- rbind(stretchCases(300, 95), extremeStretchCases(300, 96))
  sets$alpha <- withr::with_seed(97, 10^stats::runif(600, -8, -0.001))
  sets <- rbind(sets, data.frame(alpha = 0.322035938273184, offset = 0.23669130634516478,
                                 scale = 0.82464975925395279, shift = 4.0388340842453605,
                                 drift = 0, step = 0.44365666185040026,
                                 span = 11.687019837228581))
  argList <- as.list(sets)
  expect_identical(searchParts$testedPoints(argList), searchParts$testedPoints(argList, clearing = FALSE))
  for (k in c(1:40, 301:340, 601)) {
    one <- as.list(sets[k, ])
    expect_identical(searchParts$testedPoints(one), searchParts$testedPoints(one, clearing = FALSE),
                     label = paste("set", k))
  }
})

test_that("h'' of equal spreads adds no bend, even where da db overflows", {
  # curvature = 0: 2 (da db) (da db 0) is NaN where da db is Inf; h'' is (da - db)(da + db)
  expect_identical(searchParts$hBend(c(0, 1), c(-1e200, 0), c(1e200, 4), 0),
                   c(0, (1 - 3) * (1 + 3)))
  # a curvature that is not 0 keeps its term, Inf included
  expect_identical(searchParts$hBend(0, -1e200, 1e200, 1), Inf)
})

test_that("the far point tests at most alpha, where both terms reach it together", {
  # Two equal terms on one centre (shift = offset, drift = 0, one step):
  # at each term's own reach the bound is alpha to rounding, and the far
  # point's margin is what keeps it below; drawn where it would not be
  # without one. Then the worked values and a far bump.
  cases <- data.frame(alpha = c(1.978792e-04, 6.479753e-02, 3.255476e-07, 0.05, 0.05),
                      offset = c(0, 0, 0, 0.3, 0.3),
                      scale = c(2.6140572, 1.3693744, 0.6566196, 0.7, 0.7),
                      shift = c(0, 0, 0, 0.2, 150), drift = c(0, 0, 0, 0.1, 0.1),
                      step = c(1, 1, 1, 0.5, 0.5), span = c(1, 1, 1, 1.1, 200))
  far <- searchParts$farPoints(as.list(cases))
  expect_false(anyNA(far$z))
  expect_identical(far$above, logical(nrow(cases)))
})

test_that("a term's reach stays finite where its weight over alpha overflows", {
  weight <- c(1, 7e16, 7e16, 1, 3, 1)
  alpha <- c(0.05, 6e-296, 1e-300, 4e-324, 0, 1)
  got <- searchParts$logOver(weight, alpha)
  over <- weight / alpha == Inf & alpha > 0
  expect_identical(which(over), 2:4)
  expect_identical(got[over], log(weight[over]) - log(alpha[over]))
  # elsewhere the quotient's own logarithm, bit for bit; alpha 0 stays Inf
  expect_identical(got[!over], log(weight[!over] / alpha[!over]))
  expect_identical(got[5], Inf)
})

test_that("each point is tested once: a centre at 0 is not tested again", {
  # a centre at 0 exactly (the second, the first, both), beside one that is not
  cases <- data.frame(alpha = 0.05, offset = c(0.35, 0.3, 0.5, 0.3), scale = c(0.7, 0.5, 0.5, 0.7),
                      shift = c(0, 0.2, 0, 0.2), drift = c(0.1, 0.5, 0.5, 0.1),
                      step = c(0.5, 1, 1, 0.5), span = c(1.1, 1, 1, 1.1))
  byRow <- searchParts$testedPoints(as.list(cases))
  expect_identical(nrow(byRow), nrow(cases))
  for (i in seq_len(nrow(byRow))) {
    tested <- byRow[i, !is.na(byRow[i, ])]
    expect_false(is.unsorted(tested, strictly = TRUE), label = paste("set", i))
  }
  expect_identical(sum(byRow == 0, na.rm = TRUE), nrow(cases))
})

test_that("the search's side leaves a spike's term out, NaN centre and all", {
  # a spike as the first term (scale + drift = 0) and as the second
  # (scale = 0), each centre far out on the other term's flank
  cases <- data.frame(alpha = 0.05, offset = c(0.3, 0), scale = c(0.5, 0), shift = c(20, 3),
                      drift = c(-0.5, -0.7), step = 0.5, span = 1.1)
  s <- searchParts$classify(as.list(cases))
  expect_identical(s$dropped, c(1L, 2L))
  centre <- c(s$shape$c1[1], s$shape$c2[2])
  expect_true(all(is.nan(do.call(tailBound, c(list(centre), unname(as.list(cases[-1])))))))
  expect_identical(searchParts$sideAt(s$side, centre, 1:2), c(FALSE, FALSE))
})
