// The pieces of kelvo-cli's interactive prompt that need no gateway: the
// splitting of typed lines into statements, the width of a text on a
// terminal, the boxed table of a result and the history filter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CliOutput.h"

namespace kelvocli {

// Collects typed lines and hands out the statements they complete. A ";"
// ends a statement unless it stands inside a quoted text ('...', "...",
// `...`) or a comment (/* */, "-- " and, for MySQL, "#" to the end of the
// line). With backslashEscapes (MySQL) a backslash inside quotes escapes
// the next character. Statements holding nothing but blanks and comments
// are dropped, and so are line comments before a statement's first word.
class StatementSplitter {
public:
    explicit StatementSplitter(bool backslashEscapes = true) : backslash_(backslashEscapes) {}

    // Feeds one line (without its line feed); appends the statements it
    // completes, without their ";" and trimmed, to out.
    void Feed(std::string_view line, std::vector<std::string>& out);
    // True while a statement is begun and not yet ended.
    bool Pending() const noexcept { return significant_; }
    // What the next line continues: '\'', '"', '`', '*' (a comment) or 0.
    char OpenState() const noexcept;
    // The unfinished statement (trimmed; empty when nothing significant),
    // and the splitter is empty again.
    std::string TakeRest();
    void Clear();

private:
    bool backslash_;
    std::string buf_;
    char quote_ = 0;
    bool escape_ = false;
    bool blockComment_ = false;
    bool significant_ = false;
};

// Columns a UTF-8 text takes on a terminal: East Asian wide and full-width
// characters and emoji take two, combining marks and joiners none, every
// other character (and every byte that is not UTF-8) one.
int DisplayWidth(std::string_view utf8);

// True for the numeric field types (ADO numbers as text), which the table
// aligns to the right.
bool IsNumericFieldType(std::string_view type);

// The boxed table of a result as a terminal client draws it:
//   +----+------+
//   | id | name |
//   +----+------+
//   |  1 | a    |
//   +----+------+
// Rows are kept until End (the widths need all of them); a result without
// rows writes nothing. NULL is shown as NULL.
class TableWriter final : public ResultWriter {
public:
    void Begin(const std::vector<FieldInfo>& fields) override;
    void Row(const std::vector<std::string_view>& values, const std::vector<bool>& nulls) override;
    void End(int32_t rowsAffected) override;
    long Rows() const noexcept { return static_cast<long>(rows_.size()); }

private:
    struct Cell {
        std::string text;
        bool null = false;
    };
    std::vector<FieldInfo> fields_;
    std::vector<std::vector<Cell>> rows_;
};

// "N rows in set (S sec)", "Empty set (S sec)", "Query OK, N rows affected (S sec)".
std::string RowsInSetText(long rows, double seconds);
std::string QueryOkText(long rowsAffected, double seconds);

// True when a statement may be kept in a history file: it carries no
// password (IDENTIFIED ..., PASSWORD ..., a connection text with "pwd=").
bool IsHistorySafe(std::string_view sql);

// The commands of the prompt itself, read from one line outside a
// statement: \q, quit and exit end the session; \c drops the statement
// being typed.
enum class PromptCommand { None, Quit, Clear };
PromptCommand ParsePromptCommand(std::string_view line, bool statementPending);

}  // namespace kelvocli
