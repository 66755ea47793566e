/*
 * Turns the error numbers of the file layer and the printer into plain success or failure for the
 * screens. Each step that yields such a number passes it through check, which reports a nonzero
 * one to the error handler before the caller sees false. The recovery steps can keep a failure
 * from the handler, and they treat a missing copy as an ordinary case. The object holds only
 * references, so open slots and the error state live in the objects it was given.
 */
#include "shell/disk.hpp"

#include "platform/files.hpp"
#include "platform/printer.hpp"
#include "shell/error_handler.hpp"

namespace zolan {

// A false result means a probe absorbed the failure: without one, fail does not return here.
bool Disk::check(int number, Location location) {
    if (number == 0) return true;
    errors_.fail(number, location);
    return false;
}

// With ToCaller the handler is never entered, so a surrounding probe gets no failure code either
// and false is the only sign.
bool Disk::check(int number, Unprobed unprobed, Location location) {
    if (number == 0) return true;
    if (unprobed == Unprobed::ToHandler) errors_.fail(number, location);
    return false;
}

bool Disk::open(Slot slot, std::string_view path, Location location) {
    return check(files_.openRead(slot, path), location);
}

bool Disk::create(Slot slot, std::string_view path, Location location) {
    return check(files_.create(slot, path), location);
}

std::string Disk::readLine(Slot slot, Location location) {
    std::string line;
    // Drops whatever a failed read left in the line, so callers never take partial text for a
    // whole line.
    if (!check(files_.readLine(slot, line), location)) line.clear();
    return line;
}

std::string Disk::readBytes(Slot slot, Location location) {
    std::string bytes;
    if (!check(files_.readBytes(slot, bytes), location)) bytes.clear();
    return bytes;
}

bool Disk::lineContinues(Slot slot) const {
    return files_.lineCut(slot);
}

unsigned long long Disk::bytesRead(Slot slot) const {
    return files_.bytesRead(slot);
}

bool Disk::eof(Slot slot, Location location) {
    bool atEnd = true;
    // Answering true after a failure lets a loop that reads until the end stop.
    if (!check(files_.eof(slot, atEnd), location)) return true;
    return atEnd;
}

bool Disk::write(Slot slot, std::string_view bytes, Location location) {
    return check(files_.write(slot, bytes), location);
}

bool Disk::writeLine(Slot slot, std::string_view text, Location location) {
    return check(files_.writeLine(slot, text), location);
}

bool Disk::close(Slot slot, Location location) {
    return check(files_.close(slot), location);
}

bool Disk::isOpen(Slot slot) const {
    return files_.isOpen(slot);
}

void Disk::closeAll() {
    files_.closeAll();
}

void Disk::abandon(Slot slot) {
    files_.abandon(slot);
}

bool Disk::remove(std::string_view path, Location location) {
    return check(files_.remove(path), location);
}

bool Disk::print(std::string_view bytes, Location location) {
    return check(printer_.send(bytes), location);
}

bool Disk::endPrintJob(Location location) {
    return check(printer_.endJob(), location);
}

FailureCode Disk::probe(std::string_view path, Location location) {
    Probe probe(errors_);
    if (open(Slot::One, path, location)) close(Slot::One, location + 1);
    // The code is read before the Probe's destructor puts the outer error state back.
    return probe.failureCode();
}

LockResult Disk::lock(std::string_view path, NameLock& lock) {
    return files_.lockName(path, lock);
}

FileStamp Disk::stamp(std::string_view path) {
    return files_.stamp(path);
}

bool Disk::holds(const NameLock& lock, std::string_view path) const {
    // Compares lock keys, not path texts, so the file layer decides which spellings mean the same
    // name.
    return lock.held() && lock.key() == files_.lockKey(path);
}

bool Disk::writeRecovery(std::string_view path, std::string_view bytes, std::string& keptIn,
                         Unprobed unprobed, Location location) {
    return check(files_.writeRecovery(path, bytes, keptIn), unprobed, location);
}

bool Disk::readRecovery(std::string_view path, std::string& bytes, Unprobed unprobed,
                        Location location) {
    const int number = files_.readRecovery(path, bytes);
    // Tested before check, so a missing copy leaves no failure code. False covers both absence and
    // failure, and bytes is meaningful only after true.
    if (number == rte::FileNotFound) return false;
    return check(number, unprobed, location);
}

bool Disk::removeRecovery(std::string_view path, Unprobed unprobed, Location location) {
    const int number = files_.removeRecovery(path);
    // A missing copy counts as removed and gives true.
    return number == rte::FileNotFound || check(number, unprobed, location);
}

bool Disk::setRecoveryAside(std::string_view path, std::string& keptAs, bool& onDrive,
                            Unprobed unprobed, Location location) {
    return check(files_.setRecoveryAside(path, keptAs, onDrive), unprobed, location);
}

}  // namespace zolan
