// The PostgreSQL gateways on the private stack's PostgreSQL 15, spoken to with
// form posts on each web front (php -S, nginx + php-fpm, and in the "jsp."
// run the JSP one on Tomcat): every kind of value as psql prints it, slices,
// several results, statement lists and transactions, statement texts split
// as the server splits them, schema rowsets against the catalogue, the gate
// and the logins, and values that cannot travel. The PHP and the JSP
// gateway are also held against each other, and kelvo-cli against psql.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "WebCopy.h"
#include "pgstack.h"

using namespace kelvo_it;

namespace {

std::string Exec(const std::string& db, const std::string& sql, const Fields& extra = {},
                 const std::string& opt = "E") {
    Fields f = PgFields(opt, db, sql);
    for (auto& [k, v] : extra) SetField(f, k, v);
    return Post(PgUrl(), f);
}

std::string One(const std::string& db, const std::string& sql) {
    RunResult r = Psql(db, sql, {"-t"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
}

std::vector<std::vector<Cell>> PsqlRows(const std::string& db, const std::string& sql) {
    RunResult r = Psql(db, sql);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return CsvRows(r.out);
}

std::string Show(const Cell& c) { return c ? "'" + *c + "'" : "NULL"; }

std::string FieldName(const std::string& field) {
    auto b = field.find("Name=\"");
    if (b == std::string::npos) return {};
    b += 6;
    return field.substr(b, field.find('"', b) - b);
}

std::string FieldType(const std::string& field) {
    auto b = field.find("Type=\"");
    if (b == std::string::npos) return {};
    b += 6;
    return field.substr(b, field.find('"', b) - b);
}

// Holds a gateway answer against psql's CSV of the same statement (its
// first line the column names); byteaColumns are written "0x…" by the gateway.
void ExpectEqualsPsql(const ParsedAnswer& a, const std::vector<std::vector<Cell>>& csv,
                      const std::vector<std::size_t>& byteaColumns = {}) {
    ASSERT_TRUE(a.failure.empty()) << a.failure;
    ASSERT_FALSE(csv.empty());
    ASSERT_EQ(a.fields.size(), csv[0].size());
    for (std::size_t c = 0; c < a.fields.size(); ++c) EXPECT_EQ(FieldName(a.fields[c]), csv[0][c].value_or(""));
    ASSERT_EQ(a.rows.size() + 1, csv.size());
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
        ASSERT_EQ(a.rows[r].size(), csv[r + 1].size()) << "row " << r + 1;
        for (std::size_t c = 0; c < a.rows[r].size(); ++c) {
            Cell want = csv[r + 1][c];
            for (std::size_t b : byteaColumns)
                if (b == c) want = ByteaGatewayForm(want);
            EXPECT_EQ(Show(a.rows[r][c]), Show(want)) << "row " << r + 1 << ", " << a.fields[c];
        }
    }
}

// A copy of this run's PostgreSQL gateway (GatewayCopy) with the stack's
// handshake, the failure limit limit and the constants in set. On the farm
// the copy keeps its state in the servers' shared Redis, as the stack's own
// copies do; with its own folders each server would count only the
// failures it saw.
std::string PgGatewayCopy(const std::string& name, int limit, Fields set = {}) {
    if (Front() == "farm") {
        set.emplace_back("KELVO_REDIS", "\"unix://" + StackValue("KELVO_STACK_REDIS_SOCKET") + "\"");
        set.emplace_back("KELVO_REDIS_PASSWORD", "\"" + StackValue("KELVO_STACK_REDIS_PWD") + "\"");
    }
    return GatewayCopy(name, limit, StackValue("KELVO_STACK_HANDKEY"), set,
                       JspFront() ? "kelvo_pgsql.jsp" : "kelvo_pgsql.php", StackValue("KELVO_STACK_WEB_ROOT"), PgUrl());
}

const char* kKinds =
    "CREATE TABLE k (id int PRIMARY KEY, i2 smallint, i4 integer, i8 bigint, num numeric(30,10), f4 real,"
    " f8 double precision, b boolean, d date, t time, ttz timetz, ts timestamp, tstz timestamptz, iv interval,"
    " by bytea, arr int[], tarr text[], js json, jb jsonb, u uuid, tx text, vc varchar(40), ch char(5));\n"
    "INSERT INTO k VALUES"
    " (1, 32767, 2147483647, 9223372036854775807, 12345678901234567890.0123456789, 3.4028235e38, 0.1, true,"
    "  '2024-02-29', '23:59:59.999999', '12:00:00+05:30', '1999-12-31 23:59:59.123456', '2024-02-29 12:00:00+08',"
    "  '1 year 2 mons 3 days 04:05:06.789', '\\x00ff7f80', '{1,NULL,3}', '{\"a,b\",\"c\\\"d\",NULL}',"
    "  '{\"k\": \"值\", \"n\": [1, 2.5]}', '{\"k\": \"值\", \"n\": [1, 2.5]}', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11',"
    "  '中文 GBK 文本 表情😀𠀀 한 ع', 'it''s \"quoted\"', 'ab'),"
    " (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
    "  NULL, NULL, NULL, NULL, NULL),"
    " (3, -32768, -2147483648, -9223372036854775808, -0.0000000001, -0.0, 1e-300, false, '4713-01-01 BC', '00:00',"
    "  '00:00:00-12', 'infinity', '-infinity', '-1 days', '\\x', '{}', '{}', '[]', 'null',"
    "  '00000000-0000-0000-0000-000000000000', '', '', ''),"
    " (4, 0, 0, 0, 0, 'NaN', '-Infinity', true, '2000-01-01', '12:34:56', '12:34:56.5+00', '2000-01-01 00:00:00',"
    "  '2000-01-01 00:00:00+00', '00:00:00', '\\x41', '{{1,2},{3,4}}', '{\"\"}', '\"x\"', '{}',"
    "  'ffffffff-ffff-ffff-ffff-ffffffffffff', E'line\\r\\nbreak\\ttab back\\\\slash', ' sp ', ' x'),"
    " (5, 1, 1, 1, 3.3333333333, 1.17549435e-38, 0.30000000000000004, false, '1970-01-01', '00:00:01',"
    "  '23:59:59-14', '1970-01-01 00:00:01', '1970-01-01 00:00:01+14', '1 mon -1 days', '\\x0a0d', NULL, NULL,"
    "  NULL, NULL, NULL, 'NULL', '<Null> is text', NULL);\n";

const char* kKindsQuery = "SELECT * FROM k ORDER BY id";

}  // namespace

TEST(GatewayPg, ValuesOfEveryKindEqualPsql) {
    const std::string db = PgFreshDatabase("kinds");
    const RunResult made = Psql(db, kKinds);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const auto csv = PsqlRows(db, kKindsQuery);
    // In one answer, and in slices of two read one after another.
    ExpectEqualsPsql(ParseAnswer(Exec(db, kKindsQuery, {{"RowsPerComm", "65535"}})), csv, {14});
    const std::string q = kKindsQuery;
    ParsedAnswer sliced;
    for (int move = 0;; move += 2) {
        ParsedAnswer a = ParseAnswer(Exec(db, q, {{"RowsPerComm", "2"}, {"MoveRows", std::to_string(move)},
                                              {"IsNoHeadAndFields", move ? "1" : "0"}}));
        ASSERT_TRUE(a.failure.empty()) << a.failure;
        if (move == 0) sliced.fields = a.fields;
        sliced.rows.insert(sliced.rows.end(), a.rows.begin(), a.rows.end());
        if (a.head.find("<EOF>1</EOF>") != std::string::npos) break;
        ASSERT_LT(move, 12);
    }
    ExpectEqualsPsql(sliced, csv, {14});

    // The field descriptions: ADO types by the PostgreSQL type.
    ParsedAnswer a = ParseAnswer(Exec(db, "SELECT id, i2, i8, num, f4, f8, b, d, t, ts, tstz, by, u, tx, vc, ch FROM k"));
    ASSERT_TRUE(a.failure.empty()) << a.failure;
    std::vector<std::string> types;
    for (const auto& f : a.fields) types.push_back(FieldType(f));
    EXPECT_EQ(types, (std::vector<std::string>{"3", "2", "20", "131", "4", "5", "11", "133", "134", "135", "135",
                                                "205", "72", "201", "200", "129"}));
}

TEST(GatewayPg, SlicesReadTheStatementAtMostTwice) {
    const std::string db = PgFreshDatabase("slices");
    ASSERT_EQ(Psql(db, "CREATE TABLE u AS SELECT n, 'r' || n AS s FROM generate_series(1, 50) n;\n"
                       "CREATE SEQUENCE reads;\n")
                  .exitCode,
              0);
    // The sequence counts the times the statement runs; a comment at the end
    // cannot swallow the clause that limits the first slice.
    const std::string q = "SELECT n, s FROM u, (SELECT nextval('reads')) r ORDER BY n -- the end";
    std::string all;
    for (int move = 0;; move += 7) {
        ParsedAnswer a = ParseAnswer(Exec(db, q, {{"RowsPerComm", "7"}, {"MoveRows", std::to_string(move)},
                                              {"IsNoHeadAndFields", move ? "1" : "0"}}));
        ASSERT_TRUE(a.failure.empty()) << a.failure;
        EXPECT_EQ(a.fields.size(), move ? 0u : 2u);
        for (const auto& r : a.rows) all += r[0].value_or("NULL") + ",";
        if (a.head.find("<EOF>1</EOF>") != std::string::npos) break;
        ASSERT_LT(move, 60);
    }
    std::string want;
    for (int i = 1; i <= 50; ++i) want += std::to_string(i) + ",";
    EXPECT_EQ(all, want);
    EXPECT_EQ(One(db, "SELECT last_value FROM reads"), "2");
    // A page far ahead is read from the kept rows; past the end there is none.
    ParsedAnswer page = ParseAnswer(Exec(db, q, {{"RowsPerComm", "7"}, {"MoveRows", "42"}, {"IsNoHeadAndFields", "1"}}));
    ASSERT_EQ(page.rows.size(), 7u);
    EXPECT_EQ(page.rows[0][0].value_or(""), "43");
    EXPECT_EQ(One(db, "SELECT last_value FROM reads"), "2");
    ParsedAnswer past = ParseAnswer(Exec(db, q, {{"RowsPerComm", "7"}, {"MoveRows", "56"}, {"IsNoHeadAndFields", "1"}}));
    EXPECT_TRUE(past.rows.empty());
    EXPECT_NE(past.head.find("<EOF>1</EOF>"), std::string::npos);
}

TEST(GatewayPg, SeveralResultsRunTheTextOnce) {
    const std::string db = PgFreshDatabase("results");
    ASSERT_EQ(Psql(db, "CREATE TABLE t (n int);").exitCode, 0);
    const std::string text = "INSERT INTO t VALUES (1), (2); SELECT n FROM t ORDER BY n; SELECT 'end' AS e";
    EXPECT_EQ(Exec(db, text),
              "OK<Head><RecordsAffected>2</RecordsAffected><EOF>1</EOF><IsNextRecordset>1</IsNextRecordset></Head>");
    ParsedAnswer r2 = ParseAnswer(Exec(db, text, {{"BeginRS", "2"}, {"RowsPerComm", "1"}}));
    ASSERT_EQ(r2.rows.size(), 1u);
    EXPECT_EQ(r2.rows[0][0].value_or(""), "1");
    EXPECT_NE(r2.head.find("<IsNextRecordset>1</IsNextRecordset>"), std::string::npos);
    ParsedAnswer r2b = ParseAnswer(
        Exec(db, text, {{"BeginRS", "2"}, {"RowsPerComm", "1"}, {"MoveRows", "1"}, {"IsNoHeadAndFields", "1"}}));
    ASSERT_EQ(r2b.rows.size(), 1u);
    EXPECT_EQ(r2b.rows[0][0].value_or(""), "2");
    ParsedAnswer r3 = ParseAnswer(Exec(db, text, {{"BeginRS", "3"}}));
    ASSERT_EQ(r3.rows.size(), 1u);
    EXPECT_EQ(r3.rows[0][0].value_or(""), "end");
    EXPECT_NE(r3.head.find("<IsNextRecordset>0</IsNextRecordset>"), std::string::npos);
    EXPECT_EQ(One(db, "SELECT count(*) FROM t"), "2");
    // A read as a WITH may hide a statement that changes data: it runs once too.
    const std::string with = "WITH d AS (DELETE FROM t WHERE n = 1 RETURNING n) SELECT n FROM d UNION ALL SELECT 9";
    ParsedAnswer w1 = ParseAnswer(Exec(db, with, {{"RowsPerComm", "1"}}));
    ParsedAnswer w2 = ParseAnswer(Exec(db, with, {{"RowsPerComm", "1"}, {"MoveRows", "1"}, {"IsNoHeadAndFields", "1"}}));
    ASSERT_EQ(w1.rows.size() + w2.rows.size(), 2u) << w1.failure << w2.failure;
    EXPECT_EQ(w1.rows[0][0].value_or(""), "1");
    EXPECT_EQ(w2.rows[0][0].value_or(""), "9");
}

TEST(GatewayPg, AFailingStatementRollsTheListBack) {
    const std::string db = PgFreshDatabase("trans");
    ASSERT_EQ(Psql(db, "CREATE TABLE t (id int PRIMARY KEY);").exitCode, 0);
    const Fields list = {{"TotalSQL", "3"}, {"SQL1", "INSERT INTO t VALUES (1)"}, {"SQL2", "INSERT INTO t VALUES (1)"},
                         {"SQL3", "INSERT INTO t VALUES (3)"}};
    Fields trans = list;
    trans.emplace_back("IsTrans", "-1");
    const std::string a = Exec(db, "SELECT count(*) FROM t", trans);
    EXPECT_NE(a.find("SQL2: (23505)"), std::string::npos) << a;
    EXPECT_EQ(One(db, "SELECT count(*) FROM t"), "0");
    // The statement after the list fails: the list goes with it.
    Fields after = {{"TotalSQL", "1"}, {"SQL1", "INSERT INTO t VALUES (5)"}, {"IsTrans", "-1"}};
    EXPECT_NE(Exec(db, "SELECT 1 / 0", after).find("(22012)"), std::string::npos);
    EXPECT_EQ(One(db, "SELECT count(*) FROM t"), "0");
    // One text of several statements is one transaction on the server.
    EXPECT_NE(Exec(db, "INSERT INTO t VALUES (7); INSERT INTO t VALUES (7)").find("(23505)"), std::string::npos);
    EXPECT_EQ(One(db, "SELECT count(*) FROM t"), "0");
    // Without a transaction each list statement stands on its own.
    EXPECT_NE(Exec(db, "SELECT count(*) FROM t", list).find("SQL2: (23505)"), std::string::npos);
    EXPECT_EQ(One(db, "SELECT count(*) FROM t"), "1");
    // A transaction that succeeds is committed.
    Fields ok = {{"TotalSQL", "2"}, {"SQL1", "INSERT INTO t VALUES (10)"}, {"SQL2", "INSERT INTO t VALUES (11)"},
                 {"IsTrans", "-1"}};
    ParsedAnswer done = ParseAnswer(Exec(db, "SELECT count(*) FROM t", ok));
    ASSERT_TRUE(done.failure.empty()) << done.failure;
    EXPECT_EQ(done.rows[0][0].value_or(""), "3");
    EXPECT_EQ(One(db, "SELECT count(*) FROM t"), "3");
}

// Quotes and comments that PostgreSQL reads its own way ($tag$ quotes, E''
// strings, nested comments, "--" without a blank) decide where a statement
// ends: a text that hides a second statement runs once, however it is read.
TEST(GatewayPg, StatementTextsSplitAsTheServerSplitsThem) {
    const std::string db = PgFreshDatabase("lexis");
    ASSERT_EQ(Psql(db, "CREATE TABLE log (n int);\nCREATE TABLE u AS SELECT n FROM generate_series(1, 5) n;\n")
                  .exitCode,
              0);
    const std::vector<std::string> texts = {
        "SELECT n, $$ ' $$ AS q FROM u ORDER BY n; INSERT INTO log VALUES (1); SELECT '$$' AS x",
        "SELECT n, $a$ $$ ' $a$ AS q FROM u ORDER BY n; INSERT INTO log VALUES (1); SELECT 1 AS x -- '",
        "SELECT n, E'\\'' AS q FROM u ORDER BY n; INSERT INTO log VALUES (1); SELECT 1 AS x -- '",
        "SELECT n FROM u /* /* */ ' */ ORDER BY n; INSERT INTO log VALUES (1); SELECT 1 AS x --'",
        "SELECT n FROM u ORDER BY n --'\n; INSERT INTO log VALUES (1); SELECT 1 AS x --'",
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        ASSERT_EQ(Psql(db, "TRUNCATE log;").exitCode, 0);
        std::string got;
        for (int move = 0; move < 10; ++move) {
            ParsedAnswer a = ParseAnswer(Exec(db, texts[i], {{"RowsPerComm", "1"}, {"MoveRows", std::to_string(move)},
                                                         {"IsNoHeadAndFields", move ? "1" : "0"}}));
            ASSERT_TRUE(a.failure.empty()) << a.failure;
            for (const auto& r : a.rows) got += r[0].value_or("NULL") + ",";
            if (a.head.find("<EOF>1</EOF>") != std::string::npos) break;
        }
        EXPECT_EQ(got, "1,2,3,4,5,");
        EXPECT_EQ(One(db, "SELECT count(*) FROM log"), "1");
    }
    // A single statement with quotes that hold ";" is one plain read.
    ParsedAnswer a = ParseAnswer(Exec(db, "SELECT $$;$$ AS a, $x$;'$x$ AS b, E'\\';' AS c, ';' AS d /* ; /* ; */ ; */"));
    ASSERT_TRUE(a.failure.empty()) << a.failure;
    ASSERT_EQ(a.rows.size(), 1u);
    EXPECT_EQ(a.rows[0], (std::vector<Cell>{";", ";'", "';", ";"}));
}

TEST(GatewayPg, SchemaRowsetsEqualTheCatalogue) {
    const std::string db = PgFreshDatabase("schema");
    ASSERT_EQ(Psql(db, "CREATE SCHEMA \"Shop\";\n"
                       "CREATE TABLE \"Shop\".\"Customer\" (id int GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
                       " \"Name\" varchar(60) NOT NULL DEFAULT '无名', city char(3), rate numeric(8,3),"
                       " seen timestamp(3));\n"
                       "COMMENT ON TABLE \"Shop\".\"Customer\" IS '客户';\n"
                       "COMMENT ON COLUMN \"Shop\".\"Customer\".\"Name\" IS '名称';\n"
                       "CREATE TABLE \"Shop\".orders (no int, line int, cust int REFERENCES \"Shop\".\"Customer\""
                       " ON DELETE CASCADE, PRIMARY KEY (no, line));\n"
                       "CREATE UNIQUE INDEX ix_city ON \"Shop\".\"Customer\" (city DESC, rate);\n"
                       "CREATE VIEW \"Shop\".v AS SELECT id, \"Name\" FROM \"Shop\".\"Customer\";\n"
                       "CREATE FUNCTION \"Shop\".f(a int) RETURNS int LANGUAGE sql AS 'SELECT a + 1';\n"
                       "CREATE PROCEDURE \"Shop\".p() LANGUAGE sql AS 'SELECT 1';\n")
                  .exitCode,
              0);
    auto schema = [&](int n, const std::vector<std::string>& rest) {
        Fields f = PgFields("S", db, "");
        for (auto& [k, v] : SchemaFields(n, rest)) SetField(f, k, v);
        ParsedAnswer a = ParseAnswer(Post(PgUrl(), f));
        EXPECT_TRUE(a.failure.empty()) << n << ": " << a.failure;
        return a;
    };
    // Picks columns of a rowset's rows, as psql's CSV would hold them.
    auto pick = [](const ParsedAnswer& a, const std::vector<std::size_t>& cols) {
        std::vector<std::vector<Cell>> out;
        for (const auto& r : a.rows) {
            std::vector<Cell> row;
            for (std::size_t c : cols) row.push_back(c < r.size() ? r[c] : Cell("(missing)"));
            out.push_back(row);
        }
        return out;
    };
    auto psql = [&](const std::string& sql) {
        auto rows = PsqlRows(db, sql);
        if (!rows.empty()) rows.erase(rows.begin());
        return rows;
    };

    EXPECT_EQ(pick(schema(20, {"Empty", "Shop", "Empty", "Empty"}), {0, 1, 2, 3, 5}),
              psql("SELECT table_catalog, table_schema, table_name,"
                   " CASE table_type WHEN 'BASE TABLE' THEN 'TABLE' ELSE table_type END,"
                   " obj_description(format('%I.%I', table_schema, table_name)::regclass, 'pg_class')"
                   " FROM information_schema.tables WHERE table_schema = 'Shop' ORDER BY 4, 2, 3"));
    // The columns of the numeric, character and time kinds as the information schema reads them.
    {
        ParsedAnswer cols = schema(4, {"Empty", "Shop", "Customer", "Empty"});
        auto want = psql("SELECT column_name, ordinal_position, column_default,"
                         " CASE is_nullable WHEN 'YES' THEN 'True' ELSE 'False' END, character_maximum_length,"
                         " numeric_scale, datetime_precision, col_description('\"Shop\".\"Customer\"'::regclass,"
                         " ordinal_position::int) FROM information_schema.columns WHERE table_schema = 'Shop'"
                         " AND table_name = 'Customer' ORDER BY ordinal_position");
        // Numeric precision apart: the information schema counts an integer's in bits, ADO in digits.
        EXPECT_EQ(pick(cols, {3, 6, 8, 10, 13, 16, 17, 27}), want);
        std::vector<Cell> types;
        for (const auto& r : cols.rows) types.push_back(r[11]);
        EXPECT_EQ(types, (std::vector<Cell>{"3", "200", "129", "131", "135"}));
        EXPECT_EQ(cols.rows[3][15].value_or(""), "8");
    }
    EXPECT_EQ(pick(schema(28, {"Empty", "Shop", "orders"}), {2, 3, 6, 7}),
              psql("SELECT k.table_name, k.column_name, k.ordinal_position, k.constraint_name"
                   " FROM information_schema.key_column_usage k JOIN information_schema.table_constraints c"
                   " USING (constraint_schema, constraint_name) WHERE c.constraint_type = 'PRIMARY KEY'"
                   " AND k.table_schema = 'Shop' AND k.table_name = 'orders' ORDER BY k.ordinal_position"));
    EXPECT_EQ(pick(schema(27, {"Empty", "Empty", "Customer", "Empty", "Empty", "Empty"}), {2, 3, 8, 9, 14, 16}),
              psql("SELECT ccu.table_name, ccu.column_name, k.table_name, k.column_name, r.delete_rule,"
                   " r.constraint_name FROM information_schema.referential_constraints r"
                   " JOIN information_schema.key_column_usage k USING (constraint_schema, constraint_name)"
                   " JOIN information_schema.constraint_column_usage ccu USING (constraint_schema, constraint_name)"
                   " WHERE r.constraint_schema = 'Shop'"));
    EXPECT_EQ(pick(schema(12, {"Empty", "Shop", "ix_city", "Empty", "Empty"}), {2, 5, 7, 16, 17, 20}),
              (std::vector<std::vector<Cell>>{{"Customer", "ix_city", "True", "1", "city", "2"},
                                               {"Customer", "ix_city", "True", "2", "rate", "1"}}));
    EXPECT_EQ(pick(schema(16, {"Empty", "Shop", "Empty", "Empty"}), {1, 2, 3}),
              psql("SELECT routine_schema, routine_name, CASE routine_type WHEN 'PROCEDURE' THEN 2 ELSE 3 END"
                   " FROM information_schema.routines WHERE routine_schema = 'Shop' ORDER BY 2"));
    EXPECT_EQ(pick(schema(23, {"Empty", "Shop", "v"}), {2, 3, 5}),
              psql("SELECT table_name, view_definition, CASE is_updatable WHEN 'YES' THEN 'True' ELSE 'False' END"
                   " FROM information_schema.views WHERE table_schema = 'Shop'"));
    const ParsedAnswer catalogs = schema(1, {db});
    ASSERT_EQ(catalogs.rows.size(), 1u);
    EXPECT_EQ(catalogs.rows[0][0].value_or(""), db);
    // Another catalogue than the connection's: PostgreSQL reads one database at a time.
    EXPECT_TRUE(schema(20, {"postgres", "Empty", "Empty", "Empty"}).rows.empty());
    const ParsedAnswer types = schema(22, {"3", "True"});
    ASSERT_EQ(types.rows.size(), 1u);
    EXPECT_EQ(types.rows[0][0].value_or(""), "integer");
}

TEST(GatewayPg, GateAndLogins) {
    const std::string db = PgFreshDatabase("gate");
    Fields f = PgFields("E", db, "SELECT 1");
    SetField(f, "HandKey", "not-the-key");
    EXPECT_EQ(Post(PgUrl(), f), "~HandKeyErr~");

    // Each request logs in with its own credentials: a changed password
    // gets nothing more, also for rows kept from before.
    const std::string role = "kelvo_pg_" + Front() + "_" + TestTag();
    ASSERT_EQ(PsqlRoot("postgres", "DROP ROLE IF EXISTS " + role + ";\nCREATE ROLE " + role +
                                       " LOGIN PASSWORD 'first';\nGRANT CONNECT ON DATABASE " + db + " TO " + role +
                                       ";\n")
                  .exitCode,
              0);
    Fields mine = PgFields("E", db, "SELECT n FROM generate_series(1, 10) n");
    SetField(mine, "Uid", role);
    SetField(mine, "Pwd", "first");
    SetField(mine, "RowsPerComm", "2");
    ParsedAnswer first = ParseAnswer(Post(PgUrl(), mine));
    ASSERT_TRUE(first.failure.empty()) << first.failure;
    SetField(mine, "MoveRows", "2");
    SetField(mine, "IsNoHeadAndFields", "1");
    ASSERT_TRUE(ParseAnswer(Post(PgUrl(), mine)).failure.empty());
    ASSERT_EQ(PsqlRoot("postgres", "ALTER ROLE " + role + " PASSWORD 'second';").exitCode, 0);
    SetField(mine, "MoveRows", "4");
    const std::string refused = Post(PgUrl(), mine);
    EXPECT_NE(refused.find("password authentication failed"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("<RowValue>"), std::string::npos);

    // A database that does not exist is named, and is no failed login.
    Fields nodb = PgFields("C", "no_such_database_here", "");
    EXPECT_NE(Post(PgUrl(), nodb).find("does not exist"), std::string::npos);

    // "Conn" names where to connect, nothing else.
    for (const std::string& conn :
         {std::string("host=127.0.0.1;port=") + StackValue("KELVO_STACK_PG_PORT") + ";options=-c log_statement=all;",
          std::string("host=127.0.0.1' sslmode='disable;port=1"), std::string("host=127.0.0.1;port=99999;"),
          std::string("host=127.0.0.1;sslmode=maybe;"),
          std::string("jdbc:postgresql://127.0.0.1:") + StackValue("KELVO_STACK_PG_PORT") +
              "/x?socketFactory=java.lang.Object"}) {
        SCOPED_TRACE(conn);
        Fields c = PgFields("C", db, "");
        SetField(c, "Conn", conn);
        const std::string a = Post(PgUrl(), c);
        EXPECT_NE(a.rfind("OK", 0), 0u) << a;
        EXPECT_NE(a.find("Conn"), std::string::npos) << a;
    }
    // A database name is a name, whatever it holds.
    Fields odd = PgFields("C", "x' host='evil", "");
    const std::string a = Post(PgUrl(), odd);
    EXPECT_NE(a.find("does not exist"), std::string::npos) << a;
    ASSERT_EQ(PsqlRoot("postgres", "DROP OWNED BY " + role + ";\nDROP ROLE " + role + ";").exitCode, 0);
}

// With KELVO_DB_HOSTS set, a server the list does not name is refused
// before any connection is tried; the one it names is reached. A socket
// folder (PHP only: the JSP gateway speaks TCP) is a socket path: refused
// unless the list names it, also with no list at all.
TEST(GatewayPg, DatabaseServersOutsideTheListAreNotReached) {
    // A listener nobody may reach: a connection tried would wait in its queue.
    const int other = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(other, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(other, 16), 0);
    socklen_t len = sizeof a;
    ASSERT_EQ(getsockname(other, reinterpret_cast<sockaddr*>(&a), &len), 0);
    const std::string otherPort = std::to_string(ntohs(a.sin_port));

    const std::string port = StackValue("KELVO_STACK_PG_PORT");
    auto hosts = [](const std::string& list) { return Fields{{"KELVO_DB_HOSTS", "\"" + list + "\""}}; };
    const std::string url = PgGatewayCopy("pg-dbhosts", 30, hosts("127.0.0.1:" + port));
    const std::string db = PgFreshDatabase("dbhosts");
    const std::string host = JspFront() ? "server=" : "host=";
    for (const std::string& conn : {host + "127.0.0.1;port=" + otherPort, "127.0.0.1:" + otherPort,
                                    host + "localhost;port=" + port, "[::1]:" + port}) {
        Fields f = PgFields("C", db, "");
        SetField(f, "Conn", conn);
        const std::string answer = Post(url, f);
        EXPECT_NE(answer.find("KELVO_DB_HOSTS"), std::string::npos) << conn << ": " << answer;
    }
    EXPECT_LT(accept(other, nullptr, nullptr), 0) << "a connection was tried";
    close(other);
    const std::string reached = Post(url, PgFields("C", db, ""));
    EXPECT_EQ(reached.rfind("OK", 0), 0u) << reached;
    if (JspFront()) return;

    Fields viaSocket = PgFields("C", db, "");
    SetField(viaSocket, "Conn", "host=" + StackValue("KELVO_STACK_PG_SOCKET") + ";port=" + port);
    for (const std::string& list : {std::string(), "127.0.0.1:" + port}) {
        const std::string refused = Post(PgGatewayCopy("pg-sockets", 30, hosts(list)), viaSocket);
        EXPECT_NE(refused.find("KELVO_DB_HOSTS"), std::string::npos) << list << ": " << refused;
    }
    const std::string named = PgGatewayCopy("pg-socketok", 30, hosts(StackValue("KELVO_STACK_PG_SOCKET")));
    const std::string viaNamed = Post(named, viaSocket);
    EXPECT_EQ(viaNamed.rfind("OK", 0), 0u) << viaNamed;
}

// The gate counts what the PostgreSQL part calls a failed login: a wrong
// password is one (per address and account), a database that does not exist
// is none, and past the limit even the right password is refused.
TEST(GatewayPg, FailedLoginsLockTheAddressOut) {
    const std::string url = PgGatewayCopy("pg-lockout", 3);
    const std::string db = PgFreshDatabase("lockout");
    for (int i = 0; i < 4; ++i) {
        const std::string a = Post(url, PgFields("C", "no_such_database_" + TestTag(), ""));
        EXPECT_NE(a.find("does not exist"), std::string::npos) << a;
    }
    Fields wrong = PgFields("C", db, "");
    SetField(wrong, "Pwd", "not-the-password");
    for (int i = 0; i < 3; ++i) EXPECT_NE(Post(url, wrong).find("password authentication failed"), std::string::npos);
    EXPECT_EQ(Post(url, PgFields("C", db, "")), "~ConnErrTomore~");
}

TEST(GatewayPg, ValuesThatCannotTravelAreRefused) {
    const std::string db = PgFreshDatabase("refused");
    for (const std::string& sql :
         {std::string("SELECT '<Null>' AS v"), std::string("SELECT 'a</~0_>b' AS v"), std::string("SELECT 'x</RowValue>' AS v")}) {
        const std::string a = Exec(db, sql);
        EXPECT_NE(a.rfind("OK", 0), 0u) << sql << ": " << a;
    }
    ASSERT_EQ(Psql(db, "CREATE TABLE t (n int); INSERT INTO t VALUES (1);").exitCode, 0);
    EXPECT_NE(Exec(db, "COPY t TO STDOUT").find("COPY"), std::string::npos);
    // The connection is usable after a refused COPY: the next request works.
    ParsedAnswer after = ParseAnswer(Exec(db, "SELECT n FROM t"));
    ASSERT_TRUE(after.failure.empty()) << after.failure;
    EXPECT_EQ(after.rows.size(), 1u);
}

// The PHP and the JSP gateway side by side (one run: it speaks to both):
// the same requests, the same answers, failures by their SQLSTATE.
TEST(GatewayPgCompare, ThePhpAndTheJspGatewayAnswerAlike) {
    if (Front() != "php") GTEST_SKIP() << "compared once, in the run against php -S";
    if (Stack().find("KELVO_STACK_PG_JSP_URL") == Stack().end()) GTEST_SKIP() << "no JSP front in this stack";
    const std::string db = PgFreshDatabase("compare");
    ASSERT_EQ(Psql(db, kKinds).exitCode, 0);
    auto compare = [&](const std::string& what, const std::string& opt, const std::string& sql, const Fields& extra) {
        SCOPED_TRACE(what + ": " + sql);
        Fields php = PgFields(opt, db, sql, false), jsp = PgFields(opt, db, sql, true);
        for (auto& [k, v] : extra) {
            SetField(php, k, v);
            SetField(jsp, k, v);
        }
        const std::string pa = Post(PgUrlOf("php"), php), ja = Post(PgUrlOf("jsp"), jsp);
        const ParsedAnswer p = ParseAnswer(pa), j = ParseAnswer(ja);
        if (!p.failure.empty() || !j.failure.empty()) {
            auto code = [](const std::string& f) {
                auto b = f.find('('), e = f.find(')');
                return b == std::string::npos || e == std::string::npos ? f : f.substr(b, e - b + 1);
            };
            EXPECT_EQ(code(j.failure), code(p.failure)) << "PHP: " << pa << "\nJSP: " << ja;
            return;
        }
        EXPECT_EQ(j.head, p.head);
        EXPECT_EQ(j.fields, p.fields);
        EXPECT_EQ(j.rows, p.rows);
        EXPECT_EQ(j.rest, p.rest);
    };
    compare("every kind", "E", "SELECT * FROM k ORDER BY id", {});
    for (const char* c : {"i2", "i8", "num", "f4", "f8", "b", "d", "t", "ttz", "ts", "tstz", "iv", "by", "arr", "tarr",
                          "js", "jb", "u", "tx", "vc", "ch"})
        compare(c, "E", std::string("SELECT ") + c + " FROM k ORDER BY id", {});
    compare("expressions", "E",
            "SELECT 1 AS a, -0.5 AS b, 1e300::float8 AS c, 12345678901234567890 AS d, '' AS e, NULL AS f,"
            " '中文😀' AS g, '\\xc3a9'::bytea AS h, DATE '2024-02-29' AS i, 1 = 1 AS j, 2.50 * 2 AS k,"
            " 1 AS x, 2 AS x, 3 AS \"X\"",
            {});
    compare("count", "E", "UPDATE k SET vc = vc WHERE id < 3", {});
    compare("syntax", "E", "SELEC 1", {});
    compare("unknown table", "E", "SELECT * FROM no_such_table", {});
    compare("late failure", "E", "SELECT 1; SELECT 1 / 0", {});
    for (const char* move : {"0", "2", "4"})
        compare(std::string("slice from ") + move, "E", "SELECT id, vc FROM k ORDER BY id",
                {{"RowsPerComm", "2"}, {"MoveRows", move}, {"IsNoHeadAndFields", std::string(move) == "0" ? "0" : "1"}});
    const std::string several = "SELECT id FROM k ORDER BY id; SELECT tx FROM k WHERE id = 1; SELECT 'end' AS e";
    for (const char* rs : {"1", "2", "3"}) compare(std::string("result ") + rs, "E", several, {{"BeginRS", rs}});
    compare("list and transaction", "E", "SELECT current_setting('kelvo.x') AS v",
            {{"TotalSQL", "1"}, {"SQL1", "SET kelvo.x = '40'"}, {"IsTrans", "-1"}});
    compare("column-wise", "V", "SELECT vc, id FROM k WHERE vc IS NOT NULL ORDER BY id", {});
    compare("trimmed", "E", "SELECT ch, vc FROM k WHERE id = 4", {{"IsRemoveSpace", "1"}});
    compare("tables", "S", "", SchemaFields(20, {"Empty", "public", "Empty", "Empty"}));
    compare("columns", "S", "", SchemaFields(4, {"Empty", "Empty", "k", "Empty"}));
    compare("indexes", "S", "", SchemaFields(12, {"Empty", "Empty", "Empty", "Empty", "k"}));
    compare("primary keys", "S", "", SchemaFields(28, {"Empty", "Empty", "k"}));
    compare("types", "S", "", SchemaFields(22, {"Empty", "Empty"}));
    compare("catalogs", "S", "", SchemaFields(1, {db}));
}

#ifdef KELVO_CLI
// kelvo-cli through this front's PostgreSQL gateway, held against psql.
TEST(GatewayPgCli, StatementsPrintAsPsqlReadsThem) {
    const std::string db = PgFreshDatabase("cli");
    ASSERT_EQ(Psql(db, "CREATE TABLE t (id int PRIMARY KEY, txt varchar(40), amount numeric(12,3), d date, f float8);"
                       "INSERT INTO t VALUES (1, '中文 GBK 文本', 1234.5, '2024-02-29', 0.5),"
                       " (2, 'it''s \"quoted\"', -0.001, NULL, -1e10), (3, NULL, NULL, '1999-12-31', 0.1),"
                       " (4, '表情😀', 0, '2024-01-01', 3.25);")
                  .exitCode,
              0);
    const bool jsp = JspFront();
    const std::string conn = std::string(jsp ? "server=" : "host=") + "127.0.0.1;port=" +
                             StackValue("KELVO_STACK_PG_PORT") + ";database=" + db + ";uid=" +
                             StackValue("KELVO_STACK_PG_USER") + ";";
    auto cli = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv = {KELVO_CLI, "--url", PgUrl(), "--driver",
                                         jsp ? "[JSP]PostgreSQL" : "[PHP]PostgreSQL", "--conn", conn};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCmd(argv, {},
                      {"KELVO_PWD=" + StackValue("KELVO_STACK_PG_PWD"), "KELVO_HANDKEY=" + StackValue("KELVO_STACK_HANDKEY")});
    };
    const std::string q = "SELECT * FROM t ORDER BY id";
    // psql's unaligned form with tabs and NULL written out (-A after --csv:
    // the last format wins) is the batch form kelvo-cli prints (no value
    // here holds a tab, a line break or a backslash).
    RunResult want = Psql(db, q, {"--no-psqlrc", "-A", "-F", "\t", "-P", "null=NULL", "-P", "footer=off"});
    ASSERT_EQ(want.exitCode, 0) << want.err;
    for (const char* rows : {"50", "1"}) {
        RunResult r = cli({"--rows-per-comm", rows, "-e", q});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, want.out) << "rows per answer " << rows;
    }
    RunResult ins = cli({"-e", "INSERT INTO t VALUES (5, 'cli', 1, NULL, NULL)"});
    ASSERT_EQ(ins.exitCode, 0) << ins.err;
    EXPECT_EQ(One(db, "SELECT txt FROM t WHERE id = 5"), "cli");
    RunResult bad = cli({"-e", "SELECT * FROM no_such_table"});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_NE(bad.err.find("42P01"), std::string::npos) << bad.err;
}
#endif
