#pragma once

namespace zolan {

struct Session;

// The printer steps that more than one screen takes.

// Line width 80 and code 18: ends condensed print, and the print job.
void printerReset(Session& s);
// The user stopped the printing (F2, F3, Ctrl+C, or it was abandoned): a job going to files
// ends with the printer reset, the pages printed so far making the job; one going to a
// printer command is cancelled, since a spooler would print the part as if it were whole.
void stopPrinting(Session& s);
// Says on a free row of a menu where the print job that just ended went (once).
void showPrintNote(Session& s, int row, int col);

}  // namespace zolan
