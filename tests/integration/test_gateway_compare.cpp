// The PHP and the JSP gateway for MySQL, side by side on the private stack:
// the same requests to both must bring the same answers (head, field
// descriptions, every value: NULL, numbers, decimals, dates and times,
// binary, Chinese and emoji text), so that the client reads a database the
// same through either kind. The differences that are there on purpose are
// compared apart, each with its reason (how a failure is worded, which kind
// and web server a gateway names); any other difference fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "stack.h"

using namespace kelvo_it;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The text of a failure without its message: the number in "(n)" when the
// gateway gives one. The two kinds word a database's refusal through
// different client libraries; what the client relies on is that both fail
// and name the server's error number.
std::string FailureCode(const std::string& failure) {
    auto b = failure.find('(');
    auto e = failure.find(')', b == std::string::npos ? 0 : b);
    if (b == std::string::npos || e == std::string::npos) return failure.empty() ? "" : "(no number)";
    return failure.substr(b, e - b + 1);
}

struct Request {
    std::string name;
    Fields extra;       // fields over the statement request's
    std::string opt = "E";
};

// One stack database for each test, both gateways on it: CTest runs the
// tests at once, each in a process of its own.
class GatewayCompare : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = new std::string(FreshDatabase("compare_" + TestTag()));
        RunResult r = Sql(*db_,
                          "CREATE TABLE v ("
                          " id INT PRIMARY KEY, i INT, big BIGINT, ubig BIGINT UNSIGNED, tiny TINYINT(1),"
                          " dec1 DECIMAL(20,6), dec0 DECIMAL(10,0), f FLOAT, d DOUBLE,"
                          " dt DATE, dtm DATETIME, dtm3 DATETIME(3), tm TIME, ts TIMESTAMP NULL, y YEAR,"
                          " c CHAR(5), vc VARCHAR(40), tx TEXT, en ENUM('甲','b'), st SET('x','y'),"
                          " bin VARBINARY(8), bl BLOB, bt BIT(8), js JSON"
                          ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;"
                          "INSERT INTO v VALUES"
                          " (1, 42, -9007199254740993, 18446744073709551615, 1, 1234567.891234, -5, 1.5, 0.1,"
                          "  '2024-02-29', '2024-02-29 23:59:59', '1999-12-31 23:59:59.125', '-838:59:59',"
                          "  '2038-01-19 03:14:07', 2155, 'ab', '中文 GBK 文本', '表情😀𠀀 한 ع', '甲', 'x,y',"
                          "  X'00FF7F80', X'E4B8AD00', b'10100101', '{\"k\": \"值\"}'),"
                          " (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
                          "  NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
                          " (3, -2147483648, 0, 0, 0, -0.000001, 0, -3.25e-10, 1e300, '1000-01-01',"
                          "  '1000-01-01 00:00:00', '2000-01-01 00:00:00.000', '00:00:00', NULL, 1901, '', '',"
                          "  '', 'b', '', X'', X'', b'0', '[]'),"
                          " (4, 7, 7, 7, 7, 7, 7, 7, 7, '2024-01-01', '2024-01-01 00:00:00', NULL, '12:34:56',"
                          "  NULL, 2024, ' sp ', 'tab\\there', 'line\\r\\nbreak', NULL, 'y', X'41', X'41', b'1',"
                          "  'null');"
                          "CREATE TABLE n (id INT PRIMARY KEY, s VARCHAR(20)) ENGINE=InnoDB;");
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    void TearDown() override {
        delete db_;
        db_ = nullptr;
    }

    // The statement request for a gateway kind, with the connection text
    // that kind's client sends.
    static Fields For(bool jsp, const std::string& opt, const std::string& sql, const Fields& extra) {
        Fields f = ExecFields(opt, *db_, sql);
        SetField(f, "Conn", (jsp ? "jdbc:mysql://127.0.0.1:" : "127.0.0.1:") + StackValue("KELVO_STACK_DB_PORT"));
        for (auto& [k, v] : extra) SetField(f, k, v);
        return f;
    }

    // Sends the same request to both gateways and compares the answers part
    // by part.
    static void Compare(const std::string& what, const std::string& opt, const std::string& sql,
                        const Fields& extra = {}) {
        SCOPED_TRACE(what + ": " + sql);
        const std::string php = Post(StackValue("KELVO_STACK_URL"), For(false, opt, sql, extra));
        const std::string jsp = Post(StackValue("KELVO_STACK_JSP_URL"), For(true, opt, sql, extra));
        const ParsedAnswer a = ParseAnswer(php), b = ParseAnswer(jsp);
        if (!a.failure.empty() || !b.failure.empty()) {
            EXPECT_EQ(FailureCode(b.failure), FailureCode(a.failure)) << "PHP: " << php << "\nJSP: " << jsp;
            return;
        }
        EXPECT_EQ(b.head, a.head);
        EXPECT_EQ(b.fields, a.fields);
        ASSERT_EQ(b.rows.size(), a.rows.size()) << "PHP: " << php.substr(0, 2000) << "\nJSP: " << jsp.substr(0, 2000);
        for (std::size_t r = 0; r < a.rows.size(); ++r) {
            ASSERT_EQ(b.rows[r].size(), a.rows[r].size()) << "row " << r + 1;
            for (std::size_t c = 0; c < a.rows[r].size(); ++c) {
                const std::string field = c < a.fields.size() ? a.fields[c] : "column " + std::to_string(c);
                EXPECT_EQ(b.rows[r][c], a.rows[r][c]) << "row " << r + 1 << ", " << field;
            }
        }
        EXPECT_EQ(b.rest, a.rest);
    }

    static std::string* db_;
};

