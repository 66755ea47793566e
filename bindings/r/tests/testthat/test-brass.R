cases <- list(
  list(name = "counts under one family", data = women,
       args = list(family = "West", date = 1998.5)),
  list(name = "a UN family, M from the births", data = women,
       args = list(family = "Latin American", date = 1998.5)),
  list(name = "every family by code and name, M and srb given", data = women,
       args = list(family = c("all"), date = 2001, srb = 1.03, mean_age = 27.25)),
  list(name = "a vector of families", data = women,
       args = list(family = c(2, "far eastern"), date = 1990.4)),
  list(name = "counts by sex", data = by_sex,
       args = list(family = "North", date = 1978.5, srb = 1.06)),
  list(name = "parities and proportions dead", data = ratios,
       args = list(family = "General", date = 1985, mean_age = 29)),
  list(name = "no children of group 1, a group missing, levels outside", data = odd,
       args = list(family = c("South", "Chilean"), date = 1970, mean_age = 26)),
  list(name = "a table of several data sets", data = regions,
       args = list(by = c("region", "year"), family = c("East", "South Asian"), date = 1998.5,
                   mean_age = 28)),
  list(name = "the logit conversion on a standard", data = by_sex,
       args = list(family = c("West", "General"), date = 1978.5, mean_age = 27,
                   conversion = "logit", standard_e0 = 65)),
  list(name = "the logit conversion on each series' own level", data = by_sex,
       args = list(family = c("North", "Chilean"), date = 1978.5, mean_age = 27,
                   conversion = "logit", standard_e0 = "auto")),
  list(name = "the values a data set holds, from columns of the table",
       data = transform(women, survey_date = 1988.75, family = "Far Eastern", srb = 1.04),
       args = list()))

test_that("brass() gives y4's CSV cell by cell", {
  skip_without_y4()
  for (case in cases) {
    want <- run_y4(table_file(case$data), y4_options(case$args))
    expect_identical(want$status, 0L, label = case$name)
    got <- do.call(brass, c(list(case$data), case$args))
    expect_s3_class(got, "data.frame")
    expect_same_as_y4(got, want$rows, skip = c("file", "title"))
    # A frame has no file and no title.
    expect_true(all(is.na(got$file)) && all(is.na(got$title)), label = case$name)
  }
})

test_that("the columns are numbers or words, with NA where there is no value", {
  e <- brass(odd, family = "West", date = 1970)
  words <- c("file", "title", "family", "series", "age_group", "level_meaning", "level_note",
             "M_source", "check")
  for (col in names(e)) {
    expect_type(e[[col]], if (col %in% words) "character" else "double")
  }
  # Group 1 has no estimate, and a q(x) beyond level 1 has neither level nor q(1), q(5).
  beyond <- !is.na(e$level_note)
  expect_true(any(beyond))
  expect_true(all(is.na(e$level[beyond]) & is.na(e$q5[beyond])))
  expect_true(all(is.na(e$M)) && all(is.na(e$M_source)))
})

test_that("columns are found whatever their spelling and type", {
  spelt <- data.frame(`Age Group` = factor(women$age_group), WOMEN = as.integer(women$women),
                      Born = women$born, dead = as.integer(women$dead),
                      region = "north", check.names = FALSE)
  got <- with_warnings(brass(spelt, family = "West", date = 1998.5))
  expect_identical(got$value, brass(women[, 1:4], family = "West", date = 1998.5))
  # As y4 says of a column that nothing reads.
  expect_identical(got$warnings, "column region: not used")
  # A list of columns does as a data frame does.
  expect_identical(brass(as.list(women), family = 9, date = 1998.5),
                   brass(women, family = 9, date = 1998.5))
})

