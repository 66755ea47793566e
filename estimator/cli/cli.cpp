#include "cli.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "exchange.hpp"
#include "formats.hpp"
#include "output.hpp"
#include "pdf_report.hpp"
#include "writers.hpp"
#include "zolan/ascii_case.hpp"
#include "zolan/codepage437.hpp"
#include "zolan/descriptor.hpp"
#include "zolan/estimator.hpp"
#include "zolan/estimator/detail/families.hpp"
#include "zolan/estimator/detail/report.hpp"
#include "zolan/estimator/detail/table.hpp"
#include "zolan/exchange_limits.hpp"

namespace zolan::estimator {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kPdfName = exchange::pdfName;
// Far beyond any data set or table of seven age groups; it bounds a run on a stray file.
constexpr size_t kInputLimit = 16u << 20;

// "the United Nations families 5 to 9": the families whose multipliers take M, by their
// systems.
std::string familiesNeedingMeanAge() {
    std::string out;
    for (const FamilySystem& system : familySystems()) {
        if (!system.needsMeanAge || system.families.empty()) continue;
        out.append(out.empty() ? "the " : " and the ").append(system.name).append(" families ");
        int first = static_cast<int>(system.families.front());
        int last = static_cast<int>(system.families.back());
        if (last - first + 1 == static_cast<int>(system.families.size())) {
            out.append(std::to_string(first)).append(" to ").append(std::to_string(last));
        } else {
            for (size_t i = 0; i < system.families.size(); ++i)
                out.append(i ? ", " : "")
                    .append(std::to_string(static_cast<int>(system.families[i])));
        }
    }
    return out;
}

// The help: the formats' lines come from their list, the families that need M from theirs.
std::string usage() {
    return "Usage: y4 [OPTION]... FILE...\n"
           "Estimates child mortality by the Brass method from each FILE: a data set as\n"
           "the worksheet saves it, or a CSV table whose name ends in .csv (\"-\" reads a\n"
           "data set from standard input); a folder stands for its *.dat (in any case)\n"
           "and *.csv files, sorted by name. Without any argument, y4 works as the front\n"
           "end starts it: input.res in the working directory in, output.res and\n"
           "output.pdf out.\n"
           "\n" +
           formatsHelp() +
           "  --paper a4|letter       paper of the PDF (default: ZOLAN_PAPER, else the\n"
           "                          locale's)\n"
           "  --family LIST           estimate with these families instead of each data\n"
           "                          set's own: names or codes separated by commas, or\n"
           "                          all (the nine)\n"
           "  --date YEAR             survey date, as a decimal year (for example 1976.7)\n"
           "  --title TEXT            title of the data set\n"
           "  --srb RATIO             sex ratio at birth, males per female\n" +
           helpItem("  --mean-age YEARS",
                    std::string("mean age of the mothers at childbearing M, which ")
                        .append(familiesNeedingMeanAge())
                        .append(" need (else it is computed from the births)")) +
           "                          (these four replace a data set's own values;\n"
           "                          without them, a table has no date, a sex ratio of\n"
           "                          1.05, and its file's name as its title)\n"
           "  --conversion level|logit  how each q(x) gives q(1) and q(5): through the\n"
           "                          level of the family's model life tables (the\n"
           "                          default), or through alpha, its distance in logit\n"
           "                          from a standard (the relational logit model)\n"
           "  --standard-e0 E         the standard of --conversion logit: the family's\n"
           "                          extended model life tables of e0 E (default 60)\n"
           "  --by COL[,COL...]       split each CSV table into one data set for each\n"
           "                          combination of the values of these columns\n"
           "  --files-from LIST       read the names of more FILEs from LIST, one to a\n"
           "                          line (\"-\": standard input)\n"
           "  --to-dataset            write the data set made from the one FILE (CR LF\n"
           "                          lines, as the worksheet opens it) instead of\n"
           "                          estimating\n"
           "  -o, --output FILE       write what goes to standard output to FILE, whole\n"
           "  -h, --help              show this help and end\n"
           "  -V, --version           show the version and end\n"
           "\n"
           "CSV columns (any order; case, blanks and underscores alike): age_group and\n"
           "women, born, dead or surviving; or the by-sex forms born_male, born_female,\n"
           "dead_male, dead_female (or surviving_male, surviving_female); or parity and\n"
           "proportion_dead; births optional; also ceb, deaths, cd, cs, mothers and the\n"
           "like. Optional, the same on every row of a data set: title, survey_date,\n"
           "family, srb, mean_age (an option given wins). Cells are parted by commas, or\n"
           "by the semicolons or tabs (with decimal commas) of a header row without\n"
           "commas. Rows of totals (Total, All, 15-49) are passed over.\n"
           "\n"
           "Exit status: 0 when every input was estimated, 1 when some input was refused\n"
           "(its problems are on standard error, each line led by the file name), 2 for a\n"
           "usage error or a file that cannot be read or written.\n"
           "\n"
           "Examples:\n"
           "  y4 --format csv surveys > estimates.csv\n"
           "  y4 --date 1998.5 --family all --mean-age 28 --pdf region.pdf region.csv\n";
}

// A format of its own file and the file it goes to.
struct FileFormat {
    const OutputFormat* format;
    std::string path;
};

struct Options {
    const OutputFormat* format = nullptr;  // standard output's; none with only file formats
    std::vector<FileFormat> fileFormats;
    std::vector<Family> families;  // empty: each data set's own
    Overrides overrides;
    Conversion conversion;
    bool standardGiven = false;
    bool toDataSet = false;
    std::optional<std::string> output;
    std::optional<Paper> paper;
    std::vector<std::string> by;     // the columns that split a table into data sets
    std::vector<const char*> files;  // argv's own strings: a long list is not copied
    std::optional<std::string> filesFrom;
};

struct UsageError {
    std::string what;
};

double numberArgument(const std::string& option, const std::string& value) {
    const char* b = value.c_str();
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(b, &end);
    if (value.empty() || *end != 0 || errno == ERANGE || !std::isfinite(v))
        throw UsageError{option + ": \"" + value + "\" is not a number"};
    return v;
}

// The items of a list parted by commas, their blanks trimmed.
std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i <= list.size()) {
        size_t end = std::min(list.find(',', i), list.size());
        std::string item = list.substr(i, end - i);
        size_t b = item.find_first_not_of(' '), e = item.find_last_not_of(' ');
        out.push_back(b == std::string::npos ? "" : item.substr(b, e - b + 1));
        i = end + 1;
    }
    return out;
}

