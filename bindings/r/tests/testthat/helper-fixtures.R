# The tables the tests estimate.
women <- data.frame(
  age_group = c("15-19", "20-24", "25-29", "30-34", "35-39", "40-44", "45-49"),
  women = c(1000, 1000, 1000, 1000, 1000, 1000, 1000),
  born = c(200, 1300, 2500, 3400, 4000, 4400, 4600),
  dead = c(20, 120, 260, 390, 500, 600, 680),
  births = c(100, 250, 220, 180, 120, 60, 20))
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
