# y4's standard errors against R's survey package: on the survey of survey-women.csv (DHS
# records of the project's population simulation; the estimator's tests check that it is),
# a JKn replicate design of the same clusters and strata, with withReplicates() calling
# brass() on each replicate's weighted table, must give y4's errors of every q(x), q(1) and
# q(5) of a table of those women's clusters.

ages <- c("15-19", "20-24", "25-29", "30-34", "35-39", "40-44", "45-49")

survey_women <- function() {
  women <- read.csv(test_path("survey-women.csv"))
  women <- women[women$v012 >= 15 & women$v012 <= 49, ]
  women$weight <- women$v005 / 1e6
  women$age_group <- ages[(women$v012 - 15) %/% 5 + 1]
  women$dead <- women$v206 + women$v207
  women
}

# The weighted sums of the women by age group (and by `by`): a table as brass() reads it.
weighted_table <- function(women, w, by = character()) {
  sums <- data.frame(women[c(by, "age_group")], women = w, born = w * women$v201,
                     dead = w * women$dead, births = w * women$v209)
  aggregate(sums[c("women", "born", "dead", "births")], sums[c(by, "age_group")], sum)
}

# The survey package's jackknife of brass()'s q, logit q, q1 and q5, centred on the whole
# sample's (mse = TRUE): the standard errors, by age group, and the whole sample's estimates.
survey_errors <- function(design, family) {
  estimates <- function(w, data) {
    b <- suppressWarnings(brass(weighted_table(data, w), family = family, date = 2014.5))
    b <- b[match(ages, b$age_group), ]
    v <- c(b$q, qlogis(b$q), b$q1, b$q5)
    v[is.na(v)] <- 0  # 15-19 has no level: its errors are not compared
    v
  }
  r <- survey::withReplicates(design, estimates)
  se <- matrix(sqrt(diag(vcov(r))), ncol = 4, dimnames = list(ages, c("q", "logit", "q1", "q5")))
  list(se = se, full = matrix(coef(r), ncol = 4, dimnames = dimnames(se)))
}

expect_errors_as_survey <- function(rows, want, label) {
  rows <- rows[match(ages, rows$age_group), ]
  num <- function(x) suppressWarnings(as.numeric(x))
  compared <- 0
  for (g in 2:7) {
    for (col in c("q", "q1", "q5")) {
      got <- num(rows[[paste0(col, "_se")]][g])
      if (is.na(num(rows[[col]][g]))) next
      expect_equal(got, want$se[g, col], tolerance = 1e-8,
                   label = paste(label, ages[g], col, "_se"))
      compared <- compared + 1
    }
    # The interval of q on the logit scale, from the standard error of its logit.
    L <- want$full[g, "logit"]
    s <- want$se[g, "logit"]
    expect_equal(num(rows$q_low[g]), plogis(L - 1.96 * s), tolerance = 1e-8,
                 label = paste(label, ages[g], "q_low"))
    expect_equal(num(rows$q_high[g]), plogis(L + 1.96 * s), tolerance = 1e-8,
                 label = paste(label, ages[g], "q_high"))
  }
  expect_gt(compared, 12)
}

test_that("the errors of a table of clusters are the survey package's JKn and JK1", {
  skip_without_y4()
  skip_if_not_installed("survey")
  women <- survey_women()
  clusters <- weighted_table(women, women$weight, c("v022", "v021"))
  names(clusters)[1:2] <- c("stratum", "cluster")
  # One stratum has a single cluster: it adds nothing, in y4 as in the survey package's
  # "remove".
  old <- options(survey.lonely.psu = "remove")
  on.exit(options(old))
  for (family in c("West", "Latin American")) {
    want <- survey_errors(survey::as.svrepdesign(
      survey::svydesign(ids = ~v021, strata = ~v022, weights = ~weight, data = women,
                        nest = TRUE), type = "JKn", mse = TRUE), family)
    got <- run_y4(table_file(clusters), c("--family", family, "--date", "2014.5"))
    expect_identical(got$status, 0L)
    expect_match(got$problems, "stratum 7 has one cluster: it adds nothing to the standard errors",
                 fixed = TRUE, all = FALSE)
    expect_errors_as_survey(got$rows, want, paste(family, "JKn"))

    # Without the strata, the jackknife deletes each cluster of all (JK1).
    want <- survey_errors(survey::as.svrepdesign(
      survey::svydesign(ids = ~v021, weights = ~weight, data = women),
      type = "JK1", mse = TRUE), family)
    got <- run_y4(table_file(clusters[names(clusters) != "stratum"]),
                  c("--family", family, "--date", "2014.5"))
    expect_identical(got$status, 0L)
    expect_errors_as_survey(got$rows, want, paste(family, "JK1"))
  }
})

test_that("brass() of a table of clusters gives y4's errors", {
  skip_without_y4()
  women <- survey_women()
  clusters <- weighted_table(women, women$weight, c("v022", "v021"))
  names(clusters)[1:2] <- c("stratum", "cluster")
  want <- run_y4(table_file(clusters), c("--family", "West", "--date", "2014.5"))
  got <- suppressWarnings(brass(clusters, family = "West", date = 2014.5))
  expect_same_as_y4(got, want$rows, skip = c("file", "title"))
  expect_true(all(got$q5_low[-1] < got$q5[-1] & got$q5[-1] < got$q5_high[-1]))
})

test_that("y4 --records on a DHS file gives the survey package's errors and deft", {
  skip_without_y4()
  skip_if_not_installed("survey")
  skip_if_not_installed("haven")
  women <- survey_women()
  file <- tempfile(fileext = ".dta")
  haven::write_dta(read.csv(test_path("survey-women.csv")), file)
  got <- run_y4(file, c("--records", "dhs", "--family", "West"))
  expect_identical(got$status, 0L)
  expect_match(got$problems, "stratum 7 has one cluster", fixed = TRUE, all = FALSE)
  bare <- run_y4(file, c("--records", "dhs", "--family", "West", "--se", "none"))
  expect_identical(bare$rows$q, got$rows$q)
  expect_true(all(bare$rows$q_se == "" & bare$rows$deft == "" & bare$rows$q5_high == ""))
  rows <- got$rows[got$rows$series == "both sexes", ]
  old <- options(survey.lonely.psu = "remove")
  on.exit(options(old))
  design <- survey::as.svrepdesign(
    survey::svydesign(ids = ~v021, strata = ~v022, weights = ~weight, data = women, nest = TRUE),
    type = "JKn", mse = TRUE)
  expect_errors_as_survey(rows, survey_errors(design, "West"), "records")

  # deft: the jackknife's standard error of D over that of a simple random sample of as many
  # women (with replacement), for the ratio linearised: the survey package's own design
  # effect of the total of d - D b.
  rows <- rows[match(ages, rows$age_group), ]
  for (g in seq_along(ages)) {
    group <- subset(design, age_group == ages[g])
    ratio <- survey::svyratio(~dead, ~v201, group)
    D <- as.numeric(coef(ratio))
    total <- survey::svytotal(~I(dead - D * v201), group, deff = "replace")
    srs <- sqrt(as.numeric(survey::SE(total))^2 / as.numeric(survey::deff(total)))
    born <- sum(weights(group, "sampling") * group$variables$v201)
    expect_equal(as.numeric(rows$deft[g]), as.numeric(survey::SE(ratio)) / (srs / born),
                 tolerance = 1e-8, label = paste("deft", ages[g]))
  }
})
