# The R reference of the core and its cases, installed with the package
# (inst/testing/reference.R), where the platform stage reads them too.
sys.source(system.file("testing", "reference.R", package = "quorvane", mustWork = TRUE),
           envir = environment())

# R on 32-bit x86 computes on the x87 unit: its products, quotients and
# sums can round twice, once to the unit's 64-bit significand and again to
# double, and then differ in their last bit from one double operation.
x87Arithmetic <- function() grepl("^i[3-6]86$", R.version$arch)

# A scope in which the bound's code runs with other arithmetic operators
# (a list of functions named "+", "-", "*" and "/"): each function the
# bound is written in is rebound there, so that those it calls find the
# operators too. test-helpers.R counts the operations that reach them.
boundScope <- function(operators, env = parent.frame()) {
  scope <- new.env(parent = env)
  for (op in names(operators)) assign(op, operators[[op]], envir = scope)
  for (f in c("boundShape", "boundAt", "boundArithmetic")) {
    assign(f, `environment<-`(get(f, envir = env), scope), envir = scope)
  }
  scope
}

# Where R's arithmetic rounds twice (x87), the reference's +, -, * and /
# become single double operations from the probe, so that it still rounds
# every step as the core does. The bound's code is the package's own, run
# with those operators in scope.
if (x87Arithmetic()) {
  sse2 <- boundScope(sapply(c("+", "-", "*", "/"), sse2Operator, simplify = FALSE))
  boundArithmetic <- sse2$boundArithmetic
  findZRef <- `environment<-`(findZRef, sse2)
  instabilityQuantileRef <- `environment<-`(instabilityQuantileRef, sse2)
  rm(sse2)
}
