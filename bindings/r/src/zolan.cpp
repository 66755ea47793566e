// The R side of the estimator library: a data frame's columns into the library's table held
// in memory, and its frame of estimates back as R vectors. Every figure comes from the
// library; this file only converts.
#include <Rcpp.h>

#include <cmath>
#include <zolan/estimator.hpp>

namespace est = zolan::estimator;

namespace {

// R has given numbers as doubles (NA as NaN) and everything else as character vectors.
std::vector<est::Column> columnsOf(const Rcpp::List& data) {
    std::vector<est::Column> out;
    Rcpp::CharacterVector names = data.names();
    for (R_xlen_t i = 0; i < data.size(); ++i) {
        est::Column c;
        c.name = Rcpp::as<std::string>(names[i]);
        SEXP x = data[i];
        if (TYPEOF(x) == REALSXP) {
            c.numeric = true;
            Rcpp::NumericVector v(x);
            c.numbers.assign(v.begin(), v.end());
        } else {
            Rcpp::CharacterVector v(x);
            for (R_xlen_t r = 0; r < v.size(); ++r)
                c.texts.push_back(v[r] == NA_STRING ? "" : Rcpp::as<std::string>(v[r]));
        }
        out.push_back(std::move(c));
    }
    return out;
}

est::Choices choicesOf(const Rcpp::CharacterVector& family, double date, double srb, double meanAge,
                       const Rcpp::CharacterVector& by, bool logit, double standardE0) {
    est::Choices c;
    if (logit) c.conversion = {est::ConversionKind::Logit, standardE0};
    c.families = Rcpp::as<std::vector<std::string>>(family);
    c.by = Rcpp::as<std::vector<std::string>>(by);
    if (!std::isnan(date)) c.overrides.surveyDate = date;
    if (!std::isnan(srb)) c.overrides.sexRatio = srb;
    if (!std::isnan(meanAge)) c.overrides.meanAge = meanAge;
    return c;
}

// The columns of the frame (NA where a value does not exist), its problems and warnings,
// and the usage error that stopped it ("" when none).
Rcpp::List resultOf(const est::Frame& f, const std::string& error) {
    Rcpp::List columns(f.columns.size());
    Rcpp::CharacterVector names(f.columns.size());
    for (size_t i = 0; i < f.columns.size(); ++i) {
        const est::Column& c = f.columns[i];
        names[i] = c.name;
        if (c.numeric) {
            Rcpp::NumericVector v(c.numbers.size());
            for (size_t r = 0; r < c.numbers.size(); ++r)
                v[r] = std::isnan(c.numbers[r]) ? NA_REAL : c.numbers[r];
            columns[i] = v;
        } else {
            Rcpp::CharacterVector v(c.texts.size());
            for (size_t r = 0; r < c.texts.size(); ++r)
                v[r] = c.texts[r].empty() ? Rcpp::String(NA_STRING) : Rcpp::String(c.texts[r]);
            columns[i] = v;
        }
    }
    columns.names() = names;
    return Rcpp::List::create(
        Rcpp::Named("columns") = columns, Rcpp::Named("problems") = Rcpp::wrap(f.problems),
        Rcpp::Named("warnings") = Rcpp::wrap(f.warnings), Rcpp::Named("error") = error);
}

template <typename Estimate>
Rcpp::List run(Estimate estimate) {
    try {
        return resultOf(estimate(), "");
    } catch (const est::BadChoice& e) {
        return resultOf(est::Frame{}, e.what());
    }
}

}  // namespace

// [[Rcpp::export]]
Rcpp::List estimate_columns(Rcpp::List data, Rcpp::CharacterVector family, double date, double srb,
                            double mean_age, Rcpp::CharacterVector by, bool logit,
                            double standard_e0) {
    return run([&] {
        return est::estimateColumns(columnsOf(data),
                                    choicesOf(family, date, srb, mean_age, by, logit, standard_e0));
    });
}

// [[Rcpp::export]]
Rcpp::List estimate_files(Rcpp::CharacterVector paths, Rcpp::List contents) {
    std::vector<est::InputFile> inputs;
    for (R_xlen_t i = 0; i < paths.size(); ++i) {
        Rcpp::RawVector bytes = contents[i];
        inputs.push_back(
            {Rcpp::as<std::string>(paths[i]), std::string(reinterpret_cast<const char*>(RAW(bytes)),
                                                          static_cast<size_t>(bytes.size()))});
    }
    return run([&] { return est::estimateInputs(inputs, {}); });
}
