// The gateway for MySQL on the private stack (the PHP one, and in the "jsp."
// run the JSP one on Tomcat), spoken to directly with form posts: the exact answer layout, slices, several results, statement
// lists and transactions, batch insert, the handshake and the failure limit,
// the schema rowsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stack.h"

using namespace kelvo_it;

namespace {

std::string Url() { return StackValue("KELVO_STACK_URL"); }

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
    return n;
}

std::string Exec(const std::string& db, const std::string& sql,
                 std::vector<std::pair<std::string, std::string>> extra = {}, const std::string& opt = "E") {
    auto f = ExecFields(opt, db, sql);
    for (auto& [k, v] : extra) SetField(f, k, v);
    return Post(Url(), f);
}

std::string One(const std::string& db, const std::string& sql) {
    RunResult r = Sql(db, sql);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    auto nl = r.out.find('\n');
    std::string v = nl == std::string::npos ? "" : r.out.substr(nl + 1);
    while (!v.empty() && v.back() == '\n') v.pop_back();
    return v;
}

}  // namespace

TEST(GatewayPhpWire, VersionAnswerNamesScriptAndVersion) {
    std::string a = Post(Url(), {{"Opt", "T"}, {"Debug", "0"}, {"Driver", StackValue("KELVO_STACK_DRIVER")}});
    const std::string kind = JspFront() ? "JSP" : "PHP";
    EXPECT_EQ(a.rfind("OK<Version>2.2.0</Version><KelvoScript>" + kind + "</KelvoScript><WebSite>", 0), 0u) << a;
    EXPECT_EQ(Tag(a, "WebSite").find_first_of("0123456789"), std::string::npos) << "no version numbers: " << a;
}

TEST(GatewayPhpWire, AnswerLayoutOfRowsAndOfCounts) {
    std::string db = FreshDatabase("layout");
    ASSERT_EQ(Sql(db, "CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(10), d DECIMAL(8,2));").exitCode, 0);
    EXPECT_EQ(Exec(db, "INSERT INTO t VALUES (1,'a',1.5),(2,NULL,NULL),(3,'',0)"),
              "OK<Head><RecordsAffected>3</RecordsAffected><EOF>1</EOF><IsNextRecordset>0</IsNextRecordset></Head>");
    EXPECT_EQ(Exec(db, "SELECT id, s, d FROM t ORDER BY id"),
              "OK<Head><RecordsAffected>-1</RecordsAffected><EOF>1</EOF><IsNextRecordset>0</IsNextRecordset></Head>"
              "<Fields><Field Name=\"id\" Type=\"3\" DefinedSize=\"11\"><Field Name=\"s\" Type=\"200\" "
              "DefinedSize=\"10\"><Field Name=\"d\" Type=\"131\" DefinedSize=\"10\"></Fields>"
              "<RowValue><~0_>1</~0_><~1_>a</~1_><~2_>1.50</~2_></RowValue>"
              "<RowValue><~0_>2</~0_><~1_><Null></~1_><~2_><Null></~2_></RowValue>"
              "<RowValue><~0_>3</~0_><~1_></~1_><~2_>0.00</~2_></RowValue>");
    // Names that repeat get a number; the client keys fields by name.
    std::string a = Exec(db, "SELECT 1 AS x, 2 AS x, 3 AS X");
    EXPECT_NE(a.find("<Field Name=\"x\" Type=\"3\" DefinedSize=\"1\"><Field Name=\"x_2\""), std::string::npos) << a;
    EXPECT_NE(a.find("<Field Name=\"X_3\""), std::string::npos) << a;
}

