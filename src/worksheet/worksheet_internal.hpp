#pragma once
#include "shell/screens.hpp"

namespace zolan {

struct Session;
struct Field;

// Shared by the worksheet's own files only.

// The file slot the worksheet reads its templates, data sets and help texts in.
inline constexpr Slot worksheetSlot = Slot::One;

// The editing loop on the page that page display has just built (current field 1,
// position 1). Returns when the page must be displayed again.
Next editingLoop(Session& s);
// Where a refusal of a copied source says what became of the work the copy replaced.
void sayWhereReplacedWorkWent(Session& s);
// The text loaded into the grid is on the screen: the recovery copy of the work a copied
// text replaced goes, and so does a recovery copy that was used, now unsaved work.
void loadedTextShown(Session& s);
// Where a refusal of a used recovery copy says what became of it (set aside).
void setRecoveredWorkAside(Session& s);
// Page 2 was asked for with a data type outside 1 to 5.
Next dataTypeRefusal(Session& s);
// The digit in the data-type cell, 0 for a blank or any other character.
int dataType(const Session& s);
// Writes one cell of a field at its screen place, in the given colours; a place right of
// column 80 (just past a field that ends there) is not drawn.
void drawFieldCell(Session& s, const Field& f, int pos, char ch, int fg = 7, int bg = 0);
// The note on row 24 about a numeric field whose text is not a number: checked when the
// field is left and for the whole page once it is drawn; it goes once mended.
void noteNumberField(Session& s, int field);
void noteNumberFields(Session& s);

}  // namespace zolan
