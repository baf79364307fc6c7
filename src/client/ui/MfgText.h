// Text rules of the result grid that need no grid: widths in character
// units, the column-type text, and the texts the copy commands produce.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::ui {

// Width of a text in character units: its length in characters plus 1.1
// for every character that takes more than one byte in the multibyte code
// page (so a double-byte character counts 2.1, as does a four-byte one such
// as an emoji; a single-byte one 1).
double TextUnits(std::string_view text);

// Column types: tagged text whose element name is the column number and
// whose value is "T" (text box, 1) or "C" (drop-down list, 4), compared
// without case; anything else is not editable (0).
enum mfgColType : int32_t {
    mfgColType_None = 0,
    mfgColType_Text = 1,
    mfgColType_Combo = 4,
};
// Types of columns 0..maxCol.
std::vector<int32_t> ParseColsType(std::string_view colsType, int32_t maxCol);

// The cells of a rectangle as text: cells joined with Separate, each row
// ending in CrLf. With more than one cell, a Separate inside a cell becomes
// four blanks (tab) or one blank, and a CrLf one blank; a single cell is
// copied as it is.
std::string CopyArea(const std::vector<std::vector<std::string>>& rows, const std::string& Separate,
                     const std::string& CrLf);

// A value as a literal of a search condition: a plain number as it stands,
// "<Null>" as NULL, anything else in single quotes with embedded quotes
// doubled.
bool IsPlainNumber(std::string_view text);
std::string PredicateValue(const std::string& value);
// One condition line per column ("id = 1", "name IS NULL", "id IN(1,NULL)"),
// each ending in CR LF. values[i] holds column i's selected values.
std::string ColNameAndData(const std::vector<std::string>& titles,
                           const std::vector<std::vector<std::string>>& values);

}  // namespace kelvo::ui