TEST(GatewayPhpWire, SlicesOfAPlainSelect) {
    std::string db = FreshDatabase("slices");
    ASSERT_EQ(Sql(db, "CREATE TABLE t AS SELECT seq AS n, CONCAT('r', seq) AS s FROM seq_1_to_7;").exitCode, 0);
    const std::string q = "SELECT n, s FROM t ORDER BY n -- a comment at the end";
    struct Case {
        std::string rowsPerComm, moveRows, noFields;
        int rows;
        std::string eof, first;
    };
    for (const Case& c : {Case{"3", "0", "0", 3, "0", "1"}, Case{"3", "3", "1", 3, "0", "4"},
                          Case{"3", "6", "1", 1, "1", "7"}, Case{"7", "0", "0", 7, "1", "1"},
                          Case{"65535", "0", "0", 7, "1", "1"}, Case{"3", "9", "1", 0, "1", "(none)"},
                          Case{"0", "0", "0", 0, "1", "(none)"}}) {
        SCOPED_TRACE("RowsPerComm=" + c.rowsPerComm + " MoveRows=" + c.moveRows);
        std::string a = Exec(db, q, {{"RowsPerComm", c.rowsPerComm}, {"MoveRows", c.moveRows},
                                     {"IsNoHeadAndFields", c.noFields}});
        ASSERT_EQ(a.rfind("OK<Head>", 0), 0u) << a;
        EXPECT_EQ(Count(a, "<RowValue>"), c.rows);
        EXPECT_EQ(Tag(a, "EOF"), c.eof);
        EXPECT_EQ(Tag(a, "~0_"), c.first);
        EXPECT_EQ(Count(a, "<Fields>"), c.noFields == "1" ? 0 : 1);
    }
    // Read to the end slice by slice, as the client does (later slices come
    // from rows read ahead): every row once, in order, the end on the last.
    ASSERT_EQ(Sql(db, "CREATE TABLE u AS SELECT seq AS n FROM seq_1_to_50;").exitCode, 0);
    std::string all;
    for (int move = 0;; move += 3) {
        std::string a = Exec(db, "SELECT n FROM u ORDER BY n", {{"RowsPerComm", "3"}, {"MoveRows", std::to_string(move)},
                                                                 {"IsNoHeadAndFields", move ? "1" : "0"}});
        ASSERT_EQ(a.rfind("OK<Head>", 0), 0u) << a;
        for (auto p = a.find("<~0_>"); p != std::string::npos; p = a.find("<~0_>", p + 1))
            all += a.substr(p + 5, a.find("</~0_>", p) - p - 5) + ",";
        if (Tag(a, "EOF") == "1") break;
        ASSERT_LT(move, 60);
    }
    std::string want;
    for (int i = 1; i <= 50; ++i) want += std::to_string(i) + ",";
    EXPECT_EQ(all, want);

    // A statement that cannot be limited (its own LIMIT) is sliced the same way.
    std::string a = Exec(db, "SELECT n FROM t ORDER BY n LIMIT 5", {{"RowsPerComm", "2"}, {"MoveRows", "4"}});
    EXPECT_EQ(Count(a, "<RowValue>"), 1);
    EXPECT_EQ(Tag(a, "~0_"), "5");
    EXPECT_EQ(Tag(a, "EOF"), "1");
}

