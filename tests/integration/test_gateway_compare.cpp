// The PHP and the JSP gateway for MySQL, side by side on the private stack:
// the same requests to both must bring the same answers (head, field
// descriptions, every value: NULL, numbers, decimals, dates and times,
// binary, Chinese and emoji text), so that the client reads a database the
// same through either kind. The differences that are there on purpose are
// compared apart, each with its reason (how a failure is worded, which kind
// and web server a gateway names); any other difference fails.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "stack.h"

using namespace kelvo_it;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// An answer taken apart: the failure text (empty on success), the head, the
// field descriptions and the rows, each row as its cells in order.
struct Answer {
    std::string failure;
    std::string head;
    std::vector<std::string> fields;
    std::vector<std::vector<std::string>> rows;
    std::string rest;   // anything after the rows
};

std::string Between(const std::string& text, const std::string& open, const std::string& close, std::size_t& at) {
    auto b = text.find(open, at);
    if (b == std::string::npos) return {};
    b += open.size();
    auto e = text.find(close, b);
    if (e == std::string::npos) return {};
    at = e + close.size();
    return text.substr(b, e - b);
}

Answer Parse(const std::string& text) {
    Answer a;
    if (text.rfind("OK", 0) != 0) {
        a.failure = text;
        return a;
    }
    std::size_t at = 0;
    a.head = Between(text, "<Head>", "</Head>", at);
    std::size_t f = at;
    const std::string fields = Between(text, "<Fields>", "</Fields>", f);
    if (!fields.empty() || text.find("<Fields></Fields>", at) != std::string::npos) at = f;
    for (std::size_t p = 0; (p = fields.find("<Field ", p)) != std::string::npos;) {
        auto e = fields.find('>', p);
        a.fields.push_back(fields.substr(p, e - p + 1));
        p = e;
    }
    for (;;) {
        std::size_t r = at;
        if (text.compare(at, 10, "<RowValue>") != 0) break;
        const std::string row = Between(text, "<RowValue>", "</RowValue>", r);
        at = r;
        std::vector<std::string> cells;
        for (int i = 0;; ++i) {
            const std::string tag = "~" + std::to_string(i) + "_";
            std::size_t c = 0;
            if (row.find("<" + tag + ">") == std::string::npos) break;
            cells.push_back(Between(row, "<" + tag + ">", "</" + tag + ">", c));
        }
        a.rows.push_back(cells);
    }
    a.rest = text.substr(at);
    return a;
}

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

// One stack database for the whole comparison, both gateways on it. CTest
// runs each test in a process of its own, several at once: each process
// has a database of its own, or one would drop the table another reads.
class GatewayCompare : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        db_ = new std::string(FreshDatabase("compare_" + std::to_string(::getpid())));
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
    static void TearDownTestSuite() {
        Sql("", "DROP DATABASE IF EXISTS " + *db_);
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
        const Answer a = Parse(php), b = Parse(jsp);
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
    auto schema = [](int n, const std::vector<std::string>& rest) {
        Fields f = {{"Schema", std::to_string(n)}, {"TotalRest", std::to_string(static_cast<int>(rest.size()) - 1)}};
        for (std::size_t i = 0; i < rest.size(); ++i) f.emplace_back("Rest" + std::to_string(i), rest[i]);
        return f;
    };
    Compare("tables", "S", "", schema(20, {"Empty", "Empty", "Empty", "Empty"}));
    Compare("columns", "S", "", schema(4, {"Empty", "Empty", "v", "Empty"}));
    Compare("indexes", "S", "", schema(12, {"Empty", "Empty", "Empty", "Empty", "v"}));
    Compare("primary keys", "S", "", schema(28, {"Empty", "Empty", "v"}));
    Compare("types", "S", "", schema(22, {"Empty"}));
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
