# What each call of graphics' function `name` was given (as `given` lists it in the call's
# frame), while `expr` runs.
calls_of <- function(name, given, expr) {
  seen <- new.env()
  seen$calls <- list()
  record <- function(args) seen$calls[[length(seen$calls) + 1]] <- args
  suppressMessages(trace(name, where = asNamespace("graphics"), print = FALSE,
                         tracer = bquote(.(record)(.(given)))))
  on.exit(suppressMessages(untrace(name, where = asNamespace("graphics"))))
  value <- expr
  list(value = value, calls = seen$calls)
}
lines_of <- function(expr) calls_of("lines", quote(list(x = x, ...)), expr)

test_that("plot() of a by table draws a line per data set, series and family, and returns it", {
  path <- tempfile(fileext = ".pdf")
  grDevices::pdf(path, width = 9, height = 6)
  on.exit(grDevices::dev.off())
  data <- regions[regions$year == 1990 | regions$region == "South", ]
  e <- brass(data, by = c("region", "year"), family = c("West", "North"), date = 1998.5)
  drawn <- lines_of(plot(e))
  got <- drawn$value
  expect_identical(names(got), c("region", "year", "file", "title", "series", "family",
                                 "reference_date", "q5", "q5_low", "q5_high", "biased"))
  shown <- !is.na(e$q5)
  expect_identical(got$q5, e$q5[shown])
  expect_identical(got$region, e$region[shown])
  expect_identical(got$biased, e$age_group[shown] %in% c("15-19", "20-24"))
  # North 1990 and South 1990, 1995: three data sets under two families.
  expect_length(drawn$calls, 6)
  for (l in drawn$calls) {
    # The line joins the points of women 25-29 and older only.
    expect_true(all(l$x %in% got$reference_date[!got$biased]))
    expect_false(any(l$x %in% got$reference_date[got$biased]))
  }
  # A colour per data set: the Okabe-Ito blue, vermillion and bluish green.
  expect_setequal(vapply(drawn$calls, function(l) l$col, ""), c("#0072B2", "#D55E00", "#009E73"))
})

test_that("plot() of one data set gives each family its colour, and a title", {
  path <- tempfile(fileext = ".pdf")
  grDevices::pdf(path)
  on.exit(grDevices::dev.off())
  e <- brass(by_sex, family = c("North", "West"), date = 1978.5)
  drawn <- lines_of(plot(e))
  expect_length(drawn$calls, 6)  # three series under two families
  expect_setequal(vapply(drawn$calls, function(l) l$col, ""), c("#0072B2", "#CC79A7"))
  titled <- calls_of("title", quote(list(main = main)), plot(e))
  expect_identical(titled$calls[[1]]$main, "q(5) by reference date")
  titled <- calls_of("title", quote(list(main = main)), plot(e, main = "Region A"))
  expect_identical(titled$calls[[1]]$main, "Region A")
  beyond <- suppressWarnings(brass(odd[c(1:3), ], family = "West", date = 1970))
  beyond$q5 <- NA_real_
  expect_identical(nrow(plot(beyond)), 0L)
})

test_that("plot() draws each point's 95% interval where the estimates have one", {
  path <- tempfile(fileext = ".pdf")
  grDevices::pdf(path)
  on.exit(grDevices::dev.off())
  file <- tempfile(fileext = ".dta")
  haven::write_dta(read.csv(test_path("survey-women.csv")), file)
  e <- suppressWarnings(brass_records(file, "dhs", family = "West"))
  drawn <- calls_of("arrows", quote(list(x0 = x0, y0 = y0, y1 = y1)), plot(e))
  got <- drawn$value
  whiskers <- !is.na(got$q5_low)
  expect_gt(sum(whiskers), 10)
  expect_setequal(unlist(lapply(drawn$calls, `[[`, "y0")), got$q5_low[whiskers])
  expect_setequal(unlist(lapply(drawn$calls, `[[`, "y1")), got$q5_high[whiskers])
  expect_true(all(got$q5_low[whiskers] <= got$q5[whiskers] &
                  got$q5[whiskers] <= got$q5_high[whiskers]))
  # Without intervals, no whisker.
  expect_length(calls_of("arrows", quote(list()), plot(brass(women, family = "West",
                                                              date = 1998.5)))$calls, 0)
})