// "AllRS=1": every result of the text in the first answer, each after the
// mark with its own head and field descriptions, rows up to RowsPerComm;
// what is not in the answer is kept for the requests that ask for it.
TEST(GatewayPhpWire, AllResultsInTheFirstAnswer) {
    std::string db = FreshDatabase("allrs");
    ASSERT_EQ(Sql(db, "CREATE TABLE t (n INT);").exitCode, 0);
    const std::string text = "INSERT INTO t VALUES (1),(2); SELECT n FROM t ORDER BY n; SELECT 'end' AS e";
    const std::string head = "<Head><RecordsAffected>";
    std::string a = Exec(db, text, {{"AllRS", "1"}, {"RowsPerComm", "1"}});
    EXPECT_EQ(a.substr(0, a.find("<Fields>")),
              "OK<Head><RecordsAffected>2</RecordsAffected><EOF>1</EOF><IsNextRecordset>1</IsNextRecordset></Head>"
              "<~NextRS~><Head><RecordsAffected>-1</RecordsAffected><EOF>0</EOF><IsNextRecordset>1</IsNextRecordset></Head>")
        << a;
    ASSERT_EQ(Count(a, "<~NextRS~>"), 2) << a;
    const std::string second = a.substr(a.find("<~NextRS~>") + 10, a.rfind("<~NextRS~>") - a.find("<~NextRS~>") - 10);
    EXPECT_EQ(Count(second, "<RowValue>"), 1);
    EXPECT_EQ(Tag(second, "~0_"), "1");
    const std::string third = a.substr(a.rfind("<~NextRS~>") + 10);
    EXPECT_EQ(third.rfind(head, 0), 0u) << third;
    EXPECT_EQ(Tag(third, "~0_"), "end");
    EXPECT_EQ(Tag(third, "IsNextRecordset"), "0");
    EXPECT_EQ(Tag(third, "EOF"), "1");
    // The second result's next row was kept.
    std::string a2b = Exec(db, text, {{"AllRS", "1"}, {"BeginRS", "2"}, {"RowsPerComm", "1"}, {"MoveRows", "1"},
                                      {"IsNoHeadAndFields", "1"}});
    EXPECT_EQ(Tag(a2b, "~0_"), "2");
    EXPECT_EQ(Tag(a2b, "EOF"), "1");
    EXPECT_EQ(One(db, "SELECT COUNT(*) FROM t"), "2");
    // A plain read has one result: the field changes nothing.
    EXPECT_EQ(Exec(db, "SELECT n FROM t ORDER BY n", {{"AllRS", "1"}}), Exec(db, "SELECT n FROM t ORDER BY n"));
}

TEST(GatewayPhpWire, SeveralResultsRunTheTextOnce) {
    std::string db = FreshDatabase("results");
    ASSERT_EQ(Sql(db, "CREATE TABLE t (n INT);").exitCode, 0);
    const std::string text = "INSERT INTO t VALUES (1),(2); SELECT n FROM t ORDER BY n; SELECT 'end' AS e";
    std::string a1 = Exec(db, text);
    EXPECT_EQ(a1, "OK<Head><RecordsAffected>2</RecordsAffected><EOF>1</EOF><IsNextRecordset>1</IsNextRecordset></Head>");
    std::string a2 = Exec(db, text, {{"BeginRS", "2"}, {"RowsPerComm", "1"}});
    EXPECT_EQ(Tag(a2, "IsNextRecordset"), "1");
    EXPECT_EQ(Tag(a2, "EOF"), "0");
    EXPECT_EQ(Tag(a2, "~0_"), "1");
    std::string a2b = Exec(db, text, {{"BeginRS", "2"}, {"RowsPerComm", "1"}, {"MoveRows", "1"},
                                      {"IsNoHeadAndFields", "1"}});
    EXPECT_EQ(Tag(a2b, "~0_"), "2");
    EXPECT_EQ(Tag(a2b, "EOF"), "1");
    std::string a3 = Exec(db, text, {{"BeginRS", "3"}});
    EXPECT_EQ(Tag(a3, "~0_"), "end");
    EXPECT_EQ(Tag(a3, "IsNextRecordset"), "0");
    // The later results came from the first run: the insert ran once.
    EXPECT_EQ(One(db, "SELECT COUNT(*) FROM t"), "2");

    // A procedure whose rows are read in slices runs once too.
    ASSERT_EQ(Sql(db, "CREATE TABLE calls (n INT);\nDELIMITER //\n"
                      "CREATE PROCEDURE p() BEGIN INSERT INTO calls VALUES (1); SELECT seq FROM seq_1_to_5; END//\n")
                  .exitCode,
              0);
    for (int move = 0; move < 5; move += 2) {
        std::string a = Exec(db, "CALL p()", {{"RowsPerComm", "2"}, {"MoveRows", std::to_string(move)},
                                              {"IsNoHeadAndFields", move ? "1" : "0"}});
        EXPECT_EQ(Tag(a, "~0_"), std::to_string(move + 1)) << a;
    }
    EXPECT_EQ(One(db, "SELECT COUNT(*) FROM calls"), "1");
}

