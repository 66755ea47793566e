#include "shell/disk.hpp"

#include "platform/files.hpp"
#include "platform/printer.hpp"
#include "shell/error_handler.hpp"

namespace zolan {

bool Disk::check(int number, int location) {
    if (number == 0) return true;
    errors_.fail(number, location);
    return false;
}

bool Disk::open(int slot, std::string_view path, int location) {
    return check(files_.openRead(slot, path), location);
}

bool Disk::create(int slot, std::string_view path, int location) {
    return check(files_.create(slot, path), location);
}

std::string Disk::readLine(int slot, int location) {
    std::string line;
    if (!check(files_.readLine(slot, line), location)) line.clear();
    return line;
}

bool Disk::eof(int slot, int location) {
    bool atEnd = true;
    if (!check(files_.eof(slot, atEnd), location)) return true;
    return atEnd;
}

bool Disk::write(int slot, std::string_view bytes, int location) {
    return check(files_.write(slot, bytes), location);
}

bool Disk::writeLine(int slot, std::string_view text, int location) {
    return check(files_.writeLine(slot, text), location);
}

bool Disk::close(int slot, int location) {
    return check(files_.close(slot), location);
}

void Disk::closeAll() {
    files_.closeAll();
}

bool Disk::remove(std::string_view path, int location) {
    return check(files_.remove(path), location);
}

bool Disk::print(std::string_view bytes, int location) {
    return check(printer_.send(bytes), location);
}

bool Disk::endPrintJob(int location) {
    return check(printer_.endJob(), location);
}

int Disk::probe(std::string_view path, int location) {
    Probe probe(errors_);
    if (open(1, path, location)) close(1, location + 1);
    return probe.failureCode();
}

}  // namespace zolan
