// The dialects (what each database system is), the statement templates
// that they fill, and the embedded catalogue statements.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "DCItem.h"
#include "ModelTestSupport.h"
#include "catalogue/KelvoCatalogue.h"
#include "dialect/KelvoDialect.h"
#include "dialect/KelvoSqlTemplate.h"
#include "paxText.h"

namespace {

using kelvo::Dialect;
using kelvo::DialectOf;
using kelvo::PartBit;

// The numbers DialectOf takes for each system; 0 and 99 are outside these and land on the generic
// dialect.
enum { MSSQL = 1, ORA = 2, IFX = 3, SYB = 4, ACC = 5, FOX = 6, DBASE = 7, VFP = 8, MYSQL = 9, PDX = 10, DB2 = 11,
       XLS = 12, PG = 13 };

// ORs PartBit of each listed part into one mask; constexpr, so the table's masks are built at
// compile time.
constexpr uint32_t Bits(std::initializer_list<xpWhatDBRefresh> parts) {
    uint32_t b = 0;
    for (auto p : parts) b |= PartBit(p);
    return b;
}

// Builds the mask from ShowsFolder using 1u << p for every part up to RemoteSrvs. Equality with
// Bits therefore also holds PartBit(p) to 1u << p.
uint32_t FolderBits(const Dialect& d) {
    uint32_t b = 0;
    for (int p = 0; p <= xpWhatDBRefresh_RemoteSrvs; ++p)
        if (d.ShowsFolder(static_cast<xpWhatDBRefresh>(p))) b |= 1u << p;
    return b;
}

TEST(Dialect, OneAnswerPerSystem) {
    constexpr auto SysT = xpWhatDBRefresh_SysTables, Tab = xpWhatDBRefresh_Tables, View = xpWhatDBRefresh_Views,
                   SP = xpWhatDBRefresh_SPs, Usr = xpWhatDBRefresh_DBUsers, Role = xpWhatDBRefresh_Roles,
                   Rule = xpWhatDBRefresh_Rules, Def = xpWhatDBRefresh_Defaults;
    // ls/rs are the first pair of name quote signs, ls1/rs1 the second; folders is the Bits mask
    // of parts shown in the tree.
    struct Case {
        int sys;
        const char *folder, *ls, *rs, *ls1, *rs1;
        bool sendsDB;
        const char *dirtyInTran, *dirtyOutside;
        std::vector<std::string> sysDBs;
        uint32_t folders;
    } cases[] = {
        {MSSQL, "sqlserver", "[", "]", "\"", "\"", true, "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED",
         "SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED", {"master", "tempdb", "model", "msdb", "pubs"},
         Bits({SysT, Tab, View, SP, Usr, Role, Rule, Def})},
        {ORA, "oracle", "\"", "\"", "", "", false, "", "", {}, Bits({SysT, Tab, View, SP, Usr})},
        {IFX, "informix", "\"", "\"", "", "", true, "set isolation to dirty read", "", {"sysmaster", "sysutils"},
         Bits({SysT, Tab, View, SP, Usr, Role, Rule, Def})},
        // Sybase: brackets, which the server takes whatever quoted_identifier
        // says; double quotes second. DB2: the double quote only.
        {SYB, "sybase", "[", "]", "\"", "\"", true, "", "", {}, Bits({SysT, Tab, View, SP, Usr})},
        {ACC, "access", "[", "]", "\"", "\"", false, "", "", {}, Bits({Tab})},
        {MYSQL, "mysql", "`", "`", "", "", true, "", "", {"mysql"}, Bits({Tab, Usr})},
        {DB2, "db2", "\"", "\"", "", "", false, "", "", {}, Bits({SysT, Tab, View, SP})},
        {PG, "pgsql", "\"", "\"", "", "", true, "", "", {},
         Bits({SysT, Tab, View, SP, Usr, Role, xpWhatDBRefresh_Seqs, xpWhatDBRefresh_DBUserDTs})},
        {0, "generic", "", "", "", "", false, "", "", {}, Bits({SysT, Tab})},
        {FOX, "generic", "", "", "", "", false, "", "", {}, Bits({SysT, Tab})},
        {DBASE, "generic", "", "", "", "", false, "", "", {}, Bits({SysT, Tab})},
        {VFP, "generic", "", "", "", "", false, "", "", {}, Bits({SysT, Tab})},
        {PDX, "generic", "", "", "", "", false, "", "", {}, Bits({SysT, Tab})},
        {XLS, "generic", "", "", "", "", false, "", "", {}, Bits({SysT, Tab})},
        {99, "generic", "", "", "", "", false, "", "", {}, Bits({SysT, Tab})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sys);
        // DialectOf returns a reference for any number, including 99.
        const Dialect& d = DialectOf(c.sys);
        EXPECT_EQ(d.Folder(), c.folder);
        EXPECT_EQ(d.LeftSign(), c.ls);
        EXPECT_EQ(d.RightSign(), c.rs);
        EXPECT_EQ(d.LeftSign1(), c.ls1);
        EXPECT_EQ(d.RightSign1(), c.rs1);
        // Quoting is possible exactly when a left sign exists: the generic rows have none.
        EXPECT_EQ(d.CanQuote(), *c.ls != '\0');
        EXPECT_EQ(d.SendsDatabase(), c.sendsDB);
        // SQL Server sends its statement in and out of a transaction; Informix sends its own only
        // inside one.
        EXPECT_EQ(d.DirtyReadStatement(true), c.dirtyInTran);
        EXPECT_EQ(d.DirtyReadStatement(false), c.dirtyOutside);
        // Copied into a vector so that the order of the names is compared too, not just the set.
        std::vector<std::string> sysDBs(d.SystemDatabases().begin(), d.SystemDatabases().end());
        EXPECT_EQ(sysDBs, c.sysDBs);
        // The gateway client's IsSysDB reads the same list, exactly.
        for (const auto& n : c.sysDBs) {
            EXPECT_TRUE(d.IsSystemDatabase(n));
            EXPECT_TRUE(pax::IsSysDB(n, c.sys));
            // The check is case-sensitive: for SQL Server, "MASTER" is not a system database.
            EXPECT_FALSE(d.IsSystemDatabase(pax::UCase(n)));
        }
        EXPECT_EQ(FolderBits(d), c.folders);
    }
}

// The connection's quote characters are the dialect's: one table for both.
TEST(Dialect, ConnectionSignsComeFromTheDialect) {
    modeltest::ScopedSettings settings;
    // Covers the [ASP], [PHP] and [JSP] prefixes, plain ODBC names and an empty driver; each must
    // give the same signs as DialectForDriver.
    const char* drivers[] = {"[ASP]SQL Server", "[PHP]Oracle", "[PHP]Informix", "[PHP]Sybase", "[ASP]Sybase",
                             "[ASP]Microsoft Access Driver (*.mdb)", "[PHP]MySQL", "[JSP]IBM DB2",
                             "[ASP]IBM DB2 ODBC DRIVER", "Microsoft Visual FoxPro Driver", "Paradox", ""};
    for (const char* driver : drivers) {
        DCItem c;
        c.Driver = driver;
        c.SetSignsFromDBSType();
        const Dialect& d = kelvo::DialectForDriver(driver);
        EXPECT_EQ(c.LeftSign, d.LeftSign()) << driver;
        EXPECT_EQ(c.RightSign, d.RightSign()) << driver;
        EXPECT_EQ(c.LeftSign1, d.LeftSign1()) << driver;
        EXPECT_EQ(c.RightSign1, d.RightSign1()) << driver;
    }
    // Checked by value as well, since table and connection agreeing on a wrong pair would pass the
    // loop.
    DCItem syb, db2;
    syb.Driver = "[PHP]Sybase";
    db2.Driver = "[JSP]IBM DB2";
    syb.SetSignsFromDBSType();
    db2.SetSignsFromDBSType();
    EXPECT_EQ(syb.LeftSign + syb.RightSign, "[]");
    EXPECT_EQ(db2.LeftSign + db2.RightSign, "\"\"");
}

TEST(Dialect, QuoteNameAndTextLiteral) {
    struct Case {
        int sys;
        const char *value, *name, *text;
    } cases[] = {
        {MSSQL, "a]b", "[a]]b]", "'a]b'"},
        {MSSQL, "it's", "[it's]", "'it''s'"},
        {MSSQL, "c:\\x\\", "[c:\\x\\]", "'c:\\x\\'"},
        {ORA, "A\"B", "\"A\"\"B\"", "'A\"B'"},
        {IFX, "o'k", "\"o'k\"", "'o''k'"},
        {SYB, "]]", "[]]]]]", "']]'"},
        {ACC, "a]b'c", "[a]]b'c]", "'a]b''c'"},
        {DB2, "\"", "\"\"\"\"", "'\"'"},
        // MySQL: the backslash doubled too, so that neither a quote behind a
        // backslash nor a trailing backslash ends the literal.
        {MYSQL, "a`b", "`a``b`", "'a`b'"},
        // A backslash reads differently with NO_BACKSLASH_ESCAPES: such a
        // text is written as its bytes.
        {MYSQL, "x\\'; drop table t; --", "`x\\'; drop table t; --`",
         "_utf8mb4 X'785C273B2064726F70207461626C6520743B202D2D'"},
        {MYSQL, "c:\\", "`c:\\`", "_utf8mb4 X'633A5C'"},
        {MYSQL, "", "``", "''"},
        {FOX, "a'b", "a'b", "'a''b'"},  // no quote characters known: as it is
        {MSSQL, "名称 '甲'", "[名称 '甲']", "'名称 ''甲'''"},
        // PostgreSQL: with a backslash the E'' form (backslash doubled), which
        // reads the same whether the server takes standard strings or not.
        {PG, "Mixed\"Case", "\"Mixed\"\"Case\"", "'Mixed\"Case'"},
        {PG, "it's", "\"it's\"", "'it''s'"},
        {PG, "c:\\x\\'", "\"c:\\x\\'\"", "E'c:\\\\x\\\\'''"},
    };
    // QuoteName doubles the closing sign inside a name, and TextLiteral doubles the single quote.
    // For SQL Server "a]b" becomes [a]]b]; for Sybase "]]" becomes []]]]].
    for (const auto& c : cases) {
        const Dialect& d = DialectOf(c.sys);
        EXPECT_EQ(d.QuoteName(c.value), c.name) << c.sys << " " << c.value;
        EXPECT_EQ(d.TextLiteral(c.value), c.text) << c.sys << " " << c.value;
    }
}

// PostgreSQL: every name quoted (the server folds unquoted names to lower
// case), schemas as owners, literals by type name or result type code.
TEST(Dialect, PostgreSQLNamesAndLiterals) {
    const Dialect& d = DialectOf(PG);
    // The same object, not an equal one: the driver name leads to the one PostgreSQL dialect.
    EXPECT_EQ(&d, &kelvo::DialectForDriver("[PHP]PostgreSQL"));
    // Empty signs from the connection; the names below still get the dialect's double quotes.
    const kelvo::NameSigns none{};
    // The database part is dropped and the owner becomes the schema: "Shop"."Order Lines".
    EXPECT_EQ(d.FullTabName({"db", "Shop", "Order Lines"}, none), "\"Shop\".\"Order Lines\"");
    EXPECT_EQ(d.TabName1({"db", "public", "orders"}, none), "\"public\".\"orders\"");
    // An empty owner leaves the bare name, with its inner quote doubled.
    EXPECT_EQ(d.FullTabName({"db", "", "a\"b"}, none), "\"a\"\"b\"");
    EXPECT_EQ(d.ColName1("Name", none), "\"Name\"");
    EXPECT_EQ(d.ColName1("order", none), "\"order\"");
    EXPECT_EQ(d.FullSPName({"db", "Shop", "f"}, none), "\"Shop\".\"f\"");
    // The schema is not put in front of a trigger's name.
    EXPECT_EQ(d.TriggerName2("Shop", "trg", none), "\"trg\"");

    struct Case {
        const char *type, *value, *literal;  // literal "" : refused
    } cases[] = {
        {"integer", " 42 ", "42"},
        {"numeric(30,10)", "-1.5e3", "-1.5e3"},
        {"double precision", "1; drop table t", ""},
        {"boolean", "t", "true"},
        {"boolean", "FALSE", "false"},
        {"boolean", "maybe", ""},
        {"bytea", "0xFF00", "E'\\\\xFF00'::bytea"},
        {"bytea", "\\x0a", "E'\\\\x0a'::bytea"},
        {"bytea", "zz", ""},
        {"character varying(40)", "it's", "'it''s'"},
        {"text", "back\\slash", "E'back\\\\slash'"},
        {"timestamp with time zone", "2024-02-29 12:00:00+08", "'2024-02-29 12:00:00+08'"},
        {"date", "2024-02-29", "'2024-02-29'"},
        {"uuid", "NULL", "NULL"},
        {"11", "1", "true"},
        {"205", "0x41", "E'\\\\x41'::bytea"},
        {"131", "x", ""},
        {"135", "2024-01-01 00:00:00", "'2024-01-01 00:00:00'"},
    };
    for (const auto& c : cases) {
        // SQLValueText takes either a type name or a numeric result type code ("11", "205", "131",
        // "135"). The third argument is empty in every case here.
        const Dialect::Literal l = d.SQLValueText(c.type, c.value, "");
        // The text is compared only for an accepted value; a refused one must compare as "".
        EXPECT_EQ(l.ok() ? l.text : "", c.literal) << c.type << " " << c.value << " " << l.error;
        // A refusal always carries an explanation.
        if (!*c.literal) {
            EXPECT_FALSE(l.error.empty()) << c.type << " " << c.value;
        }
    }
    EXPECT_EQ(d.DataTypeType("character varying(40)"), xpAdoDataTypeType_Char);
    EXPECT_EQ(d.DataTypeType("numeric(10,2)"), xpAdoDataTypeType_Number);
    EXPECT_EQ(d.DataTypeType("timestamp without time zone"), xpAdoDataTypeType_Date);
    EXPECT_EQ(d.DataTypeType("bytea"), xpAdoDataTypeType_Bin);

    // The new row's key: this session's value of the column's sequence.
    EXPECT_EQ(d.NewIdentityStatement("\"Id\"\"x\"", "\"Shop\".\"Order\""),
              "select currval(pg_get_serial_sequence('\"Shop\".\"Order\"','Id\"x'))");
    kelvo::Dialect::KeyParts k;
    k.table = "\"s\".\"t\"";
    k.name = "\"k\"";
    k.columns = "\"a\",\"b\"";
    k.type = xpIdxType_PrimaryKey;
    // A primary key is added without its name, though dropping it uses the name as the constraint.
    EXPECT_EQ(d.CreateKeyStatement(k), "ALTER TABLE \"s\".\"t\" ADD PRIMARY KEY (\"a\",\"b\")");
    EXPECT_EQ(d.DropKeyStatement(k), "ALTER TABLE \"s\".\"t\" DROP CONSTRAINT \"k\"");
    k.type = xpIdxType_Index;
    EXPECT_EQ(d.CreateKeyStatement(k), "CREATE INDEX \"k\" ON \"s\".\"t\" (\"a\",\"b\")");
    // An index is dropped by its name alone, with no table.
    EXPECT_EQ(d.DropKeyStatement(k), "DROP INDEX \"k\"");
    EXPECT_EQ(d.BrowseLimitPlace(), Dialect::LimitPlace::AtEnd);
}

TEST(SqlTemplate, Placeholders) {
    struct Case {
        const char* tmpl;
        bool ok;
        std::vector<std::string> names;  // kind:name
    } cases[] = {
        {"select 1", true, {}},
        {"", true, {}},
        {"select * from {{id:db}}.dbo.t where a = {{text:a}} and b in({{ints:b}}) and c={{int:c}} or "
         "d in ({{texts:d}}) and e = {{id:db}}",
         true,
         {"id:db", "text:a", "ints:b", "int:c", "texts:d"}},
        {"{{id:_x1}}", true, {"id:_x1"}},
        {"a { b } c }} d {fn now()}", true, {}},  // single braces and a stray close are text
        {"{{id:a}}{{text:a}}", false, {}},         // one name, two kinds
        {"{{name:a}}", false, {}},                 // unknown kind
        {"{{id:}}", false, {}},
        {"{{id:1a}}", false, {}},
        {"{{id:a b}}", false, {}},
        {"{{ id:a }}", false, {}},
        {"{{id:a", false, {}},
        {"{{}}", false, {}},
        {"where x = '{{'", false, {}},  // a stray opening is never sent as text
    };
    // Names come out in order of first use; a name used again is listed once.
    for (const auto& c : cases) {
        std::vector<kelvo::SqlPlaceholder> ps;
        std::string err;
        EXPECT_EQ(kelvo::ParseSqlTemplate(c.tmpl, ps, err), c.ok) << c.tmpl << " " << err;
        // An error text is given exactly when parsing fails.
        EXPECT_EQ(err.empty(), c.ok) << c.tmpl;
        std::vector<std::string> names;
        // Each placeholder is written as kind:name so the expected lists can be compared.
        for (const auto& p : ps) names.push_back(std::string(kelvo::SqlParamKindName(p.kind)) + ":" + p.name);
        EXPECT_EQ(names, c.names) << c.tmpl;
    }
}

TEST(SqlTemplate, FillingQuotesNamesAndEscapesValues) {
    using kelvo::SqlParams;
    struct Case {
        int sys;
        const char* tmpl;
        SqlParams params;
        const char* want;  // nullptr: refused
    } cases[] = {
        // A name holding the closing quote character stays one name.
        {MSSQL, "select * from {{id:db}}.dbo.sysobjects", SqlParams().Id("db", "x]; drop database y; --"),
         "select * from [x]]; drop database y; --].dbo.sysobjects"},
        {SYB, "select * from {{id:db}}.dbo.sysobjects", SqlParams().Id("db", "a]b"),
         "select * from [a]]b].dbo.sysobjects"},
        {ORA, "select * from {{id:o}}.{{id:t}}", SqlParams().Id("o", "SCOTT").Id("t", "x\"y"),
         "select * from \"SCOTT\".\"x\"\"y\""},
        {DB2, "select * from {{id:t}}", SqlParams().Id("t", "my \"tab\""), "select * from \"my \"\"tab\"\"\""},
        {MYSQL, "show tables from {{id:db}}", SqlParams().Id("db", "a`b"), "show tables from `a``b`"},
        // A value holding a quote and a backslash.
        {MYSQL, "select * from mysql.user where User = {{text:u}}", SqlParams().Text("u", "o'k\\"),
         "select * from mysql.user where User = _utf8mb4 X'6F276B5C'"},
        {MSSQL, "where name = {{text:n}}", SqlParams().Text("n", "o'k\\"), "where name = 'o''k\\'"},
        {IFX, "where tabname = {{text:n}} and tabid = {{int:id}}", SqlParams().Text("n", "x' or '1'='1").Int("id", -7),
         "where tabname = 'x'' or ''1''=''1' and tabid = -7"},
        // Lists; one name used twice.
        {ORA, "IN({{texts:names}})", SqlParams().Texts("names", {"A", "B'C"}), "IN('A','B''C')"},
        {IFX, "colno in ({{ints:cols}}) and ({{int:id}} = {{int:id}})",
         SqlParams().Ints("cols", {1, 2, 16}).Int("id", 9), "colno in (1,2,16) and (9 = 9)"},
        // No quote characters: a plain name is written bare, another refused.
        {FOX, "select * from {{id:t}}", SqlParams().Id("t", "orders"), "select * from orders"},
        {FOX, "select * from {{id:t}}", SqlParams().Id("t", "my table"), nullptr},
        // Refused: missing, unused, of another kind, empty, NUL, empty list.
        {MSSQL, "select {{id:a}}", SqlParams(), nullptr},
        {MSSQL, "select 1", SqlParams().Text("a", "x"), nullptr},
        {MSSQL, "select {{id:a}}", SqlParams().Id("a", "x").Text("b", "y"), nullptr},
        {MSSQL, "select {{id:a}}", SqlParams().Text("a", "x"), nullptr},
        {MSSQL, "where x = {{int:a}}", SqlParams().Text("a", "1"), nullptr},
        {MSSQL, "select {{id:a}}", SqlParams().Id("a", ""), nullptr},
        {MSSQL, "select {{id:a}}", SqlParams().Id("a", std::string("x\0y", 3)), nullptr},
        {MSSQL, "where x = {{text:a}}", SqlParams().Text("a", std::string("x\0y", 3)), nullptr},
        {MSSQL, "in ({{texts:a}})", SqlParams().Texts("a", {}), nullptr},
        {MSSQL, "in ({{ints:a}})", SqlParams().Ints("a", {}), nullptr},
        {MSSQL, "select '{{' + {{text:a}}", SqlParams().Text("a", "x"), nullptr},
    };
    for (const auto& c : cases) {
        // Starts as "stale" to prove that a refused fill empties the output rather than leaving
        // old text.
        std::string sql = "stale", err;
        const bool ok = kelvo::FillSqlTemplate(c.tmpl, DialectOf(c.sys), c.params, sql, err);
        SCOPED_TRACE(std::to_string(c.sys) + " " + c.tmpl);
        // A null want means the fill must fail, leave sql empty and explain why.
        if (c.want) {
            EXPECT_TRUE(ok) << err;
            EXPECT_EQ(sql, c.want);
        } else {
            EXPECT_FALSE(ok) << sql;
            EXPECT_EQ(sql, "");
            EXPECT_FALSE(err.empty());
        }
    }
}

// ---- catalogue files ----

struct Read {
    std::vector<kelvo::CatalogueStatement> statements;
    std::vector<std::string> problems;
};

// Reads one file into fresh vectors; ReadCatalogueFile itself appends to the vectors it is given.
Read ReadFile(const char* folder, const char* kind, const std::string& text) {
    Read r;
    kelvo::ReadCatalogueFile(folder, kind, text, r.statements, r.problems);
    return r;
}

TEST(Catalogue, FileFormat) {
    // One unnamed statement: notes dropped, lines kept, blanks around cut.
    Read one = ReadFile("informix", "columns",
                        "-- the columns\r\n-- @param int:id the table\r\n\r\nselect colname\r\n  from "
                        "informix.syscolumns\r\n\r\n  where tabid = {{int:id}}  \r\n\r\n");
    // gtest evaluates the streamed front() only when the assertion fails, so it is never called on
    // an empty list.
    ASSERT_TRUE(one.problems.empty()) << one.problems.front();
    ASSERT_EQ(one.statements.size(), 1u);
    EXPECT_EQ(one.statements[0].name, "");
    // CRLF becomes LF, notes and the outer blank lines go, and trailing spaces are cut. The inner
    // blank line and the leading indent stay.
    EXPECT_EQ(one.statements[0].text, "select colname\n  from informix.syscolumns\n\n  where tabid = {{int:id}}");

    // Named statements, notes between them.
    Read named = ReadFile("oracle", "tables",
                          "-- @param text:uid the user\n"
                          "-- @statement all\nSELECT 1 FROM DUAL\n-- a note\n"
                          "-- @statement own\nSELECT 2 FROM DUAL WHERE U = {{text:uid}}\n");
    ASSERT_TRUE(named.problems.empty()) << named.problems.front();
    ASSERT_EQ(named.statements.size(), 2u);
    EXPECT_EQ(named.statements[0].name, "all");
    EXPECT_EQ(named.statements[0].text, "SELECT 1 FROM DUAL");
    EXPECT_EQ(named.statements[1].name, "own");
    EXPECT_EQ(named.statements[1].text, "SELECT 2 FROM DUAL WHERE U = {{text:uid}}");

    // Faulty files: each is reported, and contributes no statement.
    struct Bad {
        const char *folder, *kind, *text, *problem;
    } bad[] = {
        {"informix", "columns", "select {{int:id}}", "not declared"},
        {"informix", "columns", "-- @param id:id x\nselect {{int:id}}", "declared as id but used as int"},
        {"informix", "columns", "-- @param int:id x\nselect 1", "used by no statement"},
        {"informix", "columns", "-- @param int:id x\n-- @param int:id y\nselect {{int:id}}", "declared twice"},
        {"informix", "columns", "-- @param number:id x\nselect 1", "@param takes"},
        {"informix", "columns", "-- @parm int:id\nselect 1", "unknown directive"},
        {"informix", "columns", "select {{id:a}", "unclosed"},
        {"informix", "columns", "-- only notes\n\n", "empty"},
        {"informix", "columns", "select 1\n-- @statement a\nselect 2", "before the first @statement"},
        {"informix", "columns", "-- @statement a\nselect 1\n-- @statement a\nselect 2", "twice"},
        {"informix", "columns", "-- @statement a\n-- @statement b\nselect 2", "\"a\" is empty"},
        {"informix", "columns", "-- @statement A-1\nselect 2", "lower-case"},
        {"postgres", "tables", "select 1", "no database system"},
        {"mysql", "Tables", "select 1", "lower-case"},
    };
    // Each faulty file must yield no statements and at least one problem, and its first problem
    // must name the expected fault.
    for (const auto& b : bad) {
        Read r = ReadFile(b.folder, b.kind, b.text);
        EXPECT_TRUE(r.statements.empty()) << b.text;
        ASSERT_FALSE(r.problems.empty()) << b.text;
        EXPECT_NE(r.problems.front().find(b.problem), std::string::npos) << r.problems.front();
        // Every problem begins with "folder/kind.sql: "; rfind at position 0 is a prefix test.
        EXPECT_EQ(r.problems.front().rfind(std::string(b.folder) + "/" + b.kind + ".sql: ", 0), 0u);
    }
}

// Every embedded file reads without a problem, every parameter of every
// statement is declared, known and fillable, and the embedded files are
// those of the source folder, byte for byte.
TEST(Catalogue, EmbeddedStatementsAreSoundAndCurrent) {
    // Each problem is added as its own failure without stopping the test, so all of them are
    // listed.
    for (const auto& p : kelvo::CatalogueProblems()) ADD_FAILURE() << p;
    ASSERT_FALSE(kelvo::CatalogueStatements().empty());

    // Folders of systems 0 to PG; a statement in any other folder fails the next check.
    std::set<std::string> dialectFolders;
    for (int sys = 0; sys <= PG; ++sys) dialectFolders.insert(std::string(DialectOf(sys).Folder()));
    for (const auto& st : kelvo::CatalogueStatements()) {
        SCOPED_TRACE(st.folder + "/" + st.kind + ":" + st.name);
        EXPECT_TRUE(dialectFolders.count(st.folder));
        std::vector<kelvo::SqlPlaceholder> ps;
        std::string err;
        ASSERT_TRUE(kelvo::ParseSqlTemplate(st.text, ps, err)) << err;
        // Fill each parameter with a hostile value of its kind.
        kelvo::SqlParams params;
        for (const auto& p : ps) {
            switch (p.kind) {
            // Each value holds the quote signs of several systems, so a fill that fails to escape
            // any of them is caught.
            case kelvo::SqlParamKind::Id: params.Id(p.name, "n]\"`'x"); break;
            case kelvo::SqlParamKind::Text: params.Text(p.name, "v'\\x"); break;
            case kelvo::SqlParamKind::Int: params.Int(p.name, 1); break;
            case kelvo::SqlParamKind::Texts: params.Texts(p.name, {"a", "b'"}); break;
            case kelvo::SqlParamKind::Ints: params.Ints(p.name, {1, 2}); break;
            }
        }
        // The first system with the statement's folder is taken; generic is shared by several
        // numbers, any of which will do.
        const Dialect* d = nullptr;
        for (int sys = 0; sys <= PG && !d; ++sys)
            if (DialectOf(sys).Folder() == st.folder) d = &DialectOf(sys);
        ASSERT_NE(d, nullptr);
        std::string sql;
        // (The generic dialect refuses names it cannot quote: none here.)
        if (d->CanQuote()) {
            EXPECT_TRUE(kelvo::CatalogueSQL(*d, st.kind, st.name, params, sql, err)) << err;
        }
    }

    // The source folder and the embedded statements agree.
    namespace fs = std::filesystem;
    std::vector<kelvo::CatalogueStatement> fromDisk;
    std::vector<std::string> problems;
    // MODEL_CATALOGUE_DIR holds one folder per system; each file's stem is the statement kind.
    for (const auto& folder : fs::directory_iterator(MODEL_CATALOGUE_DIR)) {
        if (!folder.is_directory()) continue;
        for (const auto& f : fs::directory_iterator(folder.path())) {
            if (f.path().extension() != ".sql") continue;
            std::ifstream in(f.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            kelvo::ReadCatalogueFile(folder.path().filename().string(), f.path().stem().string(), text.str(),
                                     fromDisk, problems);
        }
    }
    EXPECT_TRUE(problems.empty());
    // The key joins folder, kind, name and the full text, so equal sets mean equal statements, in
    // whatever order they were read.
    auto key = [](const kelvo::CatalogueStatement& s) { return s.folder + "/" + s.kind + ":" + s.name + "\n" + s.text; };
    std::set<std::string> disk, embedded;
    for (const auto& s : fromDisk) disk.insert(key(s));
    for (const auto& s : kelvo::CatalogueStatements()) embedded.insert(key(s));
    EXPECT_EQ(disk, embedded) << "the build has not embedded the catalogue files as they are now";
}

TEST(Catalogue, InformixDateOrderProbe) {
    std::string sql, err;
    // An unnamed statement with no parameters.
    ASSERT_TRUE(kelvo::CatalogueSQL(DialectOf(IFX), "dbdate", "", {}, sql, err)) << err;
    EXPECT_EQ(sql,
              "select ''||created||'' as date,year(created) as year,month(created) as month,day(created) as day "
              "from systables where tabname = 'systables'");

    // Another system has no such statement; a parameter it does not take
    // is refused.
    EXPECT_FALSE(kelvo::CatalogueSQL(DialectOf(MSSQL), "dbdate", "", {}, sql, err));
    // The error names the folder and kind looked for.
    EXPECT_NE(err.find("sqlserver/dbdate"), std::string::npos) << err;
    // Extra parameters are refused just as missing ones are, and so is an unknown statement name.
    EXPECT_FALSE(kelvo::CatalogueSQL(DialectOf(IFX), "dbdate", "", kelvo::SqlParams().Int("x", 1), sql, err));
    EXPECT_FALSE(kelvo::CatalogueSQL(DialectOf(IFX), "dbdate", "other", {}, sql, err));
}

}  // namespace