TEST(GatewayPhpWire, StatementListAndTransaction) {
    std::string db = FreshDatabase("trans");
    ASSERT_EQ(Sql(db, "CREATE TABLE t (id INT PRIMARY KEY) ENGINE=InnoDB;").exitCode, 0);
    auto list = [](const std::string& trans) {
        return std::vector<std::pair<std::string, std::string>>{
            {"TotalSQL", "3"}, {"SQL1", "INSERT INTO t VALUES (1)"}, {"SQL2", "INSERT INTO t VALUES (2)"},
            {"SQL3", "INSERT INTO t VALUES (1)"}, {"IsTrans", trans}};
    };
    std::string a = Exec(db, "SELECT COUNT(*) FROM t", list("-1"));
    EXPECT_NE(Tag(a, "KelvoErr").find("SQL3: (1062)"), std::string::npos) << a;
    EXPECT_EQ(One(db, "SELECT COUNT(*) FROM t"), "0") << "rolled back";
    // Without a transaction the statements before the failing one stay.
    a = Exec(db, "SELECT COUNT(*) FROM t", list("0"));
    EXPECT_NE(a.find("<KelvoErr>"), std::string::npos) << a;
    EXPECT_EQ(One(db, "SELECT COUNT(*) FROM t"), "2");
    // The list runs before "SQL" on the same connection; the answer is that of "SQL".
    a = Exec(db, "SELECT @x + COUNT(*) AS v FROM t", {{"TotalSQL", "1"}, {"SQL1", "SET @x = 40"}, {"IsTrans", "-1"}});
    EXPECT_EQ(Tag(a, "~0_"), "42") << a;
}

TEST(GatewayPhpWire, BatchInsertAndVerticalGet) {
    std::string db = FreshDatabase("batch");
    ASSERT_EQ(Sql(db, "CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(20)) ENGINE=InnoDB;").exitCode, 0);
    std::string a = Exec(db, "insert into t (id, s) values ",
                         {{"TotalSQL", "3"}, {"SQL1", "(1,'中文')"}, {"SQL2", "(2,'it''s')"}, {"SQL3", "(3,'a\\\\b')"}},
                         "I");
    EXPECT_EQ(a, "OK<Head><RecordsAffected>3</RecordsAffected><EOF>1</EOF><IsNextRecordset>0</IsNextRecordset></Head>");
    EXPECT_EQ(Sql(db, "SELECT id, s FROM t ORDER BY id").out, "id\ts\n1\t中文\n2\tit's\n3\ta\\\\b\n");
    a = Exec(db, "insert into t (id, s) values",
             {{"TotalSQL", "2"}, {"SQL1", "(4,'x')"}, {"SQL2", "(1,'dup')"}, {"IsTrans", "-1"}}, "I");
    EXPECT_NE(a.find("(1062)"), std::string::npos) << a;
    EXPECT_EQ(One(db, "SELECT COUNT(*) FROM t"), "3");
    // Column-wise fetch: the rows of each column joined into one value.
    a = Exec(db, "SELECT s, id FROM t ORDER BY id", {}, "V");
    EXPECT_EQ(Count(a, "<RowValue>"), 1);
    EXPECT_EQ(Tag(a, "~0_"), "中文it'sa\\b");
    EXPECT_EQ(Tag(a, "~1_"), "123");
}

TEST(GatewayPhpWire, TextOutsideGbkAndValuesThatLookLikeTags) {
    std::string db = FreshDatabase("gbk");
    // GB18030 on the wire: characters that GBK lacks arrive as they are.
    ASSERT_EQ(Sql(db, "CREATE TABLE t (s VARCHAR(20)); INSERT INTO t VALUES ('中😀文 한 ع 𠀀');").exitCode, 0);
    EXPECT_EQ(Tag(Exec(db, "SELECT s FROM t"), "~0_"), "中😀文 한 ع 𠀀");
    EXPECT_EQ(Tag(Exec(db, "SELECT COUNT(*) AS n FROM t WHERE s = '中😀文 한 ع 𠀀'"), "~0_"), "1");
    // Values travel unescaped: one holding the row format's own tags is refused, not sent garbled.
    std::string a = Exec(db, "SELECT 'a</~0_><~1_>b' AS v, 2 AS w");
    EXPECT_NE(Tag(a, "KelvoErr").find("answer format"), std::string::npos) << a;
    EXPECT_NE(Tag(Exec(db, "SELECT 'a<b>c' AS v"), "~0_"), "(none)");
}

