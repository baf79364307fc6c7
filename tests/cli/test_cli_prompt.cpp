// The interactive prompt's pieces without a gateway: statement splitting,
// terminal widths, the boxed table and the history filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliPrompt.h"

using namespace kelvocli;

namespace {

// One row of the splitting table: the lines fed in order, the statements expected out, whether
// text is still pending afterwards, and the character OpenState reports. That character is '\''
// inside a quote, '*' inside a block comment and 0 otherwise.
struct SplitCase {
    std::vector<std::string> lines;
    std::vector<std::string> statements;
    bool pendingAfter;
    char openAfter;
};

// Feeds every line to the same splitter, so a quote or comment opened on one line carries into the
// next. Completed statements pile up in out, and the caller still checks the splitter for
// leftovers afterwards.
std::vector<std::string> Split(const std::vector<std::string>& lines, StatementSplitter& s) {
    std::vector<std::string> out;
    for (const auto& l : lines) s.Feed(l, out);
    return out;
}

}  // namespace

// Multi-line statements come out joined with "\n". A doubled quote or a backslash-escaped quote
// stays inside the text. A statement that is empty or only a comment yields nothing, so ";;" gives
// no statements. "5--1" is not a comment in this mode, while "-- a" and "#" comments hide their
// semicolons.
TEST(CliPromptSplit, StatementsEndAtSemicolonsOutsideQuotesAndComments) {
    const std::vector<SplitCase> cases = {
        {{"select 1;"}, {"select 1"}, false, 0},
        {{"select 1; select 2;"}, {"select 1", "select 2"}, false, 0},
        {{"select", "  1", ";"}, {"select\n  1"}, false, 0},
        {{"select 'a;b';"}, {"select 'a;b'"}, false, 0},
        {{"select \"a;b\", `c;d`;"}, {"select \"a;b\", `c;d`"}, false, 0},
        {{"select 'it''s;';"}, {"select 'it''s;'"}, false, 0},
        {{"select 'a\\';b';"}, {"select 'a\\';b'"}, false, 0},
        {{"select 'a", "b;", "c';"}, {"select 'a\nb;\nc'"}, false, 0},
        {{"select 'open;"}, {}, true, '\''},
        {{"select /* ; */ 1;"}, {"select /* ; */ 1"}, false, 0},
        {{"select /* ;", " ; */ 2;"}, {"select /* ;\n ; */ 2"}, false, 0},
        {{"/* only", "a comment */;"}, {}, false, 0},
        {{"select 1 -- a ; comment", ";"}, {"select 1 -- a ; comment"}, false, 0},
        {{"select 1 # a ; comment", ";"}, {"select 1 # a ; comment"}, false, 0},
        {{"select 5--1;"}, {"select 5--1"}, false, 0},
        {{";;", "  ;"}, {}, false, 0},
        {{"select 1; select"}, {"select 1"}, true, 0},
        {{"select 1; -- note ;", "# more", "select 2;"}, {"select 1", "select 2"}, false, 0},
        {{"select 1 /* open"}, {}, true, '*'},
        {{"select '中文;😀';"}, {"select '中文;😀'"}, false, 0},
    };
    // Each case gets a fresh splitter built with true, so no state leaks between cases. The first
    // input line tags any failure.
    for (const auto& c : cases) {
        StatementSplitter s(true);
        EXPECT_EQ(Split(c.lines, s), c.statements) << c.lines[0];
        EXPECT_EQ(s.Pending(), c.pendingAfter) << c.lines[0];
        EXPECT_EQ(s.OpenState(), c.openAfter) << c.lines[0];
    }
}

// With false, a backslash is plain, so the quote after "C:\" closes the text, and "#t" is not a
// comment. "--" then starts a comment even with no space after it: "5--1;" swallows its semicolon
// and the statement runs on to the next line's "2;".
TEST(CliPromptSplit, OtherSystemsKeepBackslashAndHash) {
    StatementSplitter s(false);
    std::vector<std::string> out;
    // No backslash escape: the quote after it closes the text.
    s.Feed("select 'C:\\'; select #t;", out);
    EXPECT_EQ(out, (std::vector<std::string>{"select 'C:\\'", "select #t"}));
    // Only the output is emptied; the splitter has nothing open because the previous line ended
    // cleanly.
    out.clear();
    s.Feed("select 5--1;", out);
    s.Feed("2;", out);
    EXPECT_EQ(out, (std::vector<std::string>{"select 5--1;\n2"}));
}

