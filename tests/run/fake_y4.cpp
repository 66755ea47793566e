// A stand-in estimator for the run tests: reads input.res in its working directory and
// answers in output.res, or, when the data set's first line is "SCREEN ONLY", only talks
// on its standard output and writes nothing.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main() {
    std::ifstream in("input.res", std::ios::binary);
    if (!in) {
        std::cout << "fake y4: no input.res\n";
        return 2;
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (!lines.empty() && lines[0] == "SCREEN ONLY") {
        std::cout << "fake y4 looked at " << lines.size() << " lines\nand wrote nothing\n";
        return 1;
    }
    std::ofstream out("output.res", std::ios::binary | std::ios::trunc);
    out << "1FAKE ESTIMATES\r\n";
    for (const auto& l : lines) out << " " << l << "\r\n";
    out << "1SECOND PAGE\r\n";
    std::cout << "fake y4 read " << lines.size() << " lines\n";
    return 0;
}