TEST(GatewayPhpWire, EveryCharacterAndEveryNameTravelsExactly) {
    // The characters that a platform's GB18030 maps otherwise (private-use
    // ones the C library has no code for, the later Unicode characters it
    // gives their codes, those Java's converter differs on), beside plain
    // GBK text: each arrives as stored and finds its row, both ways.
    const std::vector<std::string> texts = {
        "\uE78D\uE78E\uE78F\uE790\uE791\uE792\uE793\uE794\uE795\uE796",
        "\uE816\uE817\uE818\uE81E\uE826\uE82B\uE82C\uE831\uE832\uE83B\uE843\uE854\uE855\uE864",
        "\uFE10\uFE11\uFE12\uFE13\uFE14\uFE15\uFE16\uFE17\uFE18\uFE19",
        "\u9FB4\u9FB5\u9FB6\u9FB7\u9FB8\u9FB9\u9FBA\u9FBB",
        "\U00020087\U00020089\U000200CC\U000215D7\U0002298F\U000241FE",
        "\u1E3F\uE7C7\uE5E5\u20AC\uFFFF\U0010FFFF",
        "é \uE81E 中文",  // one such character once turned every other non-ASCII one into "?"
        "é",
        "??",
        "?",
    };
    std::string db = FreshDatabase("exactchars");
    std::string load = "CREATE TABLE t (id INT PRIMARY KEY, s VARCHAR(100) COLLATE utf8mb4_bin) CHARSET=utf8mb4;";
    for (std::size_t i = 0; i < texts.size(); ++i)
        load += "INSERT INTO t VALUES (" + std::to_string(i + 1) + ", '" + texts[i] + "');";
    ASSERT_EQ(Sql(db, load).exitCode, 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string id = std::to_string(i + 1);
        SCOPED_TRACE("row " + id);
        EXPECT_EQ(Tag(Exec(db, "SELECT s FROM t WHERE id = " + id), "~0_"), texts[i]);
        EXPECT_EQ(Tag(Exec(db, "SELECT GROUP_CONCAT(id) AS ids FROM t WHERE s = '" + texts[i] + "'"), "~0_"), id);
        EXPECT_EQ(Tag(Exec(db, "SELECT HEX('" + texts[i] + "') = (SELECT HEX(s) FROM t WHERE id = " + id + ") AS same"),
                      "~0_"),
                  "1");
    }
    // Names travel exactly too: escaped in the field descriptions as XML
    // escapes attribute values; a name without those characters as before.
    const std::string a = Exec(db, "SELECT 1 AS `a\"b`, 2 AS `c>d`, 3 AS `&quot;`, 4 AS `</Fields>`, 5 AS `plain 名`,"
                                   " 6 AS `\uE816\uFE10`");
    std::size_t at = 0;
    for (const char* name : {"a&quot;b", "c&gt;d", "&amp;quot;", "&lt;/Fields&gt;", "plain 名", "\uE816\uFE10"}) {
        const std::size_t p = a.find(std::string("<Field Name=\"") + name + "\" Type=\"", at);
        EXPECT_NE(p, std::string::npos) << name << " in " << a;
        if (p != std::string::npos) at = p;
    }
    EXPECT_NE(a.find("</Fields><RowValue><~0_>1</~0_><~1_>2</~1_>"), std::string::npos) << a;
}

