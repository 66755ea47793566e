#pragma once
#include "platform/console.hpp"

namespace zolan {

struct Session;

// The printer steps that more than one screen takes.

// Line width 80 and code 18: ends condensed print, and the print job.
void printerReset(Session& s);
// The user stopped the printing (F2, F3, Ctrl+C, or it was abandoned): a job going to files
// ends with the printer reset, the pages printed so far making the job; one going to a
// printer command is cancelled, since a spooler would print the part as if it were whole.
void stopPrinting(Session& s);
// A print job for as long as the steps run. The printer reset ends it once they are done; a
// function key, Ctrl+C or the error screen that leaves them mid-way stops it (stopPrinting)
// before the screen they lead to runs, so no job is left to run into the next one.
template <class Steps>
void printJob(Session& s, Steps&& steps) {
    try {
        steps();
        printerReset(s);  // a printer command is waited for here: keys act meanwhile
    } catch (const Transfer&) {
        stopPrinting(s);
        throw;
    }
}

// Says on a free row of a menu where the print job that just ended went (once).
void showPrintNote(Session& s, int row, int col);

}  // namespace zolan