std::string* GatewayCompare::db_ = nullptr;

}  // namespace

TEST_F(GatewayCompare, ValuesOfEveryKind) {
    Compare("every column", "E", "SELECT * FROM v ORDER BY id");
    // Each column alone, so that one difference does not hide the others'
    // field descriptions.
    for (const char* c : {"i", "big", "ubig", "tiny", "dec1", "dec0", "f", "d", "dt", "dtm", "dtm3", "tm", "ts", "y",
                          "c", "vc", "tx", "en", "st", "bin", "bl", "bt", "js"})
        Compare(c, "E", std::string("SELECT ") + c + " FROM v ORDER BY id");
}

TEST_F(GatewayCompare, ExpressionsAndLiterals) {
    Compare("literals", "E",
            "SELECT 1 AS a, -0.5 AS b, 1e300 AS c, 12345678901234567890 AS d, 'x' AS e, '' AS f, NULL AS g,"
            " '中文😀' AS h, X'C3A9' AS i, CAST('2024-02-29' AS DATE) AS j, TIMESTAMP'2024-02-29 01:02:03.5' AS k,"
            " 1 = 1 AS l, CAST(3 AS UNSIGNED) AS m, 2.50 * 2 AS n");
    Compare("functions", "E",
            "SELECT CONCAT('甲', 1) AS a, LENGTH('😀') AS b, CHAR_LENGTH('😀') AS c, HEX('中') AS d,"
            " DATE_FORMAT('2024-02-29', '%Y年%m月') AS e, SUM(id) AS f, AVG(id) AS g, COUNT(*) AS h FROM v");
    Compare("repeated names", "E", "SELECT 1 AS x, 2 AS x, 3 AS X");
    Compare("no rows", "E", "SELECT id, vc FROM v WHERE id < 0");
}

TEST_F(GatewayCompare, CharactersPlatformsMapOtherwiseAndNamesWithQuotes) {
    // The private-use characters the C library has no GB18030 code for, the
    // later Unicode characters it gives their codes to, the ones Java's
    // converter maps otherwise, and lost characters; names that hold the
    // double quote, "<", ">" and "&". Both gateways send the same, and what
    // was stored.
    const std::string chars =
        "\uE78D\uE78E\uE796\uE816\uE817\uE818\uE81E\uE826\uE82B\uE82C\uE831\uE832\uE83B\uE843\uE854"
        "\uE855\uE864\uFE10\uFE12\uFE19\u9FB4\u9FBB\U00020087\U00020089\U000200CC\U000215D7\U0002298F"
        "\U000241FE\u1E3F\uE7C7\uE5E5 é中";
    const std::string sql = "SELECT '" + chars + "' AS `a\"b`, 'x' AS `<x>&amp;`,"
                            " HEX('" + chars + "') AS `c>d`";
    Compare("characters and names", "E", sql);
    const std::string php = Post(StackValue("KELVO_STACK_URL"), For(false, "E", sql, {}));
    const ParsedAnswer a = ParseAnswer(php);
    ASSERT_EQ(a.rows.size(), 1u) << php;
    EXPECT_EQ(a.rows[0][0], chars);
    EXPECT_EQ(a.fields[0].rfind("<Field Name=\"a&quot;b\" ", 0), 0u) << a.fields[0];
    EXPECT_EQ(a.fields[1].rfind("<Field Name=\"&lt;x&gt;&amp;amp;\" ", 0), 0u) << a.fields[1];
    std::string hex;
    for (unsigned char c : chars) {
        char b[3];
        std::snprintf(b, sizeof b, "%02X", c);
        hex += b;
    }
    EXPECT_EQ(a.rows[0][2], hex);
}

