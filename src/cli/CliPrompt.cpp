/*
 * Handles the interactive prompt's text work, which needs no connection. StatementSplitter is a
 * character-by-character state machine: its quote, escape, block-comment and significance flags
 * outlive each Feed call, so a statement or a quoted text can run over several lines until
 * TakeRest or Clear resets it. DisplayWidth decodes UTF-8 and sums columns using two range tables.
 * TableWriter uses that width to pad cells, holding a result's rows until End draws the box. The
 * remaining functions build the summary lines, keep password-bearing statements out of the history
 * and recognise the prompt's own commands.
 */
#include "CliPrompt.h"

#include <algorithm>
#include <cstdio>

#include "paxText.h"

namespace kelvocli {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Strips ASCII white space at both ends. An all-blank text gives an empty string.
std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

// Decodes one UTF-8 character at s[i]; -1 (and one byte) when the bytes are
// not a valid sequence.
long DecodeUtf8(std::string_view s, std::size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The length comes from the lead byte's high bits: 0xxxxxxx is one byte, 110xxxxx two,
    // 1110xxxx three, 11110xxx four. Any other lead byte is invalid.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return -1;
    }
    // For example, C3 A9 gives len 2 and cp 0x03; the continuation byte adds (0x03 << 6) | 0x29,
    // which is 0xE9.
    long cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        const unsigned char t = static_cast<unsigned char>(s[i + k]);
        // Every continuation byte must be 10xxxxxx. On failure only the lead byte is consumed, so
        // the following bytes are tried again as characters of their own.
        if ((t >> 6) != 2) {
            ++i;
            return -1;
        }
        cp = (cp << 6) | (t & 0x3F);
    }
    i += len;
    return cp;
}

struct Range {
    long from, to;
};

// Characters that take no column of their own: combining marks, zero-width
// spaces and joiners, variation selectors.
constexpr Range kZeroWidth[] = {{0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},
                                {0x064B, 0x065F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
                                {0x2028, 0x202E}, {0x2060, 0x2064}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F},
                                {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF}};

