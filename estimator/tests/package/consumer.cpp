// Estimates the data set named on the command line and prints q(5) from women 30-34.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <zolan/estimator.hpp>

// Reads the whole file in binary, so line ends reach the estimator unchanged, and estimates it
// with the family set to North; exit status 2 means wrong arguments, 1 a refused data set.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    namespace est = zolan::estimator;
    est::Overrides o;
    o.family = est::Family::North;
    est::Estimation e = est::estimateData(bytes, o);
    if (e.refused()) {
        for (const est::Problem& p : e.problems) std::puts(est::describe(p).c_str());
        return 1;
    }
    // Groups count from 15-19 at index 0, so index 3 is 30-34.
    std::printf("%s %s %.6f\n", std::string(est::version()).c_str(),
                std::string(est::familyName(e.data.family)).c_str(), e.series[0].groups[3].q);
    return 0;
}