std::vector<Family> familyList(const std::string& list) {
    std::string unknown;
    auto families = familiesNamed(splitList(list), unknown);
    if (!families)
        throw UsageError{"--family: \"" + unknown + "\" is not a model family (" +
                         familyNameList() + ", their codes, or all)"};
    return *families;
}

// The format of standard output named by --format; a usage error names the choices.
const OutputFormat& standardFormat(const std::string& name) {
    std::vector<std::string_view> names;
    for (const OutputFormat& f : outputFormats()) {
        if (f.channel != Channel::StandardOutput) continue;
        if (f.name == name) return f;
        names.push_back(f.name);
    }
    std::string choices;
    for (size_t i = 0; i < names.size(); ++i)
        choices += std::string(i == 0                  ? ""
                               : i + 1 == names.size() ? " or "
                                                       : ", ") +
                   std::string(names[i]);
    throw UsageError{"--format: \"" + name + "\" is not " + choices};
}

// The format of its own file that an option (--pdf) chooses, if it is one.
const OutputFormat* fileFormat(std::string_view option) {
    for (const OutputFormat& f : outputFormats())
        if (f.channel == Channel::OwnFile && option.size() == f.name.size() + 2 &&
            option.substr(0, 2) == "--" && option.substr(2) == f.name)
            return &f;
    return nullptr;
}

// Whether two paths name one file, as far as their spelling tells.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    std::filesystem::path pa = std::filesystem::absolute(a, ea).lexically_normal(),
                          pb = std::filesystem::absolute(b, eb).lexically_normal();
    return ea || eb ? a == b : pa == pb;
}

