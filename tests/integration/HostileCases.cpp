/*
 * Supplies the table cases and shared helpers for integration tests that apply row edits to a
 * database and compare outcomes. Make describes each Table by create body, seed rows, Edits and
 * optional setup text, and Tables builds that list once per process. Reference turns an Edit into
 * a statement addressing its row by rid, while CreateSql, TableNames and Snapshot let a test build
 * identical databases and compare them as text. PrepareNbeAccount and NbeGatewayUrl set up an
 * account whose sessions add NO_BACKSLASH_ESCAPES. TwinTables creates the database pair and prints
 * a summary at teardown.
 */
#include "HostileCases.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <iostream>

#include "TestFiles.h"
#include "WebCopy.h"
#include "stack.h"

namespace hostile {

namespace {

const char* const kHex = "0123456789ABCDEF";

// Writes each byte as two uppercase hex digits, high half first: "A'" gives "4127". Bytes are read
// as unsigned char so ones above 0x7F shift to an index from 8 to 15, never a negative one.
std::string HexDigits(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

using Key = std::vector<std::pair<std::string, std::string>>;
using Kind = Edit::Kind;

// The builders fill an Edit in member order kind, rid, key, set, refused; key lists column and
// value pairs that name the row, set lists the cells to write.
Edit Update(int rid, Key key, std::vector<Cell> set) { return {Kind::Update, rid, std::move(key), std::move(set), {}}; }
// Each column becomes a cell with an empty value and the literal NULL as its reference.
Edit SetNull(int rid, Key key, std::vector<std::string> cols) {
    std::vector<Cell> set;
    for (auto& c : cols) set.push_back({c, {}, "NULL"});
    return {Kind::SetNull, rid, std::move(key), std::move(set), {}};
}
Edit Delete(int rid, Key key) { return {Kind::Delete, rid, std::move(key), {}, {}}; }
// The rid cell goes first so every inserted row carries its rid as value and literal; Insert(2,
// {}) thus still writes one column.
Edit Insert(int rid, std::vector<Cell> set) {
    set.insert(set.begin(), {"rid", std::to_string(rid), std::to_string(rid)});
    return {Kind::Insert, rid, {}, std::move(set), {}};
}
// Refused and CliOnly take the Edit by value and return the changed copy, so they nest, as in
// CliOnly(Refused(...)).
Edit Refused(Edit e, std::string why) {
    e.refused = std::move(why);
    return e;
}
Edit CliOnly(Edit e) {
    e.cliOnly = true;
    return e;
}
// A text cell: the value given and meant.
Cell T(std::string col, std::string value) {
    // The reference literal is the hex form from Text, so the value may hold any bytes.
    std::string ref = Text(value);
    return {std::move(col), std::move(value), std::move(ref)};
}
// A cell whose literal is written out.
Cell L(std::string col, std::string value, std::string ref) { return {std::move(col), std::move(value), std::move(ref)}; }

// Each table is given in member order: name, body written after the name, seed rows as SQL tuples,
// edits, setup text run after the seed rows, a flag, and for one table a column list.
std::vector<Table> Make() {
    std::vector<Table> v;

    // Binary keys: the bytes 'A' and the text "0x41" are two rows.
    v.push_back({"bin key's `x`",
                 "(rid INT NOT NULL, b VARBINARY(10) NOT NULL PRIMARY KEY, v VARCHAR(40) NULL)",
                 {"(1, X'41', 'byte A')", "(2, '0x41', 'text 0x41')", "(3, X'00275CFF', 'four bytes')",
                  "(4, X'', 'empty')"},
                 {Update(1, {{"b", "0x41"}}, {T("v", "A'\\b")}),
                  Update(2, {{"b", "0x30783431"}}, {T("v", "t")}),
                  Update(3, {{"b", "0x00275CFF"}}, {L("b", "0x00FF", "X'00FF'"), T("v", "moved")}),
                  Delete(4, {{"b", "0x"}}),
                  CliOnly(Refused(Update(1, {{"b", "A"}}, {T("v", "x")}), "十六进制")),
                  Refused(Update(2, {{"b", "0x30783431"}}, {T("b", "plain text")}), "十六进制"),
                  Insert(5, {L("b", "0x5C27", "X'5C27'"), T("v", "new")}),
                  SetNull(1, {{"b", "0x41"}}, {"v"})},
                 {},
                 false});

    // FLOAT keys: 16777216 and 16777200 both read 16777200 in the server's
    // six digits; 0.1 is no FLOAT value.
    v.push_back({"浮点 float",
                 "(rid INT NOT NULL, f FLOAT NOT NULL PRIMARY KEY, v VARCHAR(20) NULL)",
                 {"(1, 16777216, 'a')", "(2, 16777200, 'b')", "(3, 0.1, 'c')", "(4, 0.3, 'd')", "(5, 1e-7, 'e')",
                  "(6, 3.4e38, 'f')"},
                 {Update(1, {{"f", "16777216"}}, {T("v", "A")}),
                  Update(2, {{"f", "16777200"}}, {T("v", "B")}),
                  Update(3, {{"f", "0.1"}}, {T("v", "C")}),
                  Update(4, {{"f", "0.3"}}, {T("v", "D")}),
                  Update(5, {{"f", "0.0000001"}}, {T("v", "E")}),
                  Update(6, {{"f", "3.4e38"}}, {L("f", "1.5", "1.5")}),
                  CliOnly(Update(1, {{"f", "1.6777216e7"}}, {T("v", "A2")})),
                  Insert(7, {L("f", "0.7", "0.7"), T("v", "g")}),
                  Delete(2, {{"f", "16777200"}})},
                 {},
                 true});

    // DOUBLE keys, in the server's shortest digits.
    v.push_back({"double`",
                 "(rid INT NOT NULL, d DOUBLE NOT NULL PRIMARY KEY, v VARCHAR(20) NULL)",
                 {"(1, 0.1, 'a')", "(2, 0.30000000000000004, 'b')", "(3, 1.7976931348623157e308, 'c')",
                  "(4, 5e-324, 'd')", "(5, 0.3, 'e')"},
                 {Update(1, {{"d", "0.1"}}, {T("v", "A")}),
                  Update(2, {{"d", "0.30000000000000004"}}, {T("v", "B")}),
                  Update(3, {{"d", "1.7976931348623157e308"}}, {T("v", "C")}),
                  Update(4, {{"d", "5e-324"}}, {L("d", "2.5", "2.5e0")}),
                  Delete(5, {{"d", "0.3"}})},
                 {},
                 false});

    // DECIMAL(30,10): neighbours that one double cannot tell apart.
    v.push_back({"d.e.c",
                 "(rid INT NOT NULL, k DECIMAL(30,10) NOT NULL PRIMARY KEY, v VARCHAR(20) NULL)",
                 {"(1, 12345678901234567890.1234567890, 'a')", "(2, -0.0000000001, 'b')", "(3, 0, 'c')",
                  "(4, 12345678901234567890.1234567891, 'd')"},
                 {Update(1, {{"k", "12345678901234567890.1234567890"}}, {T("v", "A")}),
                  CliOnly(Update(4, {{"k", "1.23456789012345678901234567891e19"}}, {T("v", "D")})),
                  Update(2, {{"k", "-0.0000000001"}}, {L("k", "1e-10", "0.0000000001")}),
                  Delete(3, {{"k", "0.0000000000"}})},
                 {},
                 false});

    // Text keys with everything a literal must carry.
    {
        // Rows and edits start empty and are filled by the loops below.
        Table t{"a'b\"c`d -- /*x*/",
                "(rid INT NOT NULL, k VARCHAR(60) COLLATE utf8mb4_bin NOT NULL PRIMARY KEY, v TEXT NULL)"
                " DEFAULT CHARSET=utf8mb4",
                {},
                {},
                {},
                false};
        const std::vector<std::string> keys = {"O'Brien", "100%", "a_b",      "a\\b",  "a\\\\b", "line\nfeed",
                                               "tab\there", " leading", "😀",  "NULL",   "é",      "??",
                                               "a%b",      "ab",       "x\\",   "\\'",   "trail "};
        // Keys go in as hex literals from Text, so no key needs escaping in the seed rows.
        for (std::size_t i = 0; i < keys.size(); ++i)
            t.rows.push_back("(" + std::to_string(i + 1) + ", " + Text(keys[i]) + ", 'v" + std::to_string(i + 1) + "')");
        const std::vector<std::string> values = {"it's \\' \\\\", "x\\", "\r\n", "😀中文", "<b>&lt;",
                                                 "'; drop table canary; --", "\t lead", "%_", "NULL", "é"};
        // Values cycle through the ten texts, so keys 11 to 17 reuse values 0 to 6; rid 11 gets
        // the first value again.
        for (std::size_t i = 0; i < keys.size(); ++i)
            t.edits.push_back(Update(static_cast<int>(i + 1), {{"k", keys[i]}}, {T("v", values[i % values.size()])}));
        // This edit rewrites the key of row 4 itself, adding a trailing backslash.
        t.edits.push_back(Update(4, {{"k", "a\\b"}}, {T("k", "a\\b\\")}));
        t.edits.push_back(SetNull(11, {{"k", "é"}}, {"v"}));
        t.edits.push_back(Delete(12, {{"k", "??"}}));
        t.edits.push_back(Delete(3, {{"k", "a_b"}}));
        // Rid 18 follows the seventeen seeded rows.
        t.edits.push_back(Insert(18, {T("k", "new\\'\n😀"), T("v", "n")}));
        // An explicit empty text is written, not left out.
        t.edits.push_back(CliOnly(Insert(19, {T("k", ""), T("v", "")})));
        v.push_back(std::move(t));
    }

    // Reserved words and blanks as names.
    v.push_back({"select",
                 "(rid INT NOT NULL, `key` INT NOT NULL PRIMARY KEY, `desc` VARCHAR(10), `where` VARCHAR(10),"
                 " `current_date` VARCHAR(10), `null` VARCHAR(10), `true` VARCHAR(10), `current_user` VARCHAR(10),"
                 " `order by` VARCHAR(10))",
                 {"(1, 1, 'd', 'w', 'cd', 'n', 't', 'cu', 'ob')", "(2, 2, 'd2', 'w2', 'cd2', 'n2', 't2', 'cu2', 'ob2')"},
                 {Update(1, {{"key", "1"}},
                         {T("desc", "D"), T("where", "W"), T("current_date", "CD"), T("null", "N"), T("true", "T"),
                          T("current_user", "CU"), T("order by", "OB")}),
                  Insert(3, {L("key", "3", "3"), T("desc", "x")}),
                  Delete(2, {{"key", "2"}})},
                 {},
                 false});

    // A key of two columns.
    v.push_back({"comp key",
                 "(rid INT NOT NULL, a INT NOT NULL, b VARCHAR(10) NOT NULL, v VARCHAR(10), PRIMARY KEY (a, b))",
                 {"(1, 1, 'x', 'p')", "(2, 1, 'y', 'q')", "(3, 2, 'x', 'r')"},
                 {Update(2, {{"a", "1"}, {"b", "y"}}, {T("v", "Q")}),
                  Delete(3, {{"a", "2"}, {"b", "x"}}),
                  CliOnly(Refused(Update(1, {{"a", "1"}}, {T("v", "P")}), "--key"))},
                 {},
                 false});

    // Dates and times as keys and values.
    v.push_back({"dates",
                 "(rid INT NOT NULL, d DATE NOT NULL, t DATETIME(3) NOT NULL, tm TIME NULL, PRIMARY KEY (d, t))",
                 {"(1, '2024-02-29', '2024-02-29 23:59:59.999', '-838:59:59')",
                  "(2, '1000-01-01', '1000-01-01 00:00:00.000', '00:00:00')"},
                 {Update(1, {{"d", "2024-02-29"}, {"t", "2024-02-29 23:59:59.999"}}, {T("tm", "12:34:56")}),
                  Update(2, {{"d", "1000-01-01"}, {"t", "1000-01-01 00:00:00.000"}}, {T("tm", "838:59:59")})},
                 {},
                 false});

    // BIT: a value is its bytes or its number.
    v.push_back({"bits",
                 "(rid INT NOT NULL, bits BIT(8) NOT NULL PRIMARY KEY, v VARCHAR(10) NULL)",
                 {"(1, b'101', 'five')", "(2, b'11111111', 'ff')"},
                 {Update(1, {{"bits", "0x05"}}, {T("v", "FIVE")}),
                  CliOnly(Update(2, {{"bits", "255"}}, {L("bits", "0x06", "b'110'")})),
                  Insert(3, {L("bits", "7", "b'111'"), T("v", "seven")}),
                  Refused(Update(1, {{"bits", "0x05"}}, {T("bits", "x")}), "0x")},
                 {},
                 false});

    // ENUM keys.
    v.push_back({"enum",
                 "(rid INT NOT NULL, e ENUM('a', 'b', 'it''s', 'x\\\\y') NOT NULL PRIMARY KEY, v VARCHAR(10) NULL)",
                 {"(1, 'a', 'p')", "(2, 'it''s', 'q')", "(3, 'x\\\\y', 'r')"},
                 {Update(2, {{"e", "it's"}}, {T("v", "Q")}), Update(3, {{"e", "x\\y"}}, {T("e", "b")})},
                 {},
                 false});

    // No key, equal rows: nothing but an insert can be made exact.
    v.push_back({"no key",
                 "(rid INT NULL, v VARCHAR(10) NULL)",
                 {"(1, 'dup')", "(2, 'dup')"},
                 {CliOnly(Refused(Update(1, {{"v", "dup"}}, {T("v", "x")}), "主键")),
                  CliOnly(Refused(Delete(2, {{"v", "dup"}}), "主键")),
                  Insert(3, {T("v", "dup")})},
                 {},
                 false});

    // A unique key that holds NULLs: a NULL key addresses no row.
    v.push_back({"uniq null",
                 "(rid INT NOT NULL, u INT NULL UNIQUE, v VARCHAR(10) NULL)",
                 {"(1, NULL, 'x')", "(2, NULL, 'y')", "(3, 5, 'z')"},
                 {Update(3, {{"u", "5"}}, {T("v", "Z")}),
                  CliOnly(Refused(Update(1, {{"u", "NULL"}}, {T("v", "X")}), "数字"))},
                 {},
                 false});

    // Names of 64 characters.
    {
        // Both names are exactly 64 characters: 4 + 60 for the table, and 4 + 56 + 4 for the
        // column, whose last four characters take several bytes each in UTF-8.
        const std::string tab = "t64_" + std::string(60, 'x');
        const std::string col = "c64_" + std::string(56, 'y') + "长名字列";
        // The column name is quoted by Name because the body is spliced into raw SQL.
        v.push_back({tab,
                     "(rid INT NOT NULL, " + Name(col) + " INT NOT NULL PRIMARY KEY, v VARCHAR(10) NULL)",
                     {"(1, 1, 'a')", "(2, 2, 'b')"},
                     {Update(1, {{col, "1"}}, {T("v", "A")}), Delete(2, {{col, "2"}})},
                     {},
                     false});
    }

    // Chinese names (a MySQL name holds characters of the Basic
    // Multilingual Plane only: emoji travel as values).
    v.push_back({"表 名",
                 "(rid INT NOT NULL, `名字` VARCHAR(10) NOT NULL PRIMARY KEY, `值` VARCHAR(10) NULL)",
                 {"(1, '张三', '😀')", "(2, '李四', '中')"},
                 {Update(1, {{"名字", "张三"}}, {T("值", "改😀")}), Insert(3, {T("名字", "王五😀"), T("值", "新")})},
                 {},
                 false});

    // Names that differ in letter case only: the edits of "case" leave "Case"
    // alone.
    v.push_back({"case",
                 "(rid INT NOT NULL, k INT NOT NULL PRIMARY KEY, v VARCHAR(10) NULL)",
                 {"(1, 1, 'lower')", "(2, 2, 'lower2')"},
                 {Update(1, {{"k", "1"}}, {T("v", "changed")}), Delete(2, {{"k", "2"}}),
                  Insert(3, {L("k", "3", "3"), T("v", "new")})},
                 "CREATE TABLE `Case` (rid INT NOT NULL, k INT NOT NULL PRIMARY KEY, v VARCHAR(10) NULL);"
                 " INSERT INTO `Case` VALUES (1, 1, 'upper'), (2, 2, 'upper2');",
                 false});

    // Defaults, an explicit empty text and NULL, the text "NULL".
    v.push_back({"auto inc",
                 "(id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, rid INT NOT NULL, v VARCHAR(20) NULL DEFAULT 'x',"
                 " w VARCHAR(20) NULL DEFAULT 'z')",
                 {},
                 {CliOnly(Insert(1, {T("v", ""), L("w", "", "NULL")})),
                  Insert(2, {}),
                  CliOnly(Insert(3, {T("v", "NULL")})),
                  CliOnly(Refused(Insert(4, {T("w", "<Null>")}), "<Null>")),
                  CliOnly(Update(1, {{"id", "1"}}, {T("w", "NULL")})),
                  Update(2, {{"id", "2"}}, {T("v", "two")})},
                 {},
                 false});

    // Defaults of every kind, AUTO_INCREMENT, generated columns and a
    // column's own character set: what the create form must write again.
    v.push_back({"defaults",
                 "(id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, rid INT NOT NULL,"
                 " t1 VARCHAR(30) NOT NULL DEFAULT 'CURRENT_TIMESTAMP',"
                 " t2 TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,"
                 " e INT NULL DEFAULT (1+1), s VARCHAR(10) NOT NULL DEFAULT '', g INT AS (e * 2) VIRTUAL,"
                 " gs VARCHAR(20) AS (CONCAT(s, 'x')) STORED,"
                 " c VARCHAR(10) CHARACTER SET latin1 COLLATE latin1_bin NULL DEFAULT 'é')"
                 " DEFAULT CHARSET=utf8mb4 COMMENT='it''s'",
                 {"(1, 1, 'a', '2024-01-01 00:00:00', 3, 's', DEFAULT, DEFAULT, 'c')"},
                 {Update(1, {{"id", "1"}}, {T("t2", "2024-01-02 03:04:05"), L("e", "5", "5"), T("c", "é")}),
                  Insert(2, {T("t2", "2024-01-01 00:00:00"), T("s", "new")})},
                 {},
                 false,
                 "id, rid, t1, t2, e, s, c"});

    // Binary values of columns that are no key.
    v.push_back({"blobs",
                 "(rid INT NOT NULL PRIMARY KEY, bl BLOB NULL, bn BINARY(4) NULL)",
                 {"(1, X'00275CFF', X'41')", "(2, NULL, NULL)"},
                 {Update(1, {{"rid", "1"}}, {L("bl", "0xFF00", "X'FF00'"), L("bn", "0x4243", "X'4243'")}),
                  Update(2, {{"rid", "2"}}, {L("bl", "0x", "X''")}),
                  Refused(Update(1, {{"rid", "1"}}, {T("bl", "hello")}), "十六进制")},
                 {},
                 false});
    return v;
}

}  // namespace

// Wraps the bytes in a hex literal with a utf8mb4 introducer, so quotes and backslashes never
// appear inside the literal and it reads the same with or without NO_BACKSLASH_ESCAPES; "it's"
// gives _utf8mb4 X'69742773'.
std::string Text(std::string_view text) { return "_utf8mb4 X'" + HexDigits(text) + "'"; }

// Quotes a name in backquotes and doubles each backquote inside it: double` gives `double```.
std::string Name(std::string_view name) {
    std::string out = "`";
    for (char c : name) {
        if (c == '`') out += '`';
        out += c;
    }
    return out + "`";
}

const std::vector<Table>& Tables() {
    // The function-local static is built on the first call only, with initialization made
    // thread-safe by the language, so every caller shares one list.
    static const std::vector<Table> v = Make();
    return v;
}

std::string Reference(const Table& t, const Edit& e) {
    // A refused edit has no reference statement, and callers get empty text.
    if (!e.refused.empty()) return {};
    const std::string tab = Name(t.name);
    // Rows are addressed by rid, not by the edit's key, so the reference does not depend on how
    // the key is written.
    const std::string where = " WHERE rid = " + std::to_string(e.rid);
    std::string sets;
    // Assignments are joined with commas: Update(2, key, {T("v", "t")}) on table x gives UPDATE
    // `x` SET `v` = _utf8mb4 X'74' WHERE rid = 2;
    for (const auto& c : e.set) sets += (sets.empty() ? "" : ", ") + Name(c.col) + " = " + c.ref;
    switch (e.kind) {
    case Edit::Kind::Update:
    // SetNull cells carry NULL as their literal, so they share the UPDATE form.
    case Edit::Kind::SetNull: return "UPDATE " + tab + " SET " + sets + where + ";";
    case Edit::Kind::Delete: return "DELETE FROM " + tab + where + ";";
    // Columns and literals are listed in cell order; for edits built by Insert the rid cell keeps
    // both lists non-empty.
    case Edit::Kind::Insert: {
        std::string cols, vals;
        for (const auto& c : e.set) {
            cols += (cols.empty() ? "" : ", ") + Name(c.col);
            vals += (vals.empty() ? "" : ", ") + c.ref;
        }
        return "INSERT INTO " + tab + " (" + cols + ") VALUES (" + vals + ");";
    }
    }
    // Reached only for a kind outside the four cases.
    return {};
}

std::string CaseName(const CaseParam& param) {
    // For (3, NoBackslashEscapes) this gives T3_NoBackslashEscapes, made only of letters, digits
    // and underscores as test parameter names need.
    return "T" + std::to_string(std::get<0>(param)) +
           (std::get<1>(param) == Mode::NoBackslashEscapes ? "_NoBackslashEscapes" : "_Default");
}

std::string CreateSql(const Table& t) {
    // All statements go out as one string: the create, one multi-row INSERT if there are seed
    // rows, the table's setup text, then a canary table with one row.
    std::string sql = "CREATE TABLE " + Name(t.name) + " " + t.body + ";";
    if (!t.rows.empty()) {
        sql += " INSERT INTO " + Name(t.name) + " VALUES ";
        for (std::size_t i = 0; i < t.rows.size(); ++i) sql += (i ? ", " : "") + t.rows[i];
        sql += ";";
    }
    // The setup text follows directly after the last semicolon, so it must begin with a statement
    // of its own, as the one for case does.
    return sql + t.setup + " CREATE TABLE canary (x INT); INSERT INTO canary VALUES (1);";
}

std::vector<std::string> TableNames(const Table& t) {
    std::vector<std::string> v = {t.name, "canary"};
    // The case table also lists the Case table its setup creates, so a change to either shows in
    // the checksums.
    if (t.name == "case") v.push_back("Case");
    return v;
}

std::string Root(const std::string& db, const std::string& sql) { return kelvo_it::MustRootSql(sql, db); }

std::string Snapshot(const std::string& db, const std::vector<std::string>& tables) {
    using kelvo_it::StackValue;
    // The options aim at text that is equal for equal content: blobs in hex, one INSERT per row,
    // rows in primary key order, no comments or dump date.
    std::vector<std::string> argv = {"mariadb-dump", "--no-defaults", "--socket=" + StackValue("KELVO_STACK_DB_SOCKET"),
                                     "--user=root", "--hex-blob", "--compact", "--skip-extended-insert",
                                     "--skip-comments", "--skip-dump-date", "--order-by-primary",
                                     "--default-character-set=utf8mb4"};
    // The three listed tables are left out of the dump.
    for (const char* t : {"kvddbinf", "kvdtabinf", "kvdcolinf"}) argv.push_back("--ignore-table=" + db + "." + t);
    argv.push_back(db);
    // The root password reaches the tool through MYSQL_PWD in the environment, not on the command
    // line.
    kelvo_it::RunResult r = kelvo_it::RunCmd(argv, "", {"MYSQL_PWD=" + StackValue("KELVO_STACK_DB_ROOT_PWD")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // One statement for all checksums; the database's name taken out.
    std::string sql = "CHECKSUM TABLE ";
    for (std::size_t i = 0; i < tables.size(); ++i) sql += (i ? ", " : "") + Name(tables[i]);
    std::string sums;
    // Everything up to the first '.' of each checksum line is cut off, dropping the database name
    // so the sums of two databases compare equal.
    for (const auto& line : kelvo_it::Lines(Root(db, sql + ";"))) sums += line.substr(line.find('.') + 1) + "\n";
    // The result is the dump text, a marker line, then one line per table checksum.
    return r.out + "-- checksums\n" + sums;
}

const char* const kNbeUser = "kelvo_nbe";
const char* const kNbePwd = "Nbe-pwd-1";

void PrepareNbeAccount(const std::string& db) {
    const std::string user = kNbeUser, pwd = kNbePwd;
    // The account is made for both host forms, and IF NOT EXISTS lets repeated calls pass.
    // init_connect runs at each new connection: when CURRENT_USER() starts with the ten characters
    // kelvo_nbe@ (nine of name plus the at sign), NO_BACKSLASH_ESCAPES is added to the global
    // sql_mode; any other user keeps its session mode. Rights cover the given database only.
    Root("", "CREATE USER IF NOT EXISTS '" + user + "'@'127.0.0.1' IDENTIFIED BY '" + pwd + "';"
             " CREATE USER IF NOT EXISTS '" + user + "'@'localhost' IDENTIFIED BY '" + pwd + "';"
             " SET GLOBAL init_connect = \"SET SESSION sql_mode = IF(LEFT(CURRENT_USER(), 10) = 'kelvo_nbe@',"
             " CONCAT(@@GLOBAL.sql_mode, ',NO_BACKSLASH_ESCAPES'), @@SESSION.sql_mode)\";"
             " GRANT ALL ON `" + db + "`.* TO '" + user + "'@'127.0.0.1';"
             " GRANT ALL ON `" + db + "`.* TO '" + user + "'@'localhost';");
}

std::string NbeGatewayUrl() {
    using kelvo_it::StackValue;
    // With the JSP front the stack URL is used as it is.
    if (kelvo_it::JspFront()) return StackValue("KELVO_STACK_URL");
    // Written once per test process (one front each), under a name of its
    // own: a copy rewritten while a worker reads it would be read half.
    static std::string url;
    // The URL made on the first call is returned for the rest of the process.
    if (!url.empty()) return url;
    const std::string root = StackValue("KELVO_STACK_WEB_ROOT");
    std::string text = kelvotest::ReadBytes(root + "/" + kelvo_it::GatewayFile());
    // The copy differs from the served file only in this define, switched from true to false; if
    // the define is not found the expectation fails and the file is served unchanged.
    const std::string keep = "define(\"KELVO_REUSE_CONNECTIONS\", true);";
    const std::size_t p = text.find(keep);
    EXPECT_NE(p, std::string::npos) << "the served gateway keeps no sessions?";
    if (p != std::string::npos) text.replace(p, keep.size(), "define(\"KELVO_REUSE_CONNECTIONS\", false);");
    // The name carries the process id, so parallel test processes each serve their own copy.
    url = kelvo_it::ServeCopy(root, StackValue("KELVO_STACK_URL"), "hostile-nbe-" + std::to_string(getpid()),
                              kelvo_it::GatewayFile(), text);
    return url;
}

void TwinTables::MakeTwins(const std::string& prefix) {
    // The mode letter is n or d: table index 4 in NoBackslashEscapes mode with prefix p gives the
    // names p4na and p4nb to FreshDatabase.
    const std::string n = std::to_string(std::get<0>(GetParam())) + (Nbe() ? "n" : "d");
    dbA = kelvo_it::FreshDatabase(prefix + n + "a");
    dbB = kelvo_it::FreshDatabase(prefix + n + "b");
    // Both databases get the same tables and rows, so they start equal.
    for (const auto& db : {dbA, dbB}) Root(db, CreateSql(T()));
    // Only dbA is granted to the NBE account.
    if (Nbe()) PrepareNbeAccount(dbA);
}

void TwinTables::TearDown() {
    // An empty dbA means MakeTwins never ran, so there is nothing to report.
    if (dbA.empty()) return;
    std::cout << label_ << ": " << kelvo_it::Front() << (Nbe() ? " no-backslash-escapes " : " default ") << T().name
              << ": statements " << statements << ", refused " << refused.size();
    // r is a copy, so line breaks become spaces for one-line output without changing refused.
    for (auto r : refused) {
        for (char& ch : r)
            if (ch == '\r' || ch == '\n') ch = ' ';
        std::cout << " [" << r << "]";
    }
    std::cout << std::endl;
}

}  // namespace hostile
