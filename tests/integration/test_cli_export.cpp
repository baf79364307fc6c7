// kelvo-cli's export forms against the private stack, each compared with
// what MariaDB itself says about the same rows: the CSV with the mariadb
// client's --batch output (unescaped, NULL told by a flag column), the
// JSON with the server's JSON_ARRAY of each row, and the SQL statements
// re-imported by the mariadb client into a second database, which then
// holds the same table (CHECKSUM TABLE and every row). The result is read
// in slices of two rows, so that every page after the first comes through
// the recordset's continuation. --output leaves no file behind a failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "stack.h"

using namespace kelvo_it;

namespace {

using Row = std::vector<std::optional<std::string>>;

const char* kCreate =
    "CREATE TABLE t (id INT NOT NULL PRIMARY KEY, txt VARCHAR(100) NULL, note TEXT NULL,"
    " amount DECIMAL(30,10) NULL, f DOUBLE NULL, bin VARBINARY(20) NULL, d DATETIME NULL,"
    " big BIGINT UNSIGNED NULL) DEFAULT CHARSET=utf8mb4;";

const char* kRows =
    "INSERT INTO t VALUES"
    " (1, NULL, '', 12345678901234567890.0123456789, 1.5, 0x00FF41, '2024-02-29 23:59:59', 18446744073709551615),"
    " (2, 'O''Brien \"q\"', 'back\\\\slash\\\\', -0.5, NULL, NULL, NULL, 0),"
    " (3, 'line\\nbreak\\r\\nend', 'tab\\there, comma', NULL, -2.25e10, X'', NULL, NULL),"
    " (4, '中文', '😀 emoji', 0, 0, NULL, '1999-12-31 00:00:00', 7),"
    " (5, 'NULL', ',', NULL, NULL, 0x27, NULL, NULL);";

const char* kSelect = "SELECT id, txt, note, amount, f, bin, d, big FROM t ORDER BY id";

RunResult Cli(const std::string& db, std::vector<std::string> args) {
    args.insert(args.begin(), {"--lang", "1033", "--rows-per-comm", "2"});
    return StackCli(KELVO_CLI, db, args);
}

// RFC 4180: fields separated by commas, records by CRLF; a quoted field
// may hold anything, "" is a quote; an empty field without quotes is NULL.
std::vector<Row> ReadCsv(const std::string& s) {
    std::vector<Row> rows;
    Row row;
    std::size_t i = 0;
    while (i < s.size()) {
        std::optional<std::string> field;
        if (s[i] == '"') {
            std::string v;
            for (++i; i < s.size(); ++i) {
                if (s[i] == '"') {
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        v += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s[i];
            }
            field = v;
        } else {
            std::size_t e = s.find_first_of(",\r", i);
            if (e == std::string::npos) e = s.size();
            if (e > i) field = s.substr(i, e - i);
            i = e;
        }
        row.push_back(field);
        if (i < s.size() && s[i] == ',') {
            ++i;
            continue;
        }
        EXPECT_EQ(s.substr(i, 2), "\r\n") << "at " << i;
        i += 2;
        rows.push_back(row);
        row.clear();
    }
    return rows;
}

// A cell of the mariadb client's --batch output without its escapes.
std::string Unescape(const std::string& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const char c = v[++i];
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c == '0' ? '\0' : c;
    }
    return out;
}

class CliExport : public ::testing::Test {
protected:
    CliExport() {
        db = FreshDatabase("cli_export_" + TestTag());
        RunResult r = RootSql(std::string(kCreate) + kRows, db);
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }
    std::string db;
};

TEST_F(CliExport, CsvIsWhatTheMariadbClientReads) {
    RunResult r = Cli(db, {"--format", "csv", "-e", kSelect});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Row> csv = ReadCsv(r.out);

    // The same rows through the mariadb client: every column with a flag
    // that tells NULL from the text "NULL"; binary values as the gateway
    // writes them.
    RunResult m = Sql(db,
                      "SELECT id, id IS NULL, txt, txt IS NULL, note, note IS NULL, amount, amount IS NULL, f, f IS NULL,"
                      " CONCAT('0x', HEX(bin)), bin IS NULL, d, d IS NULL, big, big IS NULL FROM t ORDER BY id;");
    ASSERT_EQ(m.exitCode, 0) << m.err;
    std::vector<std::string> lines = Lines(m.out);
    ASSERT_EQ(lines.size(), 6u) << m.out;
    ASSERT_EQ(csv.size(), 6u) << r.out;
    EXPECT_EQ(csv[0], (Row{"id", "txt", "note", "amount", "f", "bin", "d", "big"}));
    for (std::size_t k = 1; k < lines.size(); ++k) {
        std::vector<std::string> cells = Cells(lines[k]);
        ASSERT_EQ(cells.size(), 16u) << lines[k];
        Row expect;
        for (std::size_t c = 0; c < cells.size(); c += 2)
            expect.push_back(cells[c + 1] == "1" ? std::nullopt : std::optional<std::string>(Unescape(cells[c])));
        EXPECT_EQ(csv[k], expect) << "row " << k;
    }
    // NULL and empty text apart, as the help says.
    EXPECT_NE(r.out.find("\r\n1,,\"\",12345678901234567890.0123456789,"), std::string::npos) << r.out;
}

TEST_F(CliExport, JsonIsTheServersJsonArray) {
    RunResult r = Cli(db, {"--format", "json", "-e", kSelect});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const nlohmann::json ours = nlohmann::json::parse(r.out);
    ASSERT_EQ(ours["rows"].size(), 5u) << r.out;

    // Decimals are strings (every digit kept), binary values base64.
    RunResult m = RootSql("SELECT JSON_ARRAY(id, txt, note, CAST(amount AS CHAR), f, TO_BASE64(bin), d, big)"
                          " FROM t ORDER BY id;",
                          db);
    ASSERT_EQ(m.exitCode, 0) << m.err;
    std::vector<std::string> lines = Lines(m.out);
    ASSERT_EQ(lines.size(), 5u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const nlohmann::json server = nlohmann::json::parse(lines[k]);
        EXPECT_EQ(ours["rows"][k], server) << "row " << k + 1 << ": " << lines[k];
    }
    EXPECT_TRUE(ours["rows"][0][7].is_number_unsigned());
    EXPECT_TRUE(ours["rows"][1][1].is_string());
    EXPECT_TRUE(ours["rows"][0][1].is_null());
    EXPECT_EQ(ours["rows"][4][1], "NULL");
}

TEST_F(CliExport, SqlReimportedGivesTheSameTable) {
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / ("kelvo_export_" + TestTag() + "_" + std::to_string(::getpid()) + ".sql");
    fs::remove(file);
    RunResult r = Cli(db, {"--format", "sql", "--output", file.string(), "-e", kSelect});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::ifstream in(file, std::ios::binary);
    const std::string sql((std::istreambuf_iterator<char>(in)), {});
    fs::remove(file);
    EXPECT_NE(sql.find("INSERT INTO `t` (`id`, `txt`"), std::string::npos) << sql;
    EXPECT_NE(sql.find("X'00FF41'"), std::string::npos) << sql;

    const std::string db2 = FreshDatabase("cli_export2_" + TestTag());
    RunResult m = RootSql(kCreate, db2);
    ASSERT_EQ(m.exitCode, 0) << m.err;
    m = RootSql(sql, db2);
    ASSERT_EQ(m.exitCode, 0) << m.err;
    auto both = [&](const std::string& q) {
        RunResult a = RootSql(q, db), b = RootSql(q, db2);
        EXPECT_EQ(a.exitCode, 0) << a.err;
        EXPECT_EQ(b.exitCode, 0) << b.err;
        EXPECT_EQ(a.out, b.out) << q;
        EXPECT_FALSE(a.out.empty());
    };
    both("SELECT id, txt, txt IS NULL, note, note IS NULL, amount, f, HEX(bin), bin IS NULL, d, big FROM t ORDER BY id;");
    RunResult a = RootSql("CHECKSUM TABLE t;", db), b = RootSql("CHECKSUM TABLE t;", db2);
    ASSERT_EQ(Cells(Lines(a.out).at(0)).size(), 2u);
    EXPECT_EQ(Cells(Lines(a.out).at(0))[1], Cells(Lines(b.out).at(0))[1]);
}

TEST_F(CliExport, NamesWithQuotesAndEveryCharacterReimportExactly) {
    // Column names that hold a double quote, "<", ">" and "&", and values
    // with the characters a platform's GB18030 maps otherwise: the INSERT
    // statements name the columns as they are and re-create the rows.
    const std::string create = "CREATE TABLE q (id INT PRIMARY KEY, `a\"b` VARCHAR(40), `<c>&amp;` VARCHAR(40),"
                               " `\uE816\uFE10` INT) DEFAULT CHARSET=utf8mb4;";
    RunResult m = RootSql(create + "INSERT INTO q VALUES (1, '\uE78D\uFE10\u9FB4\uE81E', '\U00020087\uE816 é', 7),"
                                   " (2, '\"', '<x>&amp;', NULL);", db);
    ASSERT_EQ(m.exitCode, 0) << m.err;
    RunResult r = Cli(db, {"--format", "sql", "-e", "SELECT * FROM q ORDER BY id"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("INSERT INTO `q` (`id`, `a\"b`, `<c>&amp;`, `\uE816\uFE10`)"), std::string::npos) << r.out;
    const std::string db2 = FreshDatabase("cli_export3_" + TestTag());
    m = RootSql(create, db2);
    ASSERT_EQ(m.exitCode, 0) << m.err;
    m = RootSql(r.out, db2);
    ASSERT_EQ(m.exitCode, 0) << m.err << r.out;
    const std::string q = "SELECT id, HEX(`a\"b`), HEX(`<c>&amp;`), `\uE816\uFE10` FROM q ORDER BY id;";
    RunResult a = RootSql(q, db), b = RootSql(q, db2);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(Lines(a.out).size(), 2u) << a.out;
    EXPECT_EQ(b.out, a.out);
}

TEST_F(CliExport, OutputOnlyWhenTheWholeRunSucceeded) {
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / ("kelvo_export_" + TestTag() + "_" + std::to_string(::getpid()) + ".csv");
    auto leftovers = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(file.parent_path()))
            if (e.path().filename().string().rfind(file.filename().string() + ".", 0) == 0) ++n;
        return n;
    };
    { std::ofstream(file) << "old"; }
    RunResult r = Cli(db, {"--format", "csv", "--output", file.string(), "-e", "SELECT no_such_column FROM t"});
    EXPECT_EQ(r.exitCode, 1);
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    EXPECT_EQ(leftovers(), 0);
    r = Cli(db, {"--format", "csv", "--output", file.string(), "-e", "SELECT id FROM t ORDER BY id"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in2(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in2), {}), "id\r\n1\r\n2\r\n3\r\n4\r\n5\r\n");
    EXPECT_EQ(leftovers(), 0);
    fs::remove(file);

    // INSERT statements need a table: the one a simple select reads, or --table.
    r = Cli(db, {"--format", "sql", "-e", "SELECT a.id FROM t a JOIN t b ON a.id = b.id"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--table"), std::string::npos) << r.err;
    r = Cli(db, {"--format", "sql", "--table", "x`y", "-e", "SELECT id FROM t WHERE id = 5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "INSERT INTO `x``y` (`id`) VALUES (5);\n");
}

}  // namespace
