/*
 * Implements the grid's text rules declared in the header, with no state shared between calls.
 * TextUnits measures non-ASCII text by converting it to the multibyte code page and counting its
 * wide characters. ParseColsType reads one tagged value per column, and CopyArea joins a rectangle
 * of cells. ColNameAndData builds condition lines, passing each value through PredicateValue,
 * which uses IsPlainNumber to decide whether the value needs quotes.
 */
#include "MfgText.h"

#include "paxCodePage.h"
#include "paxText.h"

namespace kelvo::ui {

double TextUnits(std::string_view text) {
    // Pure ASCII costs one unit per byte with no conversion, so "abc" gives 3.0.
    if (pax::IsAscii(text)) return static_cast<double>(text.size());
    // Characters of the code-page form: wide ones take two bytes (GBK) or
    // four (all others); a width of more than one byte counts 2.1.
    const std::string g = pax::Utf8ToGb18030(text);
    std::size_t chars = 0, wide = 0;
    for (std::size_t i = 0; i < g.size();) {
        const std::size_t w = pax::Gb18030CharLen(g, i);
        ++chars;
        if (w > 1) ++wide;
        i += w;
    }
    // Each character counts 1 and each wide one 1.1 more, so one ASCII letter plus one double-byte
    // character gives 2 + 1.1 = 3.1.
    return static_cast<double>(chars) + 1.1 * static_cast<double>(wide);
}

std::vector<int32_t> ParseColsType(std::string_view colsType, int32_t maxCol) {
    // The vector is indexed directly by column number and every entry starts as None; a negative
    // maxCol still yields one entry, and the loop below then never runs.
    std::vector<int32_t> types(static_cast<std::size_t>(maxCol < 0 ? 1 : maxCol + 1), mfgColType_None);
    pax::XmlCursor cur(colsType);
    // Elements in any order: look each column up from the start.
    for (int32_t c = 0; c <= maxCol; ++c) {
        cur.SetOffset(0);
        bool found = false;
        std::string v = pax::Trim(cur.Next(std::to_string(c), &found));
        // A column with no element keeps None.
        if (!found) continue;
        // The value is trimmed and compared without case, so " t " marks a text column.
        if (pax::IEquals(v, "T")) types[static_cast<std::size_t>(c)] = mfgColType_Text;
        else if (pax::IEquals(v, "C")) types[static_cast<std::size_t>(c)] = mfgColType_Combo;
    }
    return types;
}

std::string CopyArea(const std::vector<std::vector<std::string>>& rows, const std::string& Separate,
                     const std::string& CrLf) {
    // A lone cell comes back untouched, with no replacements and no trailing CrLf.
    if (rows.size() == 1 && rows[0].size() == 1) return rows[0][0];
    const std::string sepIn = Separate == "\t" ? "    " : " ";
    std::string out;
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c) out += Separate;
            std::string cell = row[c];
            // With a tab separator, a cell "a\tb" becomes "a    b", so the pasted result keeps its
            // column count.
            if (!Separate.empty()) cell = pax::ReplaceAll(cell, Separate, sepIn);
            if (!CrLf.empty()) cell = pax::ReplaceAll(cell, CrLf, " ");
            out += cell;
        }
        // Every row ends in CrLf, the last one included.
        out += CrLf;
    }
    return out;
}

// A number as SQL reads it: sign, digits with an optional fraction, an
// optional exponent; no leading blank, no grouping commas, no hex forms.
bool IsPlainNumber(std::string_view text) {
    // A leading blank is rejected before trimming, so Trim can only remove trailing blanks here.
    if (text.empty() || text[0] == ' ') return false;
    if (!pax::IsNumericText(text)) return false;
    std::string t = pax::Trim(text);
    // A text starting with two zeros, such as "007", is refused; "0" and "0.5" pass.
    if (t.compare(0, 2, "00") == 0) return false;
    std::size_t i = 0, n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exp = 0;
        while (i < n && t[i] >= '0' && t[i] <= '9') ++i, ++exp;
        // An exponent needs a digit: "1e" fails, "1e-3" passes.
        if (exp == 0) return false;
    }
    return i == n;
}

std::string PredicateValue(const std::string& value) {
    if (value == "<Null>") return "NULL";
    if (IsPlainNumber(value)) return value;
    // "O'Brien" becomes 'O''Brien', and "007" is quoted as '007'.
    return "'" + pax::ReplaceAll(value, "'", "''") + "'";
}

std::string ColNameAndData(const std::vector<std::string>& titles,
                           const std::vector<std::vector<std::string>>& values) {
    std::string out;
    // Columns pair up only as far as the shorter list goes; a column with no values adds no line.
    for (std::size_t c = 0; c < titles.size() && c < values.size(); ++c) {
        const auto& v = values[c];
        if (v.empty()) continue;
        if (v.size() == 1) {
            // A single "<Null>" is written as IS NULL, while inside an IN list it becomes the
            // literal NULL.
            if (v[0] == "<Null>") out += titles[c] + " IS NULL";
            else out += titles[c] + " = " + PredicateValue(v[0]);
        } else {
            out += titles[c] + " IN(";
            for (std::size_t r = 0; r < v.size(); ++r) {
                if (r) out += ",";
                out += PredicateValue(v[r]);
            }
            out += ")";
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace kelvo::ui
