# The R reference of the core and its cases, installed with the package
# (inst/testing/reference.R), where the platform stage reads them too.
sys.source(system.file("testing", "reference.R", package = "quorvane", mustWork = TRUE),
           envir = environment())

# R on 32-bit x86 computes on the x87 unit: its products, quotients and
# sums can round twice, once to the unit's 64-bit significand and again to
# double, and then differ in their last bit from one double operation.
x87Arithmetic <- function() grepl("^i[3-6]86$", R.version$arch)

# Where R's arithmetic rounds twice (x87), the reference's +, -, * and /
# become single double operations from the probe, so that it still rounds
# every step as the core does. The bound's code is the package's own, run
# with those operators in scope: each function the bound's arithmetic is
# written in, found from the others through that scope.
if (x87Arithmetic()) {
  sse2 <- new.env(parent = environment())
  for (op in c("+", "-", "*", "/")) assign(op, sse2Operator(op), envir = sse2)
  for (f in c("boundShape", "boundAt")) assign(f, `environment<-`(get(f), sse2), envir = sse2)
  boundArithmetic <- `environment<-`(boundArithmetic, sse2)
  findZRef <- `environment<-`(findZRef, sse2)
  instabilityQuantileRef <- `environment<-`(instabilityQuantileRef, sse2)
  rm(sse2, op, f)
}