TEST(GatewayPhpWire, FailuresAreAnswersWithoutSecrets) {
    std::string db = FreshDatabase("fail");
    std::string a = Exec(db, "SELEC 1");
    EXPECT_EQ(a.rfind("<KelvoErr>(1064)", 0), 0u) << a;
    auto f = ExecFields("E", db, "SELECT 1");
    SetField(f, "Pwd", "wrong-secret-pwd");
    a = Post(StackValue("KELVO_STACK_OPEN_URL"), f);
    EXPECT_NE(a.find("(1045)"), std::string::npos) << a;
    EXPECT_EQ(a.find("wrong-secret-pwd"), std::string::npos);
    // The server may not make the gateway read a file of the web server.
    ASSERT_EQ(Sql(db, "CREATE TABLE t (s TEXT);").exitCode, 0);
    a = Exec(db, "LOAD DATA LOCAL INFILE '/etc/passwd' INTO TABLE t");
    EXPECT_EQ(a.rfind("<KelvoErr>", 0), 0u) << a;
    EXPECT_EQ(One(db, "SELECT COUNT(*) FROM t"), "0");
    // An unknown operation is refused behind the gate like any other.
    EXPECT_EQ(Post(Url(), {{"Opt", "Q"}}), "~HandKeyErr~");
    a = Post(Url(), {{"Opt", "Q"}, {"HandKey", StackValue("KELVO_STACK_HANDKEY")}});
    EXPECT_EQ(a.rfind("<KelvoErr>", 0), 0u) << a;
    RunResult get = RunCmd({"curl", "-s", Url()});
    EXPECT_EQ(get.out.rfind("<KelvoErr>", 0), 0u) << get.out;
}

TEST(GatewayPhpWire, HandshakeGuardsEveryDatabaseRequestAndThePaths) {
    std::string db = FreshDatabase("handkey");
    for (const char* opt : {"C", "E", "S"}) {
        auto f = ExecFields(opt, db, "SELECT 1");
        SetField(f, "HandKey", "not-the-key");
        EXPECT_EQ(Post(Url(), f), "~HandKeyErr~") << opt;
    }
    EXPECT_EQ(Post(Url(), {{"Opt", "P"}}), "~HandKeyErr~");
    std::string a = Post(Url(), {{"Opt", "P"}, {"HandKey", StackValue("KELVO_STACK_HANDKEY")}});
    EXPECT_EQ(a.rfind("OK/", 0), 0u) << a;
    EXPECT_NE(a.find("\r\n/"), std::string::npos) << a;
    EXPECT_EQ(Post(StackValue("KELVO_STACK_OPEN_URL"), {{"Opt", "P"}}).rfind("OK/", 0), 0u);
}

TEST(GatewayPhpWire, FailureLimitRefusesTheAddress) {
    const std::string url = StackValue("KELVO_STACK_LIMIT2_URL");
    const int limit = std::stoi(StackValue("KELVO_STACK_LIMIT_MAX"));
    auto good = ExecFields("C", "", "");
    auto bad = good;
    SetField(bad, "Pwd", "wrong");
    for (int i = 0; i < limit; ++i) EXPECT_NE(Post(url, bad).find("(1045)"), std::string::npos) << i;
    EXPECT_EQ(Post(url, bad), "~ConnErrTomore~");
    EXPECT_EQ(Post(url, good), "~ConnErrTomore~") << "refused before the database is asked";
}

