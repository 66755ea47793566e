// The printer's PDF of a long job: N pages (default 300000) fed as a job's bytes arrive, the
// document written to /dev/null. Prints the time and the peak resident memory, which must
// not grow with the pages. A measurement, not a test.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pdf.hpp"

int main(int argc, char** argv) {
    const long pages = argc > 1 ? std::atol(argv[1]) : 300000;
    int out = ::open("/dev/null", O_WRONLY);
    int offsets = ::memfd_create("bench-offsets", MFD_CLOEXEC);
    std::string page;
    for (int line = 0; line < 60; ++line)
        page += "Line " + std::to_string(line) + " of a printed job, as a report prints it\r\n";
    page += '\f';
    auto start = std::chrono::steady_clock::now();
    zolan::PdfStream pdf(out, offsets, zolan::Paper::A4);
    for (long p = 0; p < pages; ++p)
        if (!pdf.feed(page)) return 1;
    if (!pdf.finish()) return 1;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld printed pages: %.2f s, peak %ld kB\n", static_cast<long>(pdf.pages()), seconds,
                usage.ru_maxrss);
    return 0;
}
