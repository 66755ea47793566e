// The Python side of the estimator library: columns in as NumPy arrays (words as the codes
// and levels of a factor), the frame of estimates out likewise, for zolan/__init__.py to make
// a DataFrame of. Every figure comes from the library; this file only converts. A BadChoice,
// a std::invalid_argument, reaches Python as a ValueError; Ctrl-C stops a long call between
// data sets as KeyboardInterrupt.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <optional>
#include <tuple>
#include <variant>
#include <zolan/estimator.hpp>

namespace py = pybind11;
namespace est = zolan::estimator;

namespace {

using Numbers = py::array_t<double, py::array::c_style | py::array::forcecast>;
using Codes = py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>;

// (name, numbers) or (name, codes, levels): codes 0 where there is no value, n for level n.
std::vector<est::Column> columnsOf(const py::list& in) {
    std::vector<est::Column> table;
    for (const py::handle& item : in) {
        auto t = item.cast<py::tuple>();
        est::Column c;
        c.name = t[0].cast<std::string>();
        if (t.size() == 2) {
            c.numeric = true;
            auto v = t[1].cast<Numbers>();
            c.numbers.assign(v.data(), v.data() + v.size());
        } else {
            auto codes = t[1].cast<Codes>();
            c.levels = t[2].cast<std::vector<std::string>>();
            c.codes.reserve(static_cast<size_t>(codes.size()));
            for (py::ssize_t r = 0; r < codes.size(); ++r) {
                std::int64_t code = codes.data()[r];
                bool level = code > 0 && static_cast<size_t>(code) <= c.levels.size();
                c.codes.push_back(level ? static_cast<std::uint32_t>(code) : 0);
            }
        }
        table.push_back(std::move(c));
    }
    return table;
}

// The numbers of the frame as one block, a column after another (what a DataFrame keeps
// them in, so that it takes the block without a copy), each column of the library's let go
// once copied; the words as their codes and levels, by their place among the columns.
py::tuple resultOf(est::Frame&& f) {
    size_t rows = f.rows(), numeric = 0;
    py::list names, words;
    for (const est::Column& c : f.columns)
        if (c.numeric) {
            names.append(c.name);
            ++numeric;
        }
    auto* block = new std::vector<double>(rows * numeric);
    py::capsule owner(block, [](void* p) { delete static_cast<std::vector<double>*>(p); });
    size_t filled = 0;
    for (size_t i = 0; i < f.columns.size(); ++i) {
        // A million rows take a while to copy: Ctrl-C is still heard.
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        est::Column& c = f.columns[i];
        if (c.numeric) {
            std::copy(c.numbers.begin(), c.numbers.end(), block->begin() + filled * rows);
            ++filled;
        } else {
            auto* kept = new std::vector<std::uint32_t>(std::move(c.codes));
            py::capsule codes(kept,
                              [](void* p) { delete static_cast<std::vector<std::uint32_t>*>(p); });
            words.append(
                py::make_tuple(i, c.name,
                               py::array_t<std::uint32_t>(static_cast<py::ssize_t>(kept->size()),
                                                          kept->data(), codes),
                               c.levels));
        }
        c = est::Column{};
    }
    constexpr auto kDouble = static_cast<py::ssize_t>(sizeof(double));
    py::array_t<double> numbers({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(numeric)},
                                {kDouble, kDouble * static_cast<py::ssize_t>(rows)}, block->data(),
                                owner);
    return py::make_tuple(names, numbers, words, f.problems, f.warnings);
}

// Python's own check for a signal, with the GIL taken for it; at most every 20 ms.
std::function<bool()> pythonInterrupt() {
    return est::atMostEvery(20, [] {
        py::gil_scoped_acquire held;
        return PyErr_CheckSignals() != 0;
    });
}

// The estimate with the GIL released; a Ctrl-C raises what Python's handler raised, and no
// frame is made of the data sets estimated before it.
template <typename Estimate>
py::tuple released(Estimate estimate) {
    est::Frame f;
    bool stopped = false;
    {
        py::gil_scoped_release free;
        try {
            f = estimate(pythonInterrupt());
        } catch (const est::Interrupted&) {
            stopped = true;
        }
    }
    if (stopped) throw py::error_already_set();
    return resultOf(std::move(f));
}

// The arguments that shape every estimate: (families, date, srb, mean_age, by, logit,
// standard_e0, automatic, se).
using ChoicesIn =
    std::tuple<std::vector<std::string>, std::optional<double>, std::optional<double>,
               std::optional<double>, std::vector<std::string>, bool, double, bool, bool>;

est::Choices choicesOf(const ChoicesIn& in) {
    const auto& [families, date, srb, meanAge, by, logit, standardE0, automatic, se] = in;
    est::Choices c;
    if (logit) c.conversion = {est::ConversionKind::Logit, standardE0, automatic};
    c.families = families;
    c.by = by;
    c.overrides.surveyDate = date;
    c.overrides.sexRatio = srb;
    c.overrides.meanAge = meanAge;
    c.samplingErrors = se;
    return c;
}

py::tuple estimateColumns(const py::list& in, const ChoicesIn& choices) {
    std::vector<est::Column> table = columnsOf(in);
    est::Choices c = choicesOf(choices);
    return released([&](std::function<bool()> interrupted) {
        c.interrupted = std::move(interrupted);
        return est::estimateColumns(table, c);
    });
}

py::tuple estimateFiles(const std::vector<std::pair<std::string, py::bytes>>& in) {
    std::vector<est::InputFile> inputs;
    for (const auto& [name, bytes] : in) inputs.push_back({name, std::string(bytes)});
    return released([&](std::function<bool()> interrupted) {
        est::Choices c;
        c.interrupted = std::move(interrupted);
        return est::estimateInputs(inputs, c);
    });
}

// (name, label, numbers or words, value labels as (value, label), user-missing values).
using RecordIn = std::tuple<std::string, std::string, py::object,
                            std::vector<std::pair<double, std::string>>, std::vector<double>>;

// Records from a file the library reads, or from the columns of a DataFrame.
py::tuple estimateRecords(const std::variant<std::string, std::vector<RecordIn>>& records,
                          const std::string& name, const std::string& preset,
                          const std::string& columns, bool elBadry, const ChoicesIn& choices) {
    est::Choices c = choicesOf(choices);
    est::RecordChoices r{preset, columns, elBadry};
    if (const auto* path = std::get_if<std::string>(&records))
        return released([&](std::function<bool()> interrupted) {
            c.interrupted = std::move(interrupted);
            return est::estimateRecords(*path, r, c);
        });
    std::vector<est::RecordColumn> data;
    for (const auto& [column, label, values, valueLabels, missing] :
         std::get<std::vector<RecordIn>>(records)) {
        est::RecordColumn v;
        v.name = column;
        v.label = label;
        v.numeric = py::isinstance<py::array>(values);
        if (v.numeric) {
            auto x = values.cast<Numbers>();
            v.numbers.assign(x.data(), x.data() + x.size());
        } else {
            for (const py::handle& t : values.cast<py::list>())
                v.texts.push_back(t.is_none() ? "" : t.cast<std::string>());
        }
        v.valueLabels = valueLabels;
        v.missingValues = missing;
        data.push_back(std::move(v));
    }
    return released([&](std::function<bool()> interrupted) {
        c.interrupted = std::move(interrupted);
        return est::estimateRecords(data, r, c, name);
    });
}

}  // namespace

PYBIND11_MODULE(_zolan, m) {
    m.doc() = "The ZOLAN estimator library; use the functions of the zolan package.";
    m.def("estimate_columns", &estimateColumns);
    m.def("estimate_files", &estimateFiles);
    m.def("estimate_records", &estimateRecords);
    m.attr("version") = std::string(est::version());
}
