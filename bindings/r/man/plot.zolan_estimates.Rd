\name{plot.zolan_estimates}
\alias{plot.zolan_estimates}
\title{Chart of q(5) by reference date}
\description{
Draws the under-five mortality q(5) of each estimate against its reference date, one line
for each series and family (and data set, when there are several), with base graphics. The
estimates from women 15-19 and 20-24, usually biased, are drawn hollow.
}
\usage{
\method{plot}{zolan_estimates}(x, ...)
}
\arguments{
\item{x}{estimates, as \code{\link{brass}} or \code{\link{read_dataset}} return them.}
\item{...}{further arguments to \code{plot()}, such as \code{main}.}
}
\value{\code{x}, invisibly.}
\examples{
women <- data.frame(
  age_group = c("15-19", "20-24", "25-29", "30-34", "35-39", "40-44", "45-49"),
  women = 1000,
  born = c(200, 1300, 2500, 3400, 4000, 4400, 4600),
  dead = c(20, 120, 260, 390, 500, 600, 680))
plot(brass(women, family = c("North", "West"), date = 1998.5), main = "A region")
}