TEST_F(GatewayCompare, CountsSlicesResultsAndFailures) {
    // Each gateway starts from the same table: the list empties it first.
    Compare("insert", "E", "INSERT INTO n VALUES (1,'a'),(2,'中')", {{"TotalSQL", "1"}, {"SQL1", "DELETE FROM n"}});
    Compare("update none", "E", "UPDATE n SET s = 'z' WHERE id < 0");
    // The second gateway meets the first one's rows: the key fails the same.
    Compare("duplicate key", "E", "INSERT INTO n VALUES (1,'again')");
    Compare("syntax", "E", "SELEC 1");
    Compare("unknown table", "E", "SELECT * FROM no_such_table");
    for (const char* move : {"0", "2", "4"})
        Compare(std::string("slice from ") + move, "E", "SELECT id, vc FROM v ORDER BY id",
                {{"RowsPerComm", "2"}, {"MoveRows", move}, {"IsNoHeadAndFields", std::string(move) == "0" ? "0" : "1"}});
    const std::string several = "SELECT id FROM v ORDER BY id; SELECT vc FROM v WHERE id = 1; SELECT 'end' AS e";
    for (const char* rs : {"1", "2", "3"}) Compare(std::string("result ") + rs, "E", several, {{"BeginRS", rs}});
    Compare("list and transaction", "E", "SELECT @x + COUNT(*) AS v FROM n",
            {{"TotalSQL", "1"}, {"SQL1", "SET @x = 40"}, {"IsTrans", "-1"}});
    Compare("column-wise", "V", "SELECT vc, id FROM v WHERE vc IS NOT NULL ORDER BY id");
    Compare("trimmed", "E", "SELECT c, vc FROM v WHERE id = 4", {{"IsRemoveSpace", "1"}});
}

TEST_F(GatewayCompare, SchemaRowsets) {
    Compare("tables", "S", "", SchemaFields(20, {"Empty", "Empty", "Empty", "Empty"}));
    Compare("columns", "S", "", SchemaFields(4, {"Empty", "Empty", "v", "Empty"}));
    Compare("indexes", "S", "", SchemaFields(12, {"Empty", "Empty", "Empty", "Empty", "v"}));
    Compare("primary keys", "S", "", SchemaFields(28, {"Empty", "Empty", "v"}));
    Compare("types", "S", "", SchemaFields(22, {"Empty"}));
}

TEST_F(GatewayCompare, GateAndVersion) {
    auto f = For(false, "C", "", {});
    SetField(f, "HandKey", "not-the-key");
    EXPECT_EQ(Post(StackValue("KELVO_STACK_JSP_URL"), f), Post(StackValue("KELVO_STACK_URL"), f));
    const std::string php = Post(StackValue("KELVO_STACK_URL"), {{"Opt", "T"}, {"Debug", "0"}, {"Driver", "MySQL"}});
    const std::string jsp = Post(StackValue("KELVO_STACK_JSP_URL"), {{"Opt", "T"}, {"Debug", "0"}, {"Driver", "MySQL"}});
    EXPECT_EQ(Tag(jsp, "Version"), Tag(php, "Version"));
    // On purpose: each names its own kind and web server.
    EXPECT_EQ(Tag(php, "KelvoScript"), "PHP");
    EXPECT_EQ(Tag(jsp, "KelvoScript"), "JSP");
    EXPECT_NE(Tag(jsp, "WebSite").find("Tomcat"), std::string::npos) << jsp;
    EXPECT_EQ(Tag(jsp, "WebSite").find_first_of("0123456789"), std::string::npos) << "no version numbers: " << jsp;
}
