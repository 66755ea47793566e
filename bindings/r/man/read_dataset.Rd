\name{read_dataset}
\alias{read_dataset}
\title{Estimates of data sets saved by the ZOLAN worksheet}
\description{
Reads data sets as the ZOLAN worksheet saves them and estimates each under its own model
family, survey date and other values, as \code{y4 --format csv} does with the same files.
}
\usage{
read_dataset(paths)
}
\arguments{
\item{paths}{the names of the files: data sets, or CSV tables of \code{y4} when a name ends
in \code{.csv}. A table is estimated when its columns \code{survey_date} and \code{family}
give the survey date and the model family; one without them is refused, its problems naming
the columns it lacks: estimate such a table with \code{\link{brass}}, whose arguments
\code{date} and \code{family} give them.}
}
\value{
The data frame that \code{\link{brass}} returns, with the rows of every file in turn; its
\code{file} column holds the name given. A file that cannot be read is an error. When every
file is refused, the error (class \code{zolan_refused}) holds every problem, each led by its
file's name; when only some are, the others are returned and each problem is a warning.
}
\seealso{\code{\link{brass}}}
\examples{
region <- system.file("extdata", "region.dat", package = "zolan")
e <- read_dataset(region)
e[, c("title", "family", "age_group", "q", "q5")]
plot(e)
}