// TakeRest hands back the unfinished text and leaves nothing pending. Clear drops the open quote
// of "select 'x", so "select 2;" splits as a fresh statement.
TEST(CliPromptSplit, RestAndClear) {
    StatementSplitter s;
    std::vector<std::string> out;
    s.Feed("select 1", out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(s.TakeRest(), "select 1");
    EXPECT_FALSE(s.Pending());
    s.Feed("select 'x", out);
    s.Clear();
    s.Feed("select 2;", out);
    EXPECT_EQ(out, (std::vector<std::string>{"select 2"}));
}

// Backslash commands work even mid-statement and with spaces around them. The word forms quit and
// EXIT only count when nothing is pending; they accept any case and a trailing semicolon. A word
// that merely starts with quit is not a command.
TEST(CliPromptCommands, QuitAndClear) {
    struct Case {
        const char* line;
        bool pending;
        PromptCommand want;
    } cases[] = {
        {"\\q", false, PromptCommand::Quit},   {"  \\q  ", true, PromptCommand::Quit},
        {"quit", false, PromptCommand::Quit},  {"EXIT;", false, PromptCommand::Quit},
        {"quit", true, PromptCommand::None},   {"\\c", true, PromptCommand::Clear},
        {"select 1", false, PromptCommand::None}, {"quitx", false, PromptCommand::None},
    };
    for (const auto& c : cases) EXPECT_EQ(ParsePromptCommand(c.line, c.pending), c.want) << c.line;
}

// East Asian wide characters and emoji take two columns, halfwidth katakana one, and fullwidth
// Latin two.
TEST(CliPromptWidth, WideCharactersTakeTwoColumns) {
    struct Case {
        const char* text;
        int width;
    } cases[] = {
        {"", 0},       {"abc", 3},          {"中文", 4},           {"a中b", 4},  {"😀", 2},
        {"ｱ", 1},      {"Ａ", 2},           {"e\xcc\x81", 1},      {"\xff", 1}, {"한글", 4},
        {"x\xe2\x80\x8by", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
}

// Columns are sized by display width, not bytes: "中文" fills four columns, the same as "name". The
// second flag vector marks null cells, which print as NULL. The id values come out right-aligned
// and the others left-aligned.
TEST(CliPromptTable, BoxedTableAlignsByDisplayWidth) {
    TableWriter t;
    t.Begin({{"id", "3", 11}, {"name", "200", 20}, {"note", "200", 20}});
    t.Row({"1", "中文", "a"}, {false, false, false});
    t.Row({"22", "😀x", ""}, {false, false, true});
    t.End(0);
    EXPECT_EQ(t.Buffer(),
              "+----+------+------+\n"
              "| id | name | note |\n"
              "+----+------+------+\n"
              "|  1 | 中文 | a    |\n"
              "| 22 | 😀x  | NULL |\n"
              "+----+------+------+\n");
    // Rows counts data rows only; the header is not counted.
    EXPECT_EQ(t.Rows(), 2);

    // With no rows, End writes nothing at all, not even the header or borders.
    TableWriter empty;
    empty.Begin({{"id", "3", 11}});
    empty.End(0);
    EXPECT_EQ(empty.Buffer(), "");
}

// Zero rows reads "Empty set". One row is singular. Seconds round to two places (1.234 gives
// 1.23), and a negative affected count prints as 0.
TEST(CliPromptTable, SummaryLines) {
    EXPECT_EQ(RowsInSetText(0, 0.001), "Empty set (0.00 sec)");
    EXPECT_EQ(RowsInSetText(1, 0.5), "1 row in set (0.50 sec)");
    EXPECT_EQ(RowsInSetText(3, 1.234), "3 rows in set (1.23 sec)");
    EXPECT_EQ(QueryOkText(1, 0), "Query OK, 1 row affected (0.00 sec)");
    EXPECT_EQ(QueryOkText(-1, 0), "Query OK, 0 rows affected (0.00 sec)");
}

// Statements are refused for history on keywords in any case: IDENTIFIED, PASSWORD, a Pwd column,
// aes_encrypt, ENCRYPT and decode.
TEST(CliPromptHistory, StatementsWithPasswordsAreNotKept) {
    EXPECT_TRUE(IsHistorySafe("select * from t"));
    for (const char* sql : {"CREATE USER u IDENTIFIED BY 'x'", "set password for u = password('x')",
                            "ALTER USER u identified with mysql_native_password", "grant all on *.* to u identified by 'p'",
                            "update conns set Pwd='x'", "select aes_encrypt(c, 'key')", "SELECT ENCRYPT('x')",
                            "select decode(c, 'k')"})
        EXPECT_FALSE(IsHistorySafe(sql)) << sql;
}
