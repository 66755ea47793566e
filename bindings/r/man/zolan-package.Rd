\name{zolan-package}
\alias{zolan-package}
\alias{zolan}
\docType{package}
\title{Child mortality by the Brass method with the ZOLAN estimator}
\description{
\code{\link{brass}} estimates a data frame of women, children ever born and children dead by
age group; \code{\link{read_dataset}} estimates the data sets of the ZOLAN worksheet;
\code{plot()} draws q(5) by reference date. The computation is the ZOLAN estimator library's,
the one its program \code{y4} runs.
}