// East Asian wide and full-width characters and the emoji blocks.
constexpr Range kWide[] = {{0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
                           {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
                           {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
                           {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
                           {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F5},   {0x26FA, 0x26FD},
                           {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},
                           {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},
                           {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
                           {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
                           {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
                           {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},
                           {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004},
                           {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251},
                           {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF},
                           {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};

template <std::size_t N>
bool InRanges(const Range (&ranges)[N], long cp) {
    for (const Range& r : ranges)
        if (cp >= r.from && cp <= r.to) return true;
    return false;
}

// Pads with spaces to width display columns, not bytes: on the left for right alignment, on the
// right otherwise. A text already wider than width gets no padding.
void Pad(std::string& out, std::string_view text, int width, bool right) {
    const int fill = std::max(0, width - DisplayWidth(text));
    if (right) out.append(static_cast<std::size_t>(fill), ' ');
    out.append(text);
    if (!right) out.append(static_cast<std::size_t>(fill), ' ');
}

std::string Seconds(double seconds) {
    char buf[48];
    // Negative times are shown as 0, and two decimals are kept: 1.234 gives " (1.23 sec)". The
    // leading space lets callers append it directly.
    std::snprintf(buf, sizeof buf, " (%.2f sec)", seconds < 0 ? 0.0 : seconds);
    return buf;
}

}  // namespace

void StatementSplitter::Feed(std::string_view line, std::vector<std::string>& out) {
    // A line feed is appended so a line comment ends within this call, and a quote left open keeps
    // the line break as part of the text.
    std::string text(line);
    text.push_back('\n');
    // Line-comment state is local, not a member, because the appended line feed always ends it
    // before the call returns.
    bool lineComment = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char n = i + 1 < text.size() ? text[i + 1] : '\0';
        if (lineComment) {
            // A line comment before a statement's first word is dropped: it
            // belongs to no statement (often a note after the last ";").
            if (significant_) buf_.push_back(c);
            if (c == '\n') lineComment = false;
            continue;
        }
        if (blockComment_) {
            buf_.push_back(c);
            if (c == '*' && n == '/') {
                buf_.push_back('/');
                ++i;
                blockComment_ = false;
            }
            continue;
        }
        if (quote_) {
            buf_.push_back(c);
            if (escape_) {
                escape_ = false;
            } else if (backslash_ && c == '\\' && quote_ != '`') {
                escape_ = true;
            } else if (c == quote_) {
                // A doubled quote stands for itself and keeps the text open.
                if (n == quote_) {
                    buf_.push_back(n);
                    ++i;
                } else {
                    quote_ = 0;
                }
            }
            continue;
        }
        // A quote makes the statement significant even before any word, so a statement holding
        // only a quoted text is kept.
        if (c == '\'' || c == '"' || c == '`') {
            quote_ = c;
            significant_ = true;
            buf_.push_back(c);
            continue;
        }
        if (c == '/' && n == '*') {
            blockComment_ = true;
            buf_ += "/*";
            ++i;
            continue;
        }
        // MySQL takes "--" as a comment only before a blank; elsewhere it
        // always is one.
        const bool dashes = c == '-' && n == '-' && (!backslash_ || i + 2 >= text.size() || IsBlank(text[i + 2]));
        // "#" begins a line comment only in backslash (MySQL) mode.
        if (dashes || (backslash_ && c == '#')) {
            lineComment = true;
            if (significant_) buf_.push_back(c);
            continue;
        }
        if (c == ';') {
            // The ";" itself is not stored, and an insignificant buffer is discarded. So ";;"
            // yields nothing, and "select 1; select 2" outputs "select 1" and leaves " select 2"
            // pending.
            if (significant_) out.push_back(Trim(buf_));
            buf_.clear();
            significant_ = false;
            continue;
        }
        // Blanks alone never make a statement significant, so a line of spaces followed by ";"
        // produces no statement.
        if (!IsBlank(c)) significant_ = true;
        buf_.push_back(c);
    }
}

char StatementSplitter::OpenState() const noexcept {
    if (quote_) return quote_;
    if (blockComment_) return '*';
    return 0;
}

std::string StatementSplitter::TakeRest() {
    // Trim also removes the line feed that Feed appended after the last line.
    std::string rest = significant_ ? Trim(buf_) : std::string();
    Clear();
    return rest;
}

// backslash_ is the splitter's mode and survives Clear.
void StatementSplitter::Clear() {
    buf_.clear();
    quote_ = 0;
    escape_ = false;
    blockComment_ = false;
    significant_ = false;
}

// For example, "a", then e-acute, then U+4E2D: 1 + 1 + 2 = 4 columns. An "e" followed by U+0301 is
// 1 column.
int DisplayWidth(std::string_view utf8) {
    int width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const long cp = DecodeUtf8(utf8, i);
        // An invalid byte counts as one column, matching the header's rule for bytes that are not
        // UTF-8.
        if (cp < 0) ++width;
        else if (InRanges(kZeroWidth, cp)) continue;
        else width += InRanges(kWide, cp) ? 2 : 1;
    }
    return width;
}

bool IsNumericFieldType(std::string_view type) {
    static constexpr std::string_view kNumeric[] = {"2",  "3",  "4",  "5",  "6",  "14",  "16",
                                                    "17", "18", "19", "20", "21", "131", "139"};
    // An exact string comparison against fixed type codes. A type written any other way is aligned
    // to the left.
    return std::find(std::begin(kNumeric), std::end(kNumeric), type) != std::end(kNumeric);
}

// Resets the fields and rows for each result. out_ keeps accumulating across results.
void TableWriter::Begin(const std::vector<FieldInfo>& fields) {
    ++results_;
    fields_ = fields;
    rows_.clear();
}

void TableWriter::Row(const std::vector<std::string_view>& values, const std::vector<bool>& nulls) {
    std::vector<Cell> row(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A nulls vector shorter than values marks the missing entries as not NULL. NULL cells
        // keep the text NULL so that their width is counted.
        row[i].null = i < nulls.size() && nulls[i];
        row[i].text = row[i].null ? "NULL" : std::string(values[i]);
    }
    rows_.push_back(std::move(row));
}

void TableWriter::End(int32_t) {
    if (rows_.empty()) return;
    std::vector<int> widths(fields_.size());
    std::vector<bool> right(fields_.size());
    for (std::size_t c = 0; c < fields_.size(); ++c) {
        // Each column starts at its header's display width and grows to its widest cell.
        widths[c] = DisplayWidth(fields_[c].name);
        right[c] = IsNumericFieldType(fields_[c].type);
    }
    for (const auto& row : rows_)
        for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], DisplayWidth(row[c].text));

    std::string rule = "+";
    // Each column's section is width + 2 dashes, for the single space on either side. Header "id"
    // over the values 1 and 10 gives "+----+", and the row of 1 becomes "|  1 |".
    for (int w : widths) rule += std::string(static_cast<std::size_t>(w) + 2, '-') + "+";
    rule += "\n";

    out_ += rule;
    out_ += "|";
    for (std::size_t c = 0; c < fields_.size(); ++c) {
        out_ += " ";
        Pad(out_, fields_[c].name, widths[c], false);
        out_ += " |";
    }
    out_ += "\n" + rule;
    for (const auto& row : rows_) {
        out_ += "|";
        for (std::size_t c = 0; c < fields_.size(); ++c) {
            out_ += " ";
            const Cell* cell = c < row.size() ? &row[c] : nullptr;
            // Numeric columns are right-aligned except for their NULL cells. A row with fewer
            // cells than fields shows NULL, left-aligned, in the missing columns.
            Pad(out_, cell ? std::string_view(cell->text) : std::string_view("NULL"), widths[c], right[c] && cell && !cell->null);
            out_ += " |";
        }
        out_ += "\n";
    }
    out_ += rule;
}

std::string RowsInSetText(long rows, double seconds) {
    // Zero rows gives "Empty set (0.00 sec)". One row uses the singular: "1 row in set", whereas 3
    // rows give "3 rows in set".
    if (rows == 0) return "Empty set" + Seconds(seconds);
    return std::to_string(rows) + (rows == 1 ? " row in set" : " rows in set") + Seconds(seconds);
}

std::string QueryOkText(long rowsAffected, double seconds) {
    // A negative count is shown as 0 rows affected.
    if (rowsAffected < 0) rowsAffected = 0;
    return "Query OK, " + std::to_string(rowsAffected) + (rowsAffected == 1 ? " row affected" : " rows affected") +
           Seconds(seconds);
}

bool IsHistorySafe(std::string_view sql) {
    // Matches ASCII-lowercased substrings anywhere in the text, so a statement that merely
    // mentions one of these words, for example in a column name, is also kept out of the history.
    const std::string low = pax::LCaseAscii(sql);
    // Keys of the encryption functions (AES_ENCRYPT, DES_DECRYPT, ENCODE ...) are passwords too.
    for (const char* word : {"identified", "password", "passwd", "pwd", "encrypt", "decrypt", "encode", "decode"})
        if (low.find(word) != std::string::npos) return false;
    return true;
}

PromptCommand ParsePromptCommand(std::string_view line, bool statementPending) {
    std::string t = Trim(line);
    // Trims and drops one trailing ";", so " exit ; " is read as exit, and "\q;" as \q.
    if (!t.empty() && t.back() == ';') t = Trim(std::string_view(t).substr(0, t.size() - 1));
    if (t == "\\q") return PromptCommand::Quit;
    if (t == "\\c") return PromptCommand::Clear;
    // "quit" and "exit" count in any letter case, but only when no statement is pending, since
    // inside a statement they may be its text. \q and \c work at any time.
    if (!statementPending) {
        const std::string low = pax::LCaseAscii(t);
        if (low == "quit" || low == "exit") return PromptCommand::Quit;
    }
    return PromptCommand::None;
}

}  // namespace kelvocli
