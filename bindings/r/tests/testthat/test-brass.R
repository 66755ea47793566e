by_sex <- data.frame(
  age_group = c("15-19", "20-24", "25-29", "30-34", "35-39", "40-44", "45-49"),
  women = c(2350, 2050, 1800, 1600, 1500, 1400, 1300),
  born_male = c(412, 1748, 3131, 4047, 4622, 4659, 4402),
  born_female = c(385, 1652, 2969, 3871, 4390, 4452, 4176),
  dead_male = c(37, 214, 452, 691, 913, 1068, 1186),
  dead_female = c(28, 171, 386, 580, 782, 957, 1039))

ratios <- data.frame(
  age_group = c("15-19", "20-24", "25-29", "30-34", "35-39"),
  parity = c(0.25, 1.4, 2.6, 3.5, 4.1),
  proportion_dead = c(0.09, 0.1, 0.11, 0.125, 0.14))

# Group 1 with hardly any children, group 6 missing, and mortality so high that the older
# groups lie beyond the model levels.
odd <- data.frame(
  age_group = c("15-19", "20-24", "25-29", "30-34", "35-39", "45-49"),
  women = c(500, 500, 500, 500, 500, 500),
  born = c(3, 700, 1300, 1800, 2100, 2400),
  dead = c(3, 200, 420, 700, 950, 1300))

# Two regions and two years in one table, the years as numbers: four data sets.
regions <- do.call(rbind, lapply(seq_len(4), function(i) {
  transform(women[, 1:4], region = c("North", "North", "South", "South")[i],
            year = c(1990, 1995)[(i - 1) %% 2 + 1], born = born + 37 * i, dead = dead + 11 * i)
}))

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
  expect_identical(got$warnings, frame_problems(want$problems))
  expect_setequal(unique(got$value$family), "West")
  expect_same_as_y4(got$value, want$rows, skip = c("file", "title"))
})

test_that("wrong arguments stop before any estimate", {
  stops <- list(
    list(args = list(family = "Westish", date = 1990), says = "not a model family"),
    list(args = list(family = "West", date = c(1990, 1991)), says = "date: one number"),
    list(args = list(family = "West", date = "1990"), says = "date: one number"),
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

test_that("plot() draws every series, also when no estimate has a q(5)", {
  path <- tempfile(fileext = ".pdf")
  grDevices::pdf(path)
  on.exit(grDevices::dev.off())
  e <- brass(by_sex, family = c("North", "West"), date = 1978.5)
  expect_identical(plot(e, main = "by sex"), as.data.frame(unclass(e), stringsAsFactors = FALSE))
  beyond <- brass(odd[c(1:3), ], family = "West", date = 1970)
  beyond$q5 <- NA_real_
  expect_silent(plot(beyond))
})