// Options and files; throws UsageError. Nothing set when --help or --version is asked.
std::optional<Options> parse(int argc, char** argv, bool& help, bool& version) {
    Options o;
    bool filesOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (filesOnly || arg == "-" || arg.empty() || arg[0] != '-') {
            o.files.push_back(argv[i]);
            continue;
        }
        if (arg == "--") {
            filesOnly = true;
            continue;
        }
        std::string name(arg), value;
        bool inlineValue = false;
        if (arg.rfind("--", 0) == 0) {
            if (size_t eq = arg.find('='); eq != std::string::npos) {
                name = arg.substr(0, eq);
                value = std::string(arg.substr(eq + 1));
                inlineValue = true;
            }
        }
        auto takesValue = [&] {
            if (inlineValue) return value;
            if (i + 1 >= argc) throw UsageError{name + " needs a value"};
            return std::string(argv[++i]);
        };
        auto flag = [&] {
            if (inlineValue) throw UsageError{name + " takes no value"};
        };
        if (name == "-h" || name == "--help") {
            flag();
            help = true;
        } else if (name == "-V" || name == "--version") {
            flag();
            version = true;
        } else if (name == "--format") {
            o.format = &standardFormat(lowercase(takesValue()));
        } else if (const OutputFormat* f = fileFormat(name)) {
            std::string path = takesValue();
            auto same = std::find_if(o.fileFormats.begin(), o.fileFormats.end(),
                                     [&](const FileFormat& x) { return x.format == f; });
            if (same != o.fileFormats.end())
                same->path = path;
            else
                o.fileFormats.push_back({f, path});
        } else if (name == "--family") {
            o.families = familyList(takesValue());
        } else if (name == "--date") {
            o.overrides.surveyDate = numberArgument(name, takesValue());
        } else if (name == "--title") {
            o.overrides.title = takesValue();
        } else if (name == "--srb") {
            o.overrides.sexRatio = numberArgument(name, takesValue());
        } else if (name == "--mean-age") {
            o.overrides.meanAge = numberArgument(name, takesValue());
        } else if (name == "--conversion") {
            std::string v = lowercase(takesValue());
            if (v == "level")
                o.conversion.kind = ConversionKind::Level;
            else if (v == "logit")
                o.conversion.kind = ConversionKind::Logit;
            else
                throw UsageError{"--conversion: \"" + v + "\" is not level or logit"};
        } else if (name == "--standard-e0") {
            o.conversion.standardE0 = numberArgument(name, takesValue());
            o.standardGiven = true;
        } else if (name == "--paper") {
            std::string v = lowercase(takesValue());
            if (v == "a4")
                o.paper = Paper::A4;
            else if (v == "letter")
                o.paper = Paper::Letter;
            else
                throw UsageError{"--paper: \"" + v + "\" is not a4 or letter"};
        } else if (name == "-o" || name == "--output") {
            o.output = takesValue();
        } else if (name == "--by") {
            o.by.clear();
            for (const std::string& column : splitList(takesValue())) {
                if (column.empty()) throw UsageError{"--by: a column name is empty"};
                o.by.push_back(column);
            }
        } else if (name == "--files-from") {
            o.filesFrom = takesValue();
        } else if (name == "--to-dataset") {
            flag();
            o.toDataSet = true;
        } else {
            throw UsageError{"unknown option " + name};
        }
    }
    if (help || version) return std::nullopt;
    if (o.files.empty() && !o.filesFrom) throw UsageError{"no input file given"};
    if (o.filesFrom && *o.filesFrom == "-" &&
        std::any_of(o.files.begin(), o.files.end(), [](const char* f) { return f == "-"sv; }))
        throw UsageError{"standard input cannot be both the list of --files-from and a data set"};
    if (o.standardGiven) {
        if (!o.conversion.logit())
            throw UsageError{"--standard-e0 is the standard of --conversion logit"};
        if (auto problem = standardProblem(o.conversion))
            throw UsageError{"--standard-e0: " + *problem};
    }
    if (o.toDataSet) {
        if (o.files.size() != 1 || o.filesFrom)
            throw UsageError{"--to-dataset makes one data set from one file"};
        if (!o.by.empty()) throw UsageError{"--to-dataset makes one data set; --by makes many"};
        if (o.families.size() > 1) throw UsageError{"--to-dataset takes one family"};
        if (!o.fileFormats.empty())
            throw UsageError{"--to-dataset writes no " + uppercase(o.fileFormats[0].format->name)};
    }
    // Each is written whole and put in place at the end: one would replace another.
    for (size_t i = 0; i < o.fileFormats.size(); ++i) {
        const FileFormat& f = o.fileFormats[i];
        if (o.output && sameFile(f.path, *o.output))
            throw UsageError{"-o and --" + std::string(f.format->name) + " name the same file"};
        for (size_t j = 0; j < i; ++j)
            if (sameFile(f.path, o.fileFormats[j].path))
                throw UsageError{"--" + std::string(o.fileFormats[j].format->name) + " and --" +
                                 std::string(f.format->name) + " name the same file"};
    }
    // A file format is the result; standard output gets a format too only when asked for.
    if (!o.format && o.fileFormats.empty())
        for (const OutputFormat& f : outputFormats())
            if (f.isDefault) o.format = &f;
    if (o.overrides.title && o.overrides.title->size() > 72)
        throw UsageError{"--title: at most 72 characters (a data set's title line)"};
    return o;
}

