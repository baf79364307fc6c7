// The export writers (CSV, JSON, SQL INSERT statements) on the edge cases
// of their forms, the proposal of a table name from a statement, and the
// export file that is never left half-written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "dialect/KelvoDialect.h"
#include "export/KelvoExport.h"
#include "export/KelvoExportRun.h"

namespace {

using kelvo::ExportColumn;
using kelvo::ExportFormat;

enum { MSSQL = 1, ORA = 2, MYSQL = 9 };

struct Cell {
    const char* text;  // nullptr: NULL
};

// One result through a writer: its whole text, or "ERROR: " and why.
std::string Write(ExportFormat f, const std::vector<ExportColumn>& cols, const std::vector<std::vector<Cell>>& rows,
                  const kelvo::ExportOptions& o = {}) {
    auto w = kelvo::MakeExportWriter(f, o);
    if (!w->Header(cols)) return "ERROR: " + w->Error();
    for (const auto& r : rows) {
        std::vector<std::string_view> v;
        std::vector<bool> n;
        for (const Cell& c : r) {
            v.push_back(c.text ? std::string_view(c.text) : std::string_view());
            n.push_back(c.text == nullptr);
        }
        if (!w->Row(v, n)) return "ERROR: " + w->Error();
    }
    if (!w->Footer(0)) return "ERROR: " + w->Error();
    return w->Buffer();
}

TEST(ExportCsv, NullEmptyQuotesAndLineBreaks) {
    struct {
        std::vector<Cell> row;
        const char* line;
    } cases[] = {
        {{{nullptr}, {""}}, ",\"\""},                      // NULL bare, empty text quoted
        {{{"a,b"}, {"say \"hi\""}}, "\"a,b\",\"say \"\"hi\"\"\""},
        {{{"line\nbreak"}, {"cr\rhere"}}, "\"line\nbreak\",\"cr\rhere\""},
        {{{"C:\\new"}, {"中文 😀"}}, "C:\\new,中文 😀"},  // backslash and non-ASCII as they are
        {{{"NULL"}, {" lead"}}, "NULL, lead"},            // the word NULL is text
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Write(ExportFormat::Csv, {{"a", "200"}, {"b", "200"}}, {c.row}), std::string("a,b\r\n") + c.line + "\r\n")
            << c.line;
    }
    EXPECT_EQ(Write(ExportFormat::Csv, {{"x,y", "200"}, {"", "200"}}, {}), "\"x,y\",\"\"\r\n");
}

TEST(ExportJson, ValuesByColumnType) {
    struct {
        const char* type;
        Cell value;
        nlohmann::json expect;
    } cases[] = {
        {"3", {"42"}, 42},
        {"20", {"-9223372036854775808"}, INT64_MIN},
        {"21", {"18446744073709551615"}, UINT64_MAX},
        {"3", {"not a number"}, "not a number"},
        {"5", {"1.5"}, 1.5},
        {"4", {"-2.5e-3"}, -0.0025},
        {"131", {"12345678901234567890.123456789"}, "12345678901234567890.123456789"},  // no digit lost
        {"6", {"19.99"}, "19.99"},
        {"11", {"1"}, true},
        {"11", {"False"}, false},
        {"135", {"2024-02-29 23:59:59"}, "2024-02-29 23:59:59"},
        {"205", {"0x00FF41"}, "AP9B"},  // base64 of the bytes 00 FF 41
        {"204", {"0x"}, ""},
        {"128", {"raw"}, "cmF3"},  // a gateway that sends the bytes themselves
        {"200", {"NULL"}, "NULL"},
        {"200", {""}, ""},
        {"200", {nullptr}, nullptr},
        {"3", {nullptr}, nullptr},
        {"201", {"q\"b\\n\nt\t中文😀\x01"}, "q\"b\\n\nt\t中文😀\x01"},
    };
    for (const auto& c : cases) {
        const std::string text = Write(ExportFormat::Json, {{"v", c.type, 10}}, {{c.value}});
        ASSERT_EQ(text.rfind("{", 0), 0u) << text;
        const nlohmann::json j = nlohmann::json::parse(text);
        EXPECT_EQ(j["rows"][0][0], c.expect) << c.type << " " << (c.value.text ? c.value.text : "NULL");
        EXPECT_EQ(j["fields"][0]["type"], c.type);
    }
}

TEST(ExportJson, ShapeAndRefusedText) {
    EXPECT_EQ(Write(ExportFormat::Json, {{"id", "3", 11}, {"t", "200", 5}}, {{{"1"}, {"a"}}, {{"2"}, {nullptr}}}),
              "{\"fields\":[{\"name\":\"id\",\"type\":\"3\",\"size\":11},{\"name\":\"t\",\"type\":\"200\",\"size\":5}],"
              "\"rows\":[[1,\"a\"],[2,null]],\"rowsAffected\":0}\n");
    // Bytes that are no UTF-8 cannot be JSON text: refused, not mangled.
    EXPECT_EQ(Write(ExportFormat::Json, {{"t", "200"}}, {{{"ok"}}, {{"bad \xff"}}}).rfind("ERROR: ", 0), 0u);
}

