#include "cli.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
#include "options.hpp"
#include "output.hpp"
#include "pdf_report.hpp"
#include "progress.hpp"
#include "writers.hpp"
#include "zolan/ascii_case.hpp"
#include "zolan/codepage437.hpp"
#include "zolan/descriptor.hpp"
#include "zolan/estimator.hpp"
#include "zolan/estimator/detail/clusters.hpp"
#include "zolan/estimator/detail/families.hpp"
#include "zolan/estimator/detail/records.hpp"
#include "zolan/estimator/detail/report.hpp"
#include "zolan/estimator/detail/table.hpp"
#include "zolan/exchange_limits.hpp"

namespace zolan::estimator {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kPdfName = exchange::pdfName;
// Far beyond any data set or table of seven age groups; it bounds a run on a stray file.
constexpr size_t kInputLimit = 16u << 20;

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

// What a file that is not a regular one is, in words: "a FIFO".
std::string_view kindOf(mode_t mode) {
    return S_ISDIR(mode)                    ? "a folder"
           : S_ISFIFO(mode)                 ? "a FIFO"
           : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
           : S_ISSOCK(mode)                 ? "a socket"
                                            : "not a file";
}

// The whole of a file or of standard input; nullopt and the reason when it cannot be read.
// `id`: the file read, as soon as it is open. With `regularOnly` (a folder's file), anything
// else is refused as it is opened, without waiting on it.
std::optional<std::string> readInput(const std::string& name, std::string& error, Identity& id,
                                     bool regularOnly = false) {
    const int flags = O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK | O_NOCTTY : 0);
    const Descriptor opened(name == "-" ? -1 : ::open(name.c_str(), flags));
    const int fd = name == "-" ? 0 : opened.get();
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        id = {st.st_dev, st.st_ino, true};
        if (S_ISDIR(st.st_mode) || (regularOnly && !S_ISREG(st.st_mode))) {
            error = S_ISDIR(st.st_mode) ? "is a directory"
                                        : std::string(kindOf(st.st_mode)) + ", not a regular file";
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
// is never held whole); a folder stands for its data sets and tables, sorted by name: its
// regular files (through a link too), never a FIFO or a device that reading would wait on.
class Inputs {
  public:
    explicit Inputs(const Options& o) : o_(o) {}
    ~Inputs() {
        if (list_ && list_ != stdin) std::fclose(list_);
    }
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;

    // The next name, or nullopt at the end; "" for none this time. A list that cannot be
    // read, or a line of it that names no file, is told in `error`; a file of a folder that
    // is passed over, in `note`.
    std::optional<std::string> next(std::string& error, std::string& note) {
        for (;;) {
            fromFolder_ = folderAt_ < folder_.size();
            if (fromFolder_) {
                Entry& e = folder_[folderAt_++];
                if (e.passedOver.empty()) return std::move(e.path);
                note = visible(e.path) + ": passed over: " + e.passedOver + ", not a regular file";
                return std::string();
            }
            std::optional<std::string> name = named(error);
            if (!name || name->empty()) return name;
            struct stat st;
            if (*name == "-" || ::stat(name->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return name;
            if (!openFolder(*name)) return name;  // read as a file, and told why it cannot be
            if (std::none_of(folder_.begin(), folder_.end(),
                             [](const Entry& e) { return e.passedOver.empty(); }))
                error = visible(*name) + ": no data set (*.dat) or table (*.csv) in the folder";
            if (folder_.empty()) return std::string();
        }
    }
    // Whether the name last given is a folder's: it is read only if it is a regular file.
    bool fromFolder() const { return fromFolder_; }

  private:
    std::optional<std::string> named(std::string& error) {
        if (argAt_ < o_.files.size()) return std::string(o_.files[argAt_++]);
        if (!o_.filesFrom || listDone_) return std::nullopt;
        if (!list_) {
            list_ = *o_.filesFrom == "-" ? stdin : std::fopen(o_.filesFrom->c_str(), "re");
            if (!list_) {
                listDone_ = true;
                error = "--files-from: " + visible(*o_.filesFrom) + ": " + std::strerror(errno);
                return std::nullopt;
            }
        }
        std::string line;
        bool nul = false;
        for (int c; (c = std::getc(list_)) != EOF || !line.empty();) {
            if (c == EOF || c == '\n') {
                ++lineNumber_;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                // A line of blanks is a blank line, not a name.
                if (nul || line.find_first_not_of(" \t") != std::string::npos)
                    return listName(line, nul, error);
                line.clear();
                if (c == EOF) break;
                continue;
            }
            nul = nul || c == 0;
            line.push_back(static_cast<char>(c));
        }
        if (std::ferror(list_)) error = "--files-from: " + visible(*o_.filesFrom) + ": cannot read";
        listDone_ = true;
        return std::nullopt;
    }

    // A line of the list as a name, or "" and what is wrong with it: no name holds a NUL
    // byte, and standard input that holds the list holds no data set after it.
    std::string listName(std::string line, bool nul, std::string& error) const {
        const bool fromInput = *o_.filesFrom == "-";
        if (!nul && !(line == "-" && fromInput)) return line;
        error =
            "--files-from: " + std::string(fromInput ? "standard input" : visible(*o_.filesFrom)) +
            ", line " + std::to_string(lineNumber_) + ": " +
            (nul ? "holds a NUL byte, which no file name has"
                 : "\"-\" would read standard input, which holds this list");
        return "";
    }

    // The files a folder stands for: data sets and tables, or with --records the files of
    // records (statistical formats and CSV).
    bool isInputName(const std::string& name) const {
        if (!o_.records) return endsWith(name, ".dat") || endsWith(name, ".csv");
        for (std::string_view ext : {".dta", ".sav", ".zsav", ".por", ".sas7bdat", ".xpt", ".csv"})
            if (endsWith(name, ext)) return true;
        return false;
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
            if (name[0] == '.' || !isInputName(name)) continue;
            folder_.push_back({name, {}});
        }
        std::sort(folder_.begin(), folder_.end(),
                  [](const Entry& a, const Entry& b) { return a.path < b.path; });
        for (Entry& e : folder_) {
            e.path = prefix + e.path;
            struct stat st;
            if (::stat(e.path.c_str(), &st) != 0)
                e.passedOver = errno == ENOENT ? "a link to nothing" : std::strerror(errno);
            else if (!S_ISREG(st.st_mode))
                e.passedOver = kindOf(st.st_mode);
        }
        // A folder within it is no input anyone would take for one: passed over in silence.
        std::erase_if(folder_, [](const Entry& e) { return e.passedOver == "a folder"; });
        return true;
    }

    struct Entry {
        std::string path;
        std::string passedOver;  // why it is no input: "a FIFO"; "" for a regular file
    };
    const Options& o_;
    size_t argAt_ = 0;
    std::FILE* list_ = nullptr;
    bool listDone_ = false;
    int lineNumber_ = 0;
    std::vector<Entry> folder_;
    size_t folderAt_ = 0;
    bool fromFolder_ = false;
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
    // A file, not a stream: what was written can still be left out.
    bool replacesAFile() const { return file_ && !file_->stream(); }
    // The file is left as it was, nothing of this run put in place.
    void leaveAsItWas() {
        if (file_) file_->drop();
        file_.reset();
        wrote_ = false;
    }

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

// What of a title code page 437 lacks, as the data set that holds it in that code is written.
void tellLacking(const std::string& lead, const std::string& title) {
    std::u32string lacking;
    codepage::cp437FromUtf8Lossy(title, &lacking);
    if (lacking.empty()) return;
    std::string characters;
    for (char32_t c : lacking) {
        characters += characters.empty() ? "" : " ";
        codepage::appendUtf8(characters, c);
    }
    std::fprintf(stderr,
                 "%s: title: code page 437, which a data set holds, has no %s: written as ?\n",
                 lead.c_str(), visible(characters).c_str());
}

std::vector<InputSet> estimateInput(const std::string& file, const std::string& name,
                                    const std::string& bytes, const Options& o, bool table,
                                    Sink& out) {
    auto written = [&](std::vector<Estimation> runs) {
        if (o.toDataSet)
            for (const Estimation& e : runs)
                if (!e.lines.empty()) {
                    tellLacking(name, e.data.title);
                    out.write(dataSetBytes(e.lines));
                }
        return runs;
    };
    if (!table)
        return {InputSet{name,
                         written(estimateDataUnder(bytes, o.overrides, o.conversion, o.families))}};

    // Read once, however many families it is estimated under.
    TableEstimate read = estimateAnyTable(bytes, o.by, o.overrides, o.conversion, o.families,
                                          tableTitle(file), o.samplingErrors);
    for (const std::string& column : read.unused)
        std::fprintf(stderr, "%s: line 1, column %s: not used\n", name.c_str(),
                     visible(column).c_str());
    if (std::string note = conventionNote(read.numbers); !note.empty())
        std::fprintf(stderr, "%s: %s\n", name.c_str(), note.c_str());
    std::vector<InputSet> sets;
    for (TableSetEstimate& each : read.sets) {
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
    for (const std::string& line : checkLines(set.runs))
        std::fprintf(stderr, "%s: %s\n", set.lead.c_str(), line.c_str());
}

// output.res in place of the old one, whole; without `flushDirectory` the caller flushes it.
bool putReport(WholeFile& report, std::string_view text, std::string& error, bool flushDirectory) {
    if (!report.open(std::string(kOutputName), error, true)) return false;
    report.write(text);  // a failed write is told by commit()
    return report.commit(error, flushDirectory);
}

// A refusal has no PDF (nothing in it to chart): the report claims none, and one left by an
// earlier run goes once output.res is in place, so that no other data set's results stand
// beside it.
Status putRefusal(const std::vector<Block>& blocks, const std::string& title) {
    std::string error;
    WholeFile report;
    if (!putReport(report, paginate(blocks, title), error, true)) {
        std::printf("y4: %s\n", error.c_str());
        return kUnusable;
    }
    if (!error.empty()) std::printf("y4: %s\n", error.c_str());
    if (error.clear(); !removeWorkingFile(kPdfName, error)) std::printf("y4: %s\n", error.c_str());
    std::printf("y4: the data set was refused; the output lists why\n");
    return kRefused;
}

// The PDF made whole but not yet in place, and the report's last lines, which say where it
// will be or why there is none.
struct PdfReady {
    WholeFile file;
    bool ready = false;
    Block notice{""};
};

void makeFrontEndPdf(const Estimation& e, PdfReady& out) {
    std::string pdfError;
    // output.res keeps the data set's code page 437; the PDF is UTF-8 as every other output.
    Estimation inPdf = e;
    inPdf.data.title = codepage::utf8FromCp437(e.data.title);
    inPdf.data.name = codepage::utf8FromCp437(e.data.name);
    const std::string file = e.data.name.empty() ? std::string(kInputName) : inPdf.data.name;
    auto pdf = pdfReport({PdfInput{file, {inPdf}, true}}, paperFromEnvironment());
    if (!pdf) pdfError = "no scratch file for the PDF could be made";
    out.ready = pdf && out.file.open(std::string(kPdfName), pdfError, true) &&
                out.file.write(*pdf) && out.file.complete();
    if (out.ready) {
        out.notice.push_back(std::string(exchange::pdfNotice));
    } else {
        if (pdf && pdfError.empty()) out.file.commit(pdfError);  // the reason of the failed write
        for (std::string& l :
             wrap("The PDF of this report could not be written: " + pdfError, kReportWidth, 2))
            out.notice.push_back(std::move(l));
    }
}

}  // namespace

int runForFrontEnd() {
    std::string error;
    auto bytes = readWorkingFile(kInputName, error);
    if (!bytes) {
        std::printf("y4: %s\n", error.c_str());
        return kUnusable;
    }
    Estimation e = estimateData(*bytes);
    e.data.name = stagedDataSetName();
    std::vector<Block> blocks = e.refused() ? refusalReport(e.data, e.problems)
                                            : resultsReport(e.data, e.series, {}, {}, {}, e.checks);
    if (e.refused()) return putRefusal(blocks, e.data.title);

    // The PDF is made whole on disk first, so that the report can say where it is (or why it
    // is not), and is put in place only once output.res is: a run that fails replaces neither.
    PdfReady pdf;
    makeFrontEndPdf(e, pdf);
    blocks.push_back(pdf.notice);

    // Both are put in place before the directory is flushed, once.
    error.clear();
    WholeFile report;
    if (!putReport(report, paginate(blocks, e.data.title), error, false)) {
        std::printf("y4: %s\n", error.c_str());
        return kUnusable;
    }
    if (std::string pdfError; pdf.ready && !pdf.file.commit(pdfError, false)) {
        // The report names a PDF that is not there: one of another data set must not be.
        std::printf("y4: %s\n", pdfError.c_str());
        if (error.clear(); !removeWorkingFile(kPdfName, error))
            std::printf("y4: %s\n", error.c_str());
        return kUnusable;
    }
    report.flushDirectory(error);
    if (!error.empty()) std::printf("y4: %s\n", error.c_str());
    return kEstimated;
}

namespace {

// An output as it is before the run: an input that is one of them would be lost.
struct OutputFile {
    Identity id;
    std::string option;
    std::string path;
};

struct Active {
    std::unique_ptr<FormatWriter> writer;
    Destination& to;
};

// The outputs of a run (standard output or -o's file, and the files of their own formats),
// the writers of their formats, and how the run went so far.
struct CommandRun {
    explicit CommandRun(const Options& options)
        : o(options),
          files(outputFiles(options)),
          out(o.output),
          progress(::isatty(STDERR_FILENO) == 1, stderr) {}

    static std::vector<OutputFile> outputFiles(const Options& o) {
        std::vector<OutputFile> files;
        if (o.output) files.push_back({identityOf(*o.output), "-o", *o.output});
        for (const FileFormat& f : o.fileFormats)
            files.push_back({identityOf(f.path), "--" + std::string(f.format->name), f.path});
        return files;
    }

    void worsen(int s) { status = std::max(status, s); }

    const Options& o;
    std::vector<OutputFile> files;
    Sink out;
    std::vector<std::unique_ptr<Sink>> fileSinks;
    std::vector<Active> writers;
    int status = kEstimated;
    ProgressLine progress;
    long inputs = 0;
};

// Every output is opened before any work: one that cannot be written stops the run.
bool openOutputs(CommandRun& r) {
    if (r.out.failed()) {
        std::fprintf(stderr, "y4: %s\n", r.out.error().c_str());
        return false;
    }
    for (const FileFormat& f : r.o.fileFormats) {
        r.fileSinks.push_back(
            std::make_unique<Sink>(f.path, "--" + std::string(f.format->name) + ": "));
        if (r.fileSinks.back()->failed()) {
            std::fprintf(stderr, "y4: %s\n", r.fileSinks.back()->error().c_str());
            return false;
        }
    }
    const WriterSettings settings{r.o.paper.value_or(paperFromEnvironment()), r.o.by};
    if (!r.o.toDataSet) {
        if (r.o.format) r.writers.push_back({r.o.format->make(settings), r.out});
        for (size_t i = 0; i < r.fileSinks.size(); ++i)
            r.writers.push_back({r.o.fileFormats[i].format->make(settings), *r.fileSinks[i]});
    }
    return true;
}

// Whether the input read as `id` is one of the outputs, told on standard error if so.
bool isAnOutput(const CommandRun& r, const Identity& id, const std::string& file,
                const std::string& name) {
    for (const OutputFile& output : r.files)
        if (id == output.id) {
            // A link or standard input hides which file it is, so the output is named as typed.
            if (output.path == file)
                std::fprintf(stderr, "y4: %s: %s is also an input, which it would replace\n",
                             output.option.c_str(), name.c_str());
            else
                std::fprintf(stderr, "y4: %s %s: the same file as %s, which it would replace\n",
                             output.option.c_str(), visible(output.path).c_str(),
                             (file == "-" ? name : "the input " + name).c_str());
            return true;
        }
    return false;
}

// A file of records read (with its line of progress), each of its data sets estimated and
// given to every writer. False when the run must stop: the file is one of the outputs.
bool runRecords(CommandRun& r, const std::string& file) {
    const std::string name = displayName(file);
    const std::string shown = visible(name);  // on standard error
    if (isAnOutput(r, identityOf(file), file, shown)) return false;
    Choices choices;
    choices.by = r.o.by;
    choices.overrides = r.o.overrides;
    const double start = r.progress.elapsed();
    RecordsRead read =
        readRecordFile(file, name, recordRoles(*r.o.records, choices), [&](double share, long n) {
            r.progress.show(ProgressLine::ofRecords(shown, share, n, r.progress.elapsed() - start));
        });
    // Told once the line of progress is gone, when the estimates are written.
    std::vector<std::string> told;
    for (const std::string& line : read.problems) told.push_back(shown + ": " + line);
    for (const std::string& line : read.warnings) told.push_back(shown + ": " + line);
    if (!read.problems.empty()) {
        // Unreadable is a file that cannot be opened or is not of its format; the rest refused.
        const bool unreadable = read.problems.front().rfind("cannot", 0) == 0 ||
                                read.problems.front().rfind("not ", 0) == 0;
        r.worsen(unreadable ? kUnusable : kRefused);
        Input in{name, {}, read.problems.front()};
        for (Active& w : r.writers) w.writer->add(in, w.to);
    }
    for (std::vector<Estimation>& runs : estimateRecordSets(read, r.o.overrides, r.o.conversion,
                                                            r.o.families, r.o.samplingErrors)) {
        InputSet set{shown, std::move(runs)};
        if (!set.runs.front().keys.empty()) set.lead += ", " + keysText(set.runs.front());
        for (const std::string& line :
             problemLines(set.runs, [](const Problem& p) { return describe(p); }))
            told.push_back(set.lead + ": " + line);
        for (const std::string& line : checkLines(set.runs)) told.push_back(set.lead + ": " + line);
        for (const Problem& p : set.runs.front().warnings)
            told.push_back(set.lead + ": " + describe(p));
        for (const Estimation& e : set.runs) {
            if (e.refused()) r.worsen(kRefused);
            if (r.o.toDataSet && !e.lines.empty()) r.out.write(dataSetBytes(e.lines));
        }
        Input in{name, std::move(set.runs), {}};
        for (Active& w : r.writers) w.writer->add(in, w.to);
    }
    r.progress.clear();
    for (const std::string& line : told) std::fprintf(stderr, "%s\n", line.c_str());
    return true;
}

// The first bytes of a regular file (never a FIFO or a device, which would wait), to tell what
// a file too large to be read whole is.
std::string firstBytes(const std::string& path) {
    struct stat st;
    if (path == "-" || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string head(64, '\0');
    const ssize_t n = fd.valid() ? ::read(fd.get(), head.data(), head.size()) : -1;
    head.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return head;
}

// One input read, estimated and given to every writer. False when the run must stop: the
// input is one of the outputs, and nothing is put in place.
bool runInput(CommandRun& r, const std::string& file, bool fromFolder) {
    r.progress.clear();
    if (r.o.records) return runRecords(r, file);
    const std::string name = displayName(file);
    const std::string shown = visible(name);  // on standard error
    std::string error;
    Identity id;
    auto bytes = readInput(file, error, id, fromFolder);
    if (isAnOutput(r, id, file, shown)) return false;
    // A file of records given without --records is no data set whose lines are wrong.
    if (std::string_view kind = recordFormatOfBytes(bytes ? *bytes : firstBytes(file));
        !kind.empty()) {
        error = std::string(kind) + ", not a data set or a table; a file of records is read with " +
                "--records " + presetNames() + ", or --record-columns";
        bytes.reset();
    }
    if (!bytes) {
        Input in{name, {}, "cannot read: " + error};
        std::fprintf(stderr, "%s: %s\n", shown.c_str(), in.unreadable.c_str());
        r.worsen(kUnusable);
        for (Active& w : r.writers) w.writer->add(in, w.to);
        return true;
    }
    const bool table = endsWith(file, ".csv");
    for (InputSet& set : estimateInput(file, shown, *bytes, r.o, table, r.out)) {
        reportProblems(set, table, r.o);
        for (const Estimation& e : set.runs)
            if (e.refused()) r.worsen(kRefused);
        Input in{name, std::move(set.runs), {}};
        for (Active& w : r.writers) w.writer->add(in, w.to);
    }
    return true;
}

// Each output put in place, whole, or told why it could not be.
void finishOutputs(CommandRun& r) {
    std::string error;
    for (const std::unique_ptr<Sink>& f : r.fileSinks)
        if (!f->finish(error, true)) {
            std::fprintf(stderr, "y4: %s\n", error.c_str());
            r.worsen(kUnusable);
        }
    // A data set that was refused is not one the worksheet should open in place of the file.
    if (r.o.toDataSet && r.status >= kRefused && r.out.replacesAFile()) {
        std::fprintf(stderr, "y4: -o %s: left as it was, as a data set was refused\n",
                     r.o.output->c_str());
        r.out.leaveAsItWas();
    }
    if (!r.out.finish(error, !r.o.toDataSet)) {
        std::fprintf(stderr, "y4: %s\n", error.c_str());
        r.worsen(kUnusable);
    }
}

}  // namespace

int runCommandLine(int argc, char** argv) {
    Options o;
    try {
        o = parse(argc, argv);
    } catch (const UsageError& u) {
        std::fprintf(stderr, "y4: %s\nTry 'y4 --help' for more.\n", u.what.c_str());
        return kUnusable;
    }
    if (o.help) {
        std::fputs(usage().c_str(), stdout);
        return kEstimated;
    }
    if (o.version) {
        std::printf("y4 (ZOLAN) %s\n", std::string(version()).c_str());
        return kEstimated;
    }

    CommandRun r(o);
    // The list of names is an input too, and read to its end before the outputs are placed.
    if (o.filesFrom && *o.filesFrom != "-" &&
        isAnOutput(r, identityOf(*o.filesFrom), *o.filesFrom, visible(*o.filesFrom)))
        return kUnusable;
    if (!openOutputs(r)) return kUnusable;
    for (Active& w : r.writers) w.writer->begin(w.to);
    Inputs inputs(o);
    for (;;) {
        std::string listError, note;
        std::optional<std::string> next = inputs.next(listError, note);
        if (!listError.empty()) {
            std::fprintf(stderr, "%s\n", listError.c_str());
            r.worsen(kUnusable);
        }
        if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
        if (!next) break;
        if (!next->empty() && !runInput(r, *next, inputs.fromFolder())) return kUnusable;
        // A file of records has a line of its own while it is read; between files, the count.
        if (!next->empty() && (++r.inputs > 1 || !r.o.records))
            r.progress.show(ProgressLine::ofInputs(r.inputs, r.progress.elapsed()));
    }
    for (Active& w : r.writers) w.writer->end(w.to);
    r.progress.clear();
    finishOutputs(r);
    return r.status;
}

}  // namespace zolan::estimator
