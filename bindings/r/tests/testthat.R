library(testthat)
library(zolan)

test_check("zolan")