// A file's identity, to tell an output that would destroy an input.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
    bool operator==(const Identity& o) const {
        return known && o.known && device == o.device && inode == o.inode;
    }
};

Identity identityOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino, true};
}

// The whole of a file or of standard input; nullopt and the reason when it cannot be read.
// `id`: the file read, as soon as it is open.
std::optional<std::string> readInput(const std::string& name, std::string& error, Identity& id) {
    const Descriptor opened(name == "-" ? -1 : ::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    const int fd = name == "-" ? 0 : opened.get();
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        id = {st.st_dev, st.st_ino, true};
        if (S_ISDIR(st.st_mode)) {
            error = "is a directory";
            return std::nullopt;
        }
    }
    std::string content;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            content.clear();
            break;
        }
        if (n == 0) break;
        content.append(buf, static_cast<size_t>(n));
        if (content.size() > kInputLimit) {
            error = "larger than 16 MB: not a data set or a table";
            break;
        }
    }
    if (!error.empty()) return std::nullopt;
    return content;
}

bool endsWith(const std::string& name, std::string_view end) {
    return name.size() > end.size() && sameIgnoringCase(name.substr(name.size() - end.size()), end);
}

// The names of the command line, then of --files-from, one at a time (a list of any length
// is never held whole); a folder stands for its data sets and tables, sorted by name.
class Inputs {
  public:
    explicit Inputs(const Options& o) : o_(o) {}
    ~Inputs() {
        if (list_ && list_ != stdin) std::fclose(list_);
    }
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;

