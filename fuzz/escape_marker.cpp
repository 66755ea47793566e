// Stands for any program outside the drives: the interpreter fuzzer fails if this runs.
#include <cstdio>

int main() {
    std::puts("ZOLAN-ESCAPED");
    return 0;
}