TEST(GatewayPhpWire, SchemaRowsets) {
    std::string db = FreshDatabase("schema");
    ASSERT_EQ(Sql(db, "CREATE TABLE p (id INT PRIMARY KEY, name VARCHAR(20) NOT NULL, UNIQUE KEY uq_name (name));"
                      "CREATE TABLE c (id INT, pid INT, PRIMARY KEY (id, pid), KEY ix_pid (pid),"
                      " CONSTRAINT fk_c_p FOREIGN KEY (pid) REFERENCES p (id));"
                      "CREATE VIEW v AS SELECT id FROM p;")
                  .exitCode,
              0);
    auto schema = [&](int n, std::vector<std::string> rest) {
        std::vector<std::pair<std::string, std::string>> f = {
            {"Opt", "S"}, {"ConnTimeout", "12"}, {"CmdTimeout", "120"},
            {"Conn", WireConn()}, {"Pwd", StackValue("KELVO_STACK_DB_PWD")},
            {"Schema", std::to_string(n)}, {"TotalRest", std::to_string(static_cast<int>(rest.size()) - 1)}};
        for (size_t i = 0; i < rest.size(); ++i) f.emplace_back("Rest" + std::to_string(i), rest[i]);
        f.emplace_back("Debug", "0");
        f.emplace_back("Uid", StackValue("KELVO_STACK_DB_USER"));
        f.emplace_back("HandKey", StackValue("KELVO_STACK_HANDKEY"));
        f.emplace_back("DB", db);
        return Post(Url(), f);
    };
    std::string a = schema(20, {"Empty", "Empty", "Empty", "Empty"});
    EXPECT_EQ(Count(a, "<RowValue>"), 3) << a;
    EXPECT_NE(a.find("<Field Name=\"TABLE_CATALOG\""), std::string::npos);
    a = schema(20, {"Empty", "Empty", "Empty", "VIEW"});
    EXPECT_EQ(Count(a, "<RowValue>"), 1);
    EXPECT_NE(a.find("<~2_>v</~2_><~3_>VIEW</~3_>"), std::string::npos) << a;

    a = schema(4, {"Empty", "Empty", "p", "Empty"});
    EXPECT_EQ(Count(a, "<RowValue>"), 2);
    EXPECT_NE(a.find("<~3_>name</~3_>"), std::string::npos) << a;
    EXPECT_NE(a.find("<~10_>False</~10_><~11_>200</~11_>"), std::string::npos) << "not nullable, adVarChar: " << a;

    a = schema(12, {"Empty", "Empty", "Empty", "Empty", "c"});
    EXPECT_EQ(Count(a, "<RowValue>"), 3) << a;  // PRIMARY (2 columns) and ix_pid
    EXPECT_NE(a.find("<~5_>PRIMARY</~5_><~6_>True</~6_><~7_>True</~7_>"), std::string::npos) << a;

    a = schema(28, {"Empty", "Empty", "c"});
    EXPECT_NE(a.find("<~3_>id</~3_><~4_><Null></~4_><~5_><Null></~5_><~6_>1</~6_><~7_>PRIMARY</~7_>"),
              std::string::npos) << a;
    EXPECT_NE(a.find("<~3_>pid</~3_>"), std::string::npos) << a;

    a = schema(27, {"Empty", "Empty", "p", "Empty", "Empty", "Empty"});
    EXPECT_NE(a.find("<~16_>fk_c_p</~16_>"), std::string::npos) << a;

    a = schema(22, {"Empty"});
    EXPECT_NE(a.find("<~0_>varchar</~0_><~1_>200</~1_>"), std::string::npos) << a;
    EXPECT_NE(a.find("<~5_>precision,scale</~5_>"), std::string::npos) << a;

    EXPECT_EQ(schema(99, {}).rfind("<KelvoErr>", 0), 0u);
}

TEST(GatewayPhpWire, ConnectionTextForms) {
    std::string db = FreshDatabase("conn");
    const std::string port = StackValue("KELVO_STACK_DB_PORT");
    // The PHP gateway takes a host with a port or a socket; the JSP one a
    // JDBC address.
    const std::vector<std::string> forms =
        JspFront() ? std::vector<std::string>{"jdbc:mysql://127.0.0.1:" + port, "jdbc:mysql://localhost:" + port}
                   : std::vector<std::string>{"127.0.0.1:" + port, "localhost:" + StackValue("KELVO_STACK_DB_SOCKET"),
                                              "host=127.0.0.1;port=" + port};
    for (const std::string& conn : forms) {
        auto f = ExecFields("E", db, "SELECT DATABASE() AS d");
        SetField(f, "Conn", conn);
        EXPECT_EQ(Tag(Post(Url(), f), "~0_"), db) << conn;
    }
    auto f = ExecFields("C", db, "");
    SetField(f, "Conn", JspFront() ? "jdbc:mysql://127.0.0.1:1" : "127.0.0.1:1");
    SetField(f, "ConnTimeout", "2");
    std::string a = Post(StackValue("KELVO_STACK_OPEN_URL"), f);
    if (JspFront()) {
        // JDBC reports a refused connection without the client library's
        // number (2002): the failure is a message of its own.
        EXPECT_EQ(a.rfind("<KelvoErr>", 0), 0u) << a;
    } else {
        EXPECT_NE(a.find("<KelvoErr>(2002)"), std::string::npos) << a;
    }
}