TEST(ExportSql, LiteralsAndNamesPerSystem) {
    const std::vector<ExportColumn> cols = {{"id", "3"}, {"it's `x`", "200"}, {"b", "205"}, {"d", "131"}};
    struct {
        int system;
        std::vector<Cell> row;
        const char* statement;
    } cases[] = {
        // A text holding a backslash reads the same in every escaping mode
        // of the server as its bytes.
        {MYSQL, {{"1"}, {"O'Brien \\ end\\"}, {"0x00FF"}, {"1.50"}},
         "INSERT INTO `a``b` (`id`, `it's ``x```, `b`, `d`) VALUES (1, _utf8mb4 X'4F27427269656E205C20656E645C', "
         "X'00FF', 1.50);\n"},
        {MYSQL, {{nullptr}, {"NULL"}, {nullptr}, {"-3"}},
         "INSERT INTO `a``b` (`id`, `it's ``x```, `b`, `d`) VALUES (NULL, 'NULL', NULL, -3);\n"},
        // A value that is no number is quoted, never written bare.
        {MYSQL, {{"1; drop table t"}, {"中文\n😀"}, {"0xZZ"}, {""}},
         "INSERT INTO `a``b` (`id`, `it's ``x```, `b`, `d`) VALUES ('1; drop table t', '中文\n😀', '0xZZ', '');\n"},
        // The client that reads the file back would drop a CR before a LF:
        // such a text goes as its bytes too.
        {MYSQL, {{"4"}, {"a\r\nb\x1a"}, {"0x"}, {"0"}},
         "INSERT INTO `a``b` (`id`, `it's ``x```, `b`, `d`) VALUES (4, _utf8mb4 X'610D0A621A', X'', 0);\n"},
        {MSSQL, {{"2"}, {"a\\'b"}, {"0xABCD"}, {"0"}},
         "INSERT INTO [a`b] ([id], [it's `x`], [b], [d]) VALUES (2, 'a\\''b', 0xABCD, 0);\n"},
        {ORA, {{"3"}, {""}, {"0x01"}, {nullptr}},
         "INSERT INTO \"a`b\" (\"id\", \"it's `x`\", \"b\", \"d\") VALUES (3, '', HEXTORAW('01'), NULL);\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Write(ExportFormat::Sql, cols, {c.row}, {"a`b", c.system}), c.statement) << c.system;
    }
    EXPECT_EQ(Write(ExportFormat::Sql, cols, {}, {"", MYSQL}).rfind("ERROR: ", 0), 0u);
    // A system without quote characters takes plain names only.
    EXPECT_EQ(Write(ExportFormat::Sql, {{"id", "3"}}, {}, {"t; drop", 0}).rfind("ERROR: ", 0), 0u);
    EXPECT_EQ(Write(ExportFormat::Sql, {{"id", "3"}}, {{{"7"}}}, {"t1", 0}), "INSERT INTO t1 (id) VALUES (7);\n");
    // MySQL writes a FLOAT of a result with six digits: no statement would
    // store the value that is stored.
    const std::string f = Write(ExportFormat::Sql, {{"f", "4"}}, {{{"16777200"}}}, {"t1", MYSQL});
    EXPECT_EQ(f.rfind("ERROR: f: ", 0), 0u) << f;
    // A table's browse names the column's type: its FLOAT is read exactly.
    EXPECT_EQ(Write(ExportFormat::Sql, {{"f", "float"}, {"b", "varbinary(4)"}, {"n", "bit(8)"}},
                    {{{"16777216"}, {"0x41"}, {"0x05"}}}, {"t1", MYSQL}),
              "INSERT INTO `t1` (`f`, `b`, `n`) VALUES (16777216, X'41', 5);\n");
}

TEST(ExportTable, SingleTableOfASimpleSelect) {
    struct {
        const char* sql;
        const char* table;
    } cases[] = {
        {"select * from t", "t"},
        {"  SELECT a, b FROM `db`.`we``ird` WHERE x = 1 ORDER BY a", "we`ird"},
        {"select * from t as x order by 1;", "t"},
        {"select * from 中文表 x where a in (select b from other)", "中文表"},
        {"select 'from x', `from` from t", "t"},
        {"select * from t1 join t2 on t1.a = t2.a", ""},
        {"select * from t1, t2", ""},
        {"select * from (select 1) x", ""},
        {"select * from t; select * from u", ""},
        {"select 1", ""},
        {"update t set a = 1", ""},
        {"select * from t union select * from u", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(kelvo::SingleTableOf(c.sql), c.table) << c.sql;
}

TEST(ExportFile, NothingHalfWritten) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kelvo_export_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string target = (dir / "out.csv").string();
    auto files = [&] {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    };
    {
        kelvo::ExportFile f;
        ASSERT_TRUE(f.Open(target)) << f.Error();
        ASSERT_TRUE(f.Write("half"));
        EXPECT_EQ(files().size(), 1u);
        f.Discard();
    }
    EXPECT_TRUE(files().empty());
    {
        kelvo::ExportFile f;  // left without Commit: removed
        ASSERT_TRUE(f.Open(target));
        ASSERT_TRUE(f.Write("half"));
    }
    EXPECT_TRUE(files().empty());
    std::ofstream(target) << "old";
    ::chmod(target.c_str(), 0640);
    {
        kelvo::ExportFile f;
        ASSERT_TRUE(f.Open(target));
        ASSERT_TRUE(f.Write("new,text\r\n"));
        ASSERT_TRUE(f.Commit()) << f.Error();
    }
    EXPECT_EQ(files(), std::vector<std::string>{"out.csv"});
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new,text\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the old file's permissions
    kelvo::ExportFile bad;
    EXPECT_FALSE(bad.Open((dir / "no" / "such" / "x.csv").string()));
    EXPECT_FALSE(bad.Error().empty());
    fs::remove_all(dir);
}

}  // namespace