    // The next name, or nullopt at the end. A list that cannot be read is told in `error`.
    std::optional<std::string> next(std::string& error) {
        for (;;) {
            if (folderAt_ < folder_.size()) return std::move(folder_[folderAt_++]);
            std::optional<std::string> name = named(error);
            if (!name) return std::nullopt;
            struct stat st;
            if (*name == "-" || ::stat(name->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return name;
            if (!openFolder(*name)) return name;  // read as a file, and told why it cannot be
            if (folder_.empty()) {
                error = *name + ": no data set (*.dat) or table (*.csv) in the folder";
                return std::string();
            }
        }
    }

  private:
    std::optional<std::string> named(std::string& error) {
        if (argAt_ < o_.files.size()) return std::string(o_.files[argAt_++]);
        if (!o_.filesFrom || listDone_) return std::nullopt;
        if (!list_) {
            list_ = *o_.filesFrom == "-" ? stdin : std::fopen(o_.filesFrom->c_str(), "re");
            if (!list_) {
                listDone_ = true;
                error = "--files-from: " + *o_.filesFrom + ": " + std::strerror(errno);
                return std::nullopt;
            }
        }
        std::string line;
        for (int c; (c = std::getc(list_)) != EOF || !line.empty();) {
            if (c == EOF || c == '\n') {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                // A line of blanks is a blank line, not a name.
                if (line.find_first_not_of(" \t") != std::string::npos) return line;
                line.clear();
                if (c == EOF) break;
                continue;
            }
            line.push_back(static_cast<char>(c));
        }
        if (std::ferror(list_)) error = "--files-from: " + *o_.filesFrom + ": cannot read";
        listDone_ = true;
        return std::nullopt;
    }

    bool openFolder(const std::string& dir) {
        folder_.clear();
        folderAt_ = 0;
        std::error_code ec;
        std::filesystem::directory_iterator it(dir, ec);
        if (ec) return false;
        std::string prefix = dir.back() == '/' ? dir : dir + "/";
        for (const auto& entry : it) {
            std::string name = entry.path().filename().string();
            // Hidden files are left out, as a shell's * leaves them (y4's own temporaries too).
            if (name[0] == '.' || (!endsWith(name, ".dat") && !endsWith(name, ".csv"))) continue;
            if (entry.is_directory(ec)) continue;
            folder_.push_back(name);
        }
        std::sort(folder_.begin(), folder_.end());
        for (std::string& name : folder_) name = prefix + name;
        return true;
    }

    const Options& o_;
    size_t argAt_ = 0;
    std::FILE* list_ = nullptr;
    bool listDone_ = false;
    std::vector<std::string> folder_;
    size_t folderAt_ = 0;
};

std::string displayName(const std::string& file) {
    return file == "-" ? "standard input" : file;
}

// A problem as a line of standard error, without the file name; a table's problems come
// already told in the table's terms, with the option that gives the value a table cannot
// hold.
std::string problemText(const Problem& p, bool table, const Overrides& o, bool familyGiven) {
    const dataset::FieldSpec* f = dataset::fieldSpec(p.id);
    const std::string option(f ? f->option : "");
    if (table) {
        if (p.line != 0 || option.empty()) return describe(p);
        Problem named = p;
        named.field += " (" + option + ")";
        return describe(named);
    }
    std::string s = describe(p);
    bool given = p.id == FieldId::Family ? familyGiven : o.sets(p.id);
    if (!option.empty() && given) s += " (the value of " + option + ")";
    return s;
}

class Sink final : public Destination {
  public:
    // `label` leads the messages of a file that is not -o's ("--pdf: ").
    explicit Sink(const std::optional<std::string>& path, std::string label = "")
        : label_(std::move(label)) {
        if (path) {
            file_.emplace();
            if (!file_->open(*path, error_)) failed_ = true;
        } else {
            static char buffer[1 << 16];
            std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
        }
    }
    void write(std::string_view s) override {
        if (failed_) return;
        wrote_ = wrote_ || !s.empty();
        if (file_) {
            if (!file_->write(s)) failed_ = true;
        } else if (std::fwrite(s.data(), 1, s.size(), stdout) != s.size()) {
            failed_ = true;
            error_ = std::string("standard output: ") + std::strerror(errno);
        }
    }
    void fail(std::string why) override {
        if (failed_) return;
        failed_ = true;
        error_ = std::move(why);
    }
    // False, with the reason, when some of the output was lost. Unless `keepEmpty`, a file
    // that nothing was written to is left as it was (a data set that could not be made does
    // not replace one that is there).
    bool finish(std::string& error, bool keepEmpty) {
        if (!failed_ && file_ && !wrote_ && !keepEmpty) return true;
        if (!failed_ && file_) {
            if (!file_->commit(error_)) failed_ = true;
        } else if (!failed_ && std::fflush(stdout) != 0) {
            failed_ = true;
            error_ = std::string("standard output: ") + std::strerror(errno);
        }
        if (failed_ && error_.empty() && file_) file_->commit(error_);  // names the failure
        error = label_ + error_;
        return !failed_;
    }
    bool failed() const { return failed_; }
    std::string error() const { return label_ + error_; }

  private:
    std::optional<WholeFile> file_;
    std::string label_;
    bool failed_ = false, wrote_ = false;
    std::string error_;
};

// One input estimated under each family asked for (or its own): one data set, or each data
// set a table is split into. With --to-dataset, the data set made of it is written to `out`.
struct InputSet {
    std::string lead;  // how its problems are led on standard error
    std::vector<Estimation> runs;
};

std::vector<InputSet> estimateInput(const std::string& file, const std::string& name,
                                    const std::string& bytes, const Options& o, bool table,
                                    Sink& out) {
    auto written = [&](std::vector<Estimation> runs) {
        if (o.toDataSet)
            for (const Estimation& e : runs)
                if (!e.lines.empty()) out.write(dataSetBytes(e.lines));
        return runs;
    };
    if (!table)
        return {InputSet{name,
                         written(estimateDataUnder(bytes, o.overrides, o.conversion, o.families))}};

    // Read once, however many families it is estimated under.
    TableFile parsed = readTables(bytes, o.by);
    for (const std::string& column : parsed.unused)
        std::fprintf(stderr, "%s: line 1, column %s: not used\n", name.c_str(), column.c_str());
    std::vector<InputSet> sets;
    for (TableSetEstimate& each :
         estimateTableSets(parsed, o.overrides, o.conversion, o.families, tableTitle(file))) {
        InputSet set{name, written(std::move(each.runs))};
        if (!each.keys.empty()) set.lead += ", " + each.keys;
        sets.push_back(std::move(set));
    }
    return sets;
}

// The problems of an input on standard error, each once, led by the file's name (and a data
// set's keys), then what is said of it without refusing it.
void reportProblems(const InputSet& set, bool table, const Options& o) {
    auto text = [&](const Problem& p) {
        return problemText(p, table, o.overrides, !o.families.empty());
    };
    for (const std::string& line : problemLines(set.runs, text))
        std::fprintf(stderr, "%s: %s\n", set.lead.c_str(), line.c_str());
    if (!set.runs.empty())
        for (const Problem& p : set.runs.front().warnings)
            std::fprintf(stderr, "%s: %s\n", set.lead.c_str(), describe(p).c_str());
}

enum Status { kEstimated = 0, kRefused = 1, kUnusable = 2 };

}  // namespace

namespace {

// output.res in place of the old one, whole; without `flushDirectory` the caller flushes it.
bool putReport(WholeFile& report, std::string_view text, std::string& error, bool flushDirectory) {
    if (!report.open(std::string(kOutputName), error, true)) return false;
    report.write(text);  // a failed write is told by commit()
    return report.commit(error, flushDirectory);
}

}  // namespace

int runForFrontEnd() {
    std::string error;
    auto bytes = readWorkingFile(kInputName, error);
    if (!bytes) {
        std::printf("y4: %s\n", error.c_str());
        return 2;
    }
    Estimation e = estimateData(*bytes);
    e.data.name = stagedDataSetName();
    std::vector<Block> blocks =
        e.refused() ? refusalReport(e.data, e.problems) : resultsReport(e.data, e.series);

    // A refusal has no PDF (nothing in it to chart): the report claims none, and one left by
    // an earlier run goes once output.res is in place, so that no other data set's results
    // stand beside it.
    if (e.refused()) {
        error.clear();
        WholeFile report;
        if (!putReport(report, paginate(blocks, e.data.title), error, true)) {
            std::printf("y4: %s\n", error.c_str());
            return 2;
        }
        if (!error.empty()) std::printf("y4: %s\n", error.c_str());
        if (error.clear(); !removeWorkingFile(kPdfName, error))
            std::printf("y4: %s\n", error.c_str());
        std::printf("y4: the data set was refused; the output lists why\n");
        return 1;
    }
    // The PDF is made whole on disk first, so that the report can say where it is (or why it
    // is not), and is put in place only once output.res is: a run that fails replaces neither.
    Block last{""};
    std::string pdfError;
    // output.res keeps the data set's code page 437; the PDF is UTF-8 as every other output.
    Estimation inPdf = e;
    inPdf.data.title = codepage::utf8FromCp437(e.data.title);
    inPdf.data.name = codepage::utf8FromCp437(e.data.name);
    const std::string file = e.data.name.empty() ? std::string(kInputName) : inPdf.data.name;
    auto pdf = pdfReport({PdfInput{file, {inPdf}}}, paperFromEnvironment());
    if (!pdf) pdfError = "no scratch file for the PDF could be made";
    WholeFile pdfFile;
    bool pdfReady = pdf && pdfFile.open(std::string(kPdfName), pdfError, true) &&
                    pdfFile.write(*pdf) && pdfFile.complete();
    if (pdfReady) {
        char cwd[PATH_MAX];
        std::string where = ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : "";
        last.push_back(std::string(exchange::pdfNotice));
        for (std::string& l : wrap(where + pdfFile.name(), kReportWidth, 0))
            last.push_back(std::move(l));
    } else {
        if (pdf && pdfError.empty()) pdfFile.commit(pdfError);  // the reason of the failed write
        for (std::string& l :
             wrap("The PDF of this report could not be written: " + pdfError, kReportWidth, 2))
            last.push_back(std::move(l));
    }
    blocks.push_back(last);

    // Both are put in place before the directory is flushed, once.
    error.clear();
    WholeFile report;
    if (!putReport(report, paginate(blocks, e.data.title), error, false)) {
        std::printf("y4: %s\n", error.c_str());
        return 2;
    }
    if (pdfReady && !pdfFile.commit(pdfError, false)) {
        // The report names a PDF that is not there: one of another data set must not be.
        std::printf("y4: %s\n", pdfError.c_str());
        if (error.clear(); !removeWorkingFile(kPdfName, error))
            std::printf("y4: %s\n", error.c_str());
        return 2;
    }
    report.flushDirectory(error);
    if (!error.empty()) std::printf("y4: %s\n", error.c_str());
    return 0;
}

int runCommandLine(int argc, char** argv) {
    bool askHelp = false, askVersion = false;
    Options o;
    try {
        auto parsed = parse(argc, argv, askHelp, askVersion);
        if (parsed) o = std::move(*parsed);
    } catch (const UsageError& u) {
        std::fprintf(stderr, "y4: %s\nTry 'y4 --help' for more.\n", u.what.c_str());
        return 2;
    }
    if (askHelp) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (askVersion) {
        std::printf("y4 (ZOLAN) %s\n", std::string(version()).c_str());
        return 0;
    }

    // The outputs as they are before the run: an input that is one of them would be lost.
    struct Output {
        Identity id;
        std::string option;
        std::string path;
    };
    std::vector<Output> outputs;
    if (o.output) outputs.push_back({identityOf(*o.output), "-o", *o.output});
    for (const FileFormat& f : o.fileFormats)
        outputs.push_back({identityOf(f.path), "--" + std::string(f.format->name), f.path});
    // Every output is opened before any work: one that cannot be written stops the run.
    Sink out(o.output);
    if (out.failed()) {
        std::fprintf(stderr, "y4: %s\n", out.error().c_str());
        return 2;
    }
    std::vector<std::unique_ptr<Sink>> files;
    for (const FileFormat& f : o.fileFormats) {
        files.push_back(std::make_unique<Sink>(f.path, "--" + std::string(f.format->name) + ": "));
        if (files.back()->failed()) {
            std::fprintf(stderr, "y4: %s\n", files.back()->error().c_str());
            return 2;
        }
    }
    struct Active {
        std::unique_ptr<FormatWriter> writer;
        Destination& to;
    };
    std::vector<Active> writers;
    const WriterSettings settings{o.paper.value_or(paperFromEnvironment()), o.by};
    if (!o.toDataSet) {
        if (o.format) writers.push_back({o.format->make(settings), out});
        for (size_t i = 0; i < files.size(); ++i)
            writers.push_back({o.fileFormats[i].format->make(settings), *files[i]});
    }

    int status = kEstimated;
    auto worsen = [&](int s) { status = std::max(status, s); };
    for (Active& w : writers) w.writer->begin(w.to);
    Inputs inputs(o);
    for (;;) {
        std::string listError;
        std::optional<std::string> next = inputs.next(listError);
        if (!listError.empty()) {
            std::fprintf(stderr, "%s\n", listError.c_str());
            worsen(kUnusable);
        }
        if (!next) break;
        if (next->empty()) continue;
        const std::string& file = *next;
        const std::string name = displayName(file);
        std::string error;
        Identity id;
        auto bytes = readInput(file, error, id);
        for (const Output& output : outputs)
            if (id == output.id) {
                // Nothing is put in place: the output files are left as they were. A link or
                // standard input hides which file it is, so the output is named as typed.
                if (output.path == file)
                    std::fprintf(stderr, "y4: %s: %s is also an input, which it would replace\n",
                                 output.option.c_str(), name.c_str());
                else
                    std::fprintf(stderr, "y4: %s %s: the same file as %s, which it would replace\n",
                                 output.option.c_str(), output.path.c_str(),
                                 (file == "-" ? name : "the input " + name).c_str());
                return kUnusable;
            }
        if (!bytes) {
            Input in{name, {}, "cannot read: " + error};
            std::fprintf(stderr, "%s: %s\n", in.name.c_str(), in.unreadable.c_str());
            worsen(kUnusable);
            for (Active& w : writers) w.writer->add(in, w.to);
            continue;
        }
        const bool table = endsWith(file, ".csv");
        for (InputSet& set : estimateInput(file, name, *bytes, o, table, out)) {
            reportProblems(set, table, o);
            for (const Estimation& e : set.runs)
                if (e.refused()) worsen(kRefused);
            Input in{name, std::move(set.runs), {}};
            for (Active& w : writers) w.writer->add(in, w.to);
        }
    }
    for (Active& w : writers) w.writer->end(w.to);

    std::string error;
    for (const std::unique_ptr<Sink>& f : files)
        if (!f->finish(error, true)) {
            std::fprintf(stderr, "y4: %s\n", error.c_str());
            worsen(kUnusable);
        }
    if (!out.finish(error, !o.toDataSet)) {
        std::fprintf(stderr, "y4: %s\n", error.c_str());
        worsen(kUnusable);
    }
    return status;
}

}  // namespace zolan::estimator