test_that("a by table's data sets are estimated and refused each on its own", {
  skip_without_y4()
  data <- regions
  data$dead[data$region == "South" & data$year == 1995][2] <- 9999
  data$comment <- "from the survey"
  args <- list(by = c("region", "year"), family = "West", date = 1998.5)
  want <- run_y4(table_file(data), y4_options(args))
  expect_identical(want$status, 1L)
  got <- with_warnings(do.call(brass, c(list(data), args)))
  expect_same_as_y4(got$value, want$rows, skip = c("file", "title"))
  expect_identical(sort(got$warnings), sort(frame_problems(want$problems)))
  expect_true(any(startsWith(got$warnings, "region South, year 1995: row ")))
  expect_type(got$value$year, "double")
  expect_type(got$value$region, "character")
})

test_that("a refusal is an error that holds every problem line, as y4 tells them", {
  skip_without_y4()
  bad <- women
  bad$women <- as.character(bad$women)
  bad$women[3] <- "many"
  bad$dead[5] <- NA
  refusals <- list(
    list(name = "cells of the table", data = bad, args = list(family = "West", date = 1990)),
    list(name = "values a table cannot hold", data = women[, 1:4],
         args = list(family = "General", srb = 2)),
    list(name = "no column of counts", data = women[, c("age_group", "women", "born")],
         args = list(family = "West", date = 1990)),
    list(name = "a by column that is not there", data = women,
         args = list(family = "West", date = 1990, by = "district")))
  for (case in refusals) {
    want <- run_y4(table_file(case$data), y4_options(case$args))
    expect_identical(want$status, 1L, label = case$name)
    expect_gt(length(want$problems), 0)
    got <- with_warnings(do.call(brass, c(list(case$data), case$args)))
    err <- got$value
    expect_s3_class(err, "zolan_refused")
    expect_identical(sort(c(got$warnings, err$problems)), sort(frame_problems(want$problems)),
                     label = case$name)
    for (p in err$problems) expect_match(conditionMessage(err), p, fixed = TRUE)
  }
})

test_that("families refused beside others estimated are warnings, and the rest is returned", {
  skip_without_y4()
  args <- list(family = c("West", "General", "Chilean"), date = 1998.5)
  data <- women[, 1:4]  # no births, no mean age: the UN families cannot be estimated
  want <- run_y4(table_file(data), y4_options(args))
  expect_identical(want$status, 1L)
  got <- with_warnings(do.call(brass, c(list(data), args)))
  # One warning for the families that lack the mean age, where y4 tells each.
  expect_identical(got$warnings, paste(
    "mean age at childbearing (mean_age): not given, and the table has no births column:",
    "the families General and Chilean need it"))
  expect_setequal(unique(got$value$family), "West")
  expect_same_as_y4(got$value, want$rows, skip = c("file", "title"))
})

test_that("wrong arguments stop before any estimate", {
  stops <- list(
    list(args = list(family = "Westish", date = 1990), says = "not a model family"),
    list(args = list(family = "West", date = c(1990, 1991)),
         says = "date: a decimal year such as 1998.5, or a date"),
    list(args = list(family = "West", date = "1990"),
         says = "date: a decimal year such as 1998.5, or a date"),
    list(args = list(family = "West", date = as.Date(NA)), says = "date: a decimal year"),
    list(args = list(family = "West", date = 1990, conversion = "logit", standard_e0 = "60"),
         says = "standard_e0: one number, or \"auto\""),
    list(args = list(family = "West", date = 1990, standard_e0 = "auto"),
         says = "standard_e0: the standard of conversion = \"logit\""),
    list(args = list(family = NA, date = 1990), says = "family:"),
    list(args = list(family = "West", date = 1990, conversion = "alpha"), says = "conversion"),
    list(args = list(family = "West", date = 1990, standard_e0 = 65), says = "standard_e0"),
    list(args = list(family = "West", date = 1990, conversion = "logit", standard_e0 = 10),
         says = "standard e0: 10 is not an e0"),
    list(args = list(family = "West", date = 1990, by = 3), says = "by:"))
  for (s in stops) {
    expect_error(do.call(brass, c(list(women), s$args)), s$says, fixed = TRUE)
  }
  expect_error(brass(1:3, family = "West"), "data:")
})
