// The data-set line reader: FileSystem::readLine and eof on a file holding the fuzz bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "platform/files.hpp"
#ifdef ZOLAN_FUZZ_WITH_ESTIMATOR
#include "zolan/estimator/detail/dataset.hpp"
#endif

using namespace zolan;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchDir scratch;
    static const bool made = std::filesystem::create_directories(scratch.path() / "C");
    (void)made;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::writeFile(scratch.path() / "C" / "FUZZ.DAT", bytes);

    FileSystem files(scratch.path().string());
    if (int e = files.openRead(Slot::One, "fuzz.dat")) fuzz::failure("open: " + std::to_string(e));
    std::vector<std::string> lines;
    std::size_t taken = 0;
    for (;;) {
        bool atEnd = false;
        if (int e = files.eof(Slot::One, atEnd)) fuzz::failure("eof: " + std::to_string(e));
        if (atEnd) break;
        std::string line;
        if (int e = files.readLine(Slot::One, line))
            fuzz::failure("readLine: " + std::to_string(e));
        for (char c : line)
            if (c == 0 || c == 26) fuzz::failure("byte 0 or 26 inside a line");
        taken += line.size();
        // Every call consumes at least one byte, so the loop ends; no byte is made up.
        if (taken > size || lines.size() > size) fuzz::failure("more read than the file holds");
        lines.push_back(std::move(line));
    }
    std::string line;
    if (files.readLine(Slot::One, line) != rte::PastEnd)
        fuzz::failure("reading past the end is not 62");
    if (files.close(Slot::One) != 0) fuzz::failure("close");

#ifdef ZOLAN_FUZZ_WITH_ESTIMATOR
    // The estimator reads input.res by the same line rules; the two must agree (the long-line
    // pieces of the file layer aside).
    bool longLine = false;
    for (const auto& l : lines) longLine = longLine || l.size() >= 32767;
    if (!longLine && estimator::splitLines(bytes) != lines)
        fuzz::failure("the estimator splits the lines differently");
#endif
    return 0;
}
