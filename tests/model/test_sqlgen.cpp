// SQL statement generation without a server: the typed literal writer of
// every database system, the script forms of a table per system, and the
// browse forms that the row edits send (keys, escaping, markers).
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "DCItem.h"
#include "KelvoRecords.h"
#include "ModelTestSupport.h"
#include "SubStr.h"
#include "dialect/KelvoDialect.h"

namespace {

constexpr const char* kSqlServer = "[ASP]SQL Server";
constexpr const char* kOracle = "[PHP]Oracle";
constexpr const char* kInformix = "[PHP]Informix";
constexpr const char* kSybase = "[PHP]Sybase";
constexpr const char* kMySQL = "[PHP]MySQL";
constexpr const char* kAccess = "[ASP]Microsoft Access Driver (*.mdb)";
constexpr const char* kERROR = "~ERROR~";

// ===================== literals =====================

struct LiteralCase {
    const char* driver;
    const char* type;
    const char* value;
    const char* literal;  // "~ERROR~": refused
    const char* app = "";
};

const LiteralCase kLiterals[] = {
    // NULL for every system and type.
    {kSqlServer, "56", "NULL", "NULL"},
    {kOracle, "DATE", "<Null>", "NULL"},
    {kInformix, "7", "NULL", "NULL"},
    {kMySQL, "int", "<Null>", "NULL"},
    {kAccess, "7", "NULL", "NULL"},
    // SQL Server: a quote is doubled exactly once, in every quoted type.
    {kSqlServer, "167", "O'Brien", "'O''Brien'"},
    {kSqlServer, "175", "it''s", "'it''''s'"},
    {kSqlServer, "231", "中文😀'", "N'中文😀'''"},
    {kSqlServer, "61", "2024-01-02 03:04:05.123", "'2024-01-02 03:04:05.123'"},
    {kSqlServer, "61", "x' or 1=1 --", "'x'' or 1=1 --'"},
    {kSqlServer, "58", "a'b", "'a''b'"},
    {kSqlServer, "36", "6F9619FF-8B86-D011-B42D-00C04FC964FF", "'6F9619FF-8B86-D011-B42D-00C04FC964FF'"},
    {kSqlServer, "36", "x'y", "'x''y'"},
    // SQL Server numbers: a strict number form or nothing.
    {kSqlServer, "56", "42", "42"},
    {kSqlServer, "56", " -7 ", "-7"},
    {kSqlServer, "62", "1.5e-3", "1.5e-3"},
    {kSqlServer, "60", "12.50", "12.50"},
    {kSqlServer, "56", "1 where 1=1 -- ", kERROR},
    {kSqlServer, "56", "1;drop table t", kERROR},
    {kSqlServer, "106", "1,000", kERROR},
    {kSqlServer, "122", "0x10", kERROR},
    {kSqlServer, "56", "", kERROR},
    {kSqlServer, "104", "True", "1"},
    {kSqlServer, "104", "1 or 1=1", kERROR},
    {kSqlServer, "173", "ABCD", "0xABCD"},
    {kSqlServer, "173", "0xab", "0xab"},
    {kSqlServer, "165", "0x1' or '1", kERROR},
    // Oracle names its types, any letter case.
    {kOracle, "VARCHAR2", "O'Brien", "'O''Brien'"},
    {kOracle, "char", "a\\b", "'a\\b'"},
    {kOracle, "NVARCHAR2", "中'文", "N'中''文'"},
    {kOracle, "NUMBER", "3.5", "3.5"},
    {kOracle, "number", "3 or 1=1", kERROR},
    {kOracle, "DATE", "2024-01-02 03:04:05", "TO_DATE('01/02/2024 03:04:05','MM/DD/YYYY HH24:MI:SS')"},
    {kOracle, "DATE", "20240102", "TO_DATE('01/02/2024 00:00:00','MM/DD/YYYY HH24:MI:SS')"},
    // Not in a form the browser reads: left to the server's date format,
    // escaped.
    {kOracle, "DATE", "02-JAN-2024", "TO_DATE('02-JAN-2024')"},
    {kOracle, "DATE", "x') from dual --", "TO_DATE('x'') from dual --')"},
    // Digits that make no date are refused, not stored as 1900-01-01.
    {kOracle, "DATE", "2024-02-30", kERROR},
    {kOracle, "DATE", "13/45/2024 10:00", kERROR},
    {kOracle, "RAW", "A'B", "'A''B'"},
    // Informix: line breaks of texts become blanks; dates quoted and only
    // date-time characters allowed in date and datetime values.
    {kInformix, "0", "a\r\nb'c\nd", "'a b''c d'"},
    {kInformix, "13", "O'Brien", "'O''Brien'"},
    {kInformix, "2", "12", "12"},
    {kInformix, "2", "12 or 1=1", kERROR},
    {kInformix, "8", "9.99", "9.99"},
    {kInformix, "7", "01/02/2024", "date('01/02/2024')"},
    {kInformix, "7", "1)+(1", kERROR},
    {kInformix, "7", "01/02/2024') or ('1", kERROR},
    {kInformix, "10", "2024-01-02 03:04:05", "datetime(2024-01-02 03:04:05) year to second", "year to second"},
    {kInformix, "10", "2024-01-02') or 1=1 --", kERROR, "year to second"},
    {kInformix, "10", "2024-01-02", kERROR, "year to day; drop table t"},
    {kInformix, "14", "5 10:30:00", "interval(5 10:30:00) day to second", "day to second"},
    {kInformix, "11", "ab'c", "'ab''c'"},
    // Sybase: dates escaped like texts.
    {kSybase, "1", "O'Brien", "'O''Brien'"},
    {kSybase, "12", "a'b", "'a''b'"},
    {kSybase, "15", "2024-01-02'--", "'2024-01-02''--'"},
    {kSybase, "22", "x'", "'x'''"},
    {kSybase, "7", "5", "5"},
    {kSybase, "7", "5;", kERROR},
    {kSybase, "17", "1.25", "1.25"},
    {kSybase, "3", "FF", "0xFF"},
    {kSybase, "3", "FG", kERROR},
    // MySQL: the quote doubled; a text holding a backslash (or a NUL) as
    // its bytes, which read the same with and without NO_BACKSLASH_ESCAPES.
    {kMySQL, "varchar", "O'Brien", "'O''Brien'"},
    {kMySQL, "varchar", "C:\\new", "_utf8mb4 X'433A5C6E6577'"},
    {kMySQL, "text", "ends\\", "_utf8mb4 X'656E64735C'"},
    {kMySQL, "text", "\\'; --", "_utf8mb4 X'5C273B202D2D'"},
    {kMySQL, "longtext", "中文😀", "'中文😀'"},
    {kMySQL, "datetime", "2024-01-02 03:04:05", "'2024-01-02 03:04:05'"},
    {kMySQL, "int", "12", "12"},
    {kMySQL, "INT", "-12", "-12"},
    {kMySQL, "decimal", "1.50", "1.50"},
    {kMySQL, "int", "1 where 1=1 -- ", kERROR},
    {kMySQL, "bigint", "0x1F", kERROR},
    // Exact numbers never pass through a double: an exponent is written out.
    {kMySQL, "bigint", "9007199254740993", "9007199254740993"},
    {kMySQL, "int(11) unsigned", "1.5e3", "1500"},
    {kMySQL, "int", "1.5", kERROR},
    {kMySQL, "decimal", "1.23456789012345678901234567891e19", "12345678901234567890.1234567891"},
    {kMySQL, "decimal", "-25e-3", "-0.025"},
    // FLOAT: the float meant, in its shortest digits; DOUBLE as a double.
    {kMySQL, "float", "0.1", "0.1"},
    {kMySQL, "float", "16777217", "16777216"},
    {kMySQL, "float", "3.5e38", kERROR},
    {kMySQL, "double", "0.1", "0.1e0"},
    {kMySQL, "double", "1e400", kERROR},
    // Binary columns take their bytes; BIT a number or its bytes.
    {kMySQL, "varbinary", "0x00275CFF", "X'00275CFF'"},
    {kMySQL, "blob", "0x", "X''"},
    {kMySQL, "varbinary", "A", kERROR},
    {kMySQL, "varbinary", "0x123", kERROR},
    {kMySQL, "longblob", "0x41' or '1", kERROR},
    {kMySQL, "bit", "5", "5"},
    {kMySQL, "bit", "0x05", "5"},
    {kMySQL, "bit", "0xFFFFFFFFFFFFFFFF", "18446744073709551615"},
    {kMySQL, "bit", "b'1'", kERROR},
    // Access and the other systems: type codes of the platform.
    {kAccess, "202", "O'Brien", "'O''Brien'"},
    {kAccess, "3", "12", "12"},
    {kAccess, "3", "12 or 1=1", kERROR},
    {kAccess, "7", "2024-01-02 03:04:05", "'01/02/2024 03:04:05'"},
    {kAccess, "7", "#2024-01-02#", "'01/02/2024 00:00:00'"},
    // An unreadable date is refused, not stored as 1900 or TEMP_DATE.
    {kAccess, "7", "not a date", kERROR},
    {kAccess, "134", "10:11:12", "'10:11:12'"},
    {kAccess, "134", "9:05", "'09:05:00'"},
    {kAccess, "134", "2024-01-02 10:11:12", "'01/02/2024 10:11:12'"},
    {kAccess, "134", "10:11:12' or '1", kERROR},
    {kAccess, "11", "True", "-1"},
    {kAccess, "11", "False", "0"},
    {"[JSP]IBM DB2", "131", "2.5", "2.5"},
    {"[JSP]IBM DB2", "131", "2.5)", kERROR},
    {"[JSP]IBM DB2", "129", "a'b", "'a''b'"},
};

TEST(SqlGen, LiteralsPerSystem) {
    modeltest::ScopedSettings settings;
    for (const LiteralCase& c : kLiterals) {
        EXPECT_EQ(kelvo::SQLValueText(c.type, c.value, c.driver, c.app), c.literal)
            << c.driver << " type " << c.type << " value [" << c.value << "]";
    }
}

// A key is matched exactly: a FLOAT column compares as a double, so its
// key is the float's own value as a double (the FLOAT 0.1 is no double 0.1).
TEST(SqlGen, MySQLKeyLiteralsMatchExactly) {
    modeltest::ScopedSettings settings;
    const kelvo::Dialect& d = kelvo::DialectOf(xpDBSType_MySQL);
    const struct {
        const char* type;
        const char* value;
        const char* literal;
    } cases[] = {
        {"float", "0.1", "0.10000000149011612e0"},
        {"float", "16777216", "16777216e0"},
        {"float", "1.6777216e7", "16777216e0"},
        {"float", "16777200", "16777200e0"},
        {"float", "3.4e38", "3.3999999521443642e38"},
        {"double", "0.30000000000000004", "0.30000000000000004e0"},
        {"double", "5e-324", "5e-324"},
        {"varbinary", "0x41", "X'41'"},
        {"varchar", "NULL", "'NULL'"},
    };
    for (const auto& c : cases) {
        const auto l = d.KeyLiteral(c.type, c.value, "");
        EXPECT_TRUE(l.ok()) << c.value << ": " << l.error;
        EXPECT_EQ(l.text, c.literal) << c.type << " " << c.value;
    }
    EXPECT_FALSE(d.KeyLiteral("float", "nan", "").ok());
    EXPECT_FALSE(d.KeyLiteral("varbinary", "A", "").ok());
}

// The shortest digits of a float, and of a FLOAT widened to a double by
// the browse, are the digits shown; a double that is no float stays.
TEST(SqlGen, ShortestFloatDigits) {
    EXPECT_EQ(kelvo::ShortestFloatText(0.1f), "0.1");
    EXPECT_EQ(kelvo::ShortestFloatText(16777216.0f), "16777216");
    EXPECT_EQ(kelvo::ShortestFloatText(3.4e38f), "3.4e38");
    EXPECT_EQ(kelvo::ShortestFloatText(1e-7f), "0.0000001");
    EXPECT_EQ(kelvo::ShortestFloatText(-1.5f), "-1.5");
    EXPECT_EQ(kelvo::ShortestFloatOfDoubleText("0.10000000149011612"), "0.1");
    EXPECT_EQ(kelvo::ShortestFloatOfDoubleText("16777216"), "16777216");
    EXPECT_EQ(kelvo::ShortestFloatOfDoubleText("3.3999999521443642e38"), "3.4e38");
    EXPECT_EQ(kelvo::ShortestFloatOfDoubleText("0.1"), "0.1");
    EXPECT_EQ(kelvo::ShortestFloatOfDoubleText("abc"), "abc");
    // Every float of a sweep reads back from its digits.
    for (float f = 1e-30f; f < 1e30f; f *= 1.37f) {
        const std::string s = kelvo::ShortestFloatText(f);
        EXPECT_EQ(std::strtof(s.c_str(), nullptr), f) << s;
    }
}

TEST(SqlGen, RefusedNumberSaysWhy) {
    modeltest::ScopedSettings settings;
    const auto l = kelvo::DialectOf(xpDBSType_MySQL).SQLValueText("int", "1 where 1=1 -- ", "");
    EXPECT_FALSE(l.ok());
    EXPECT_EQ(l.error, "这一列需要指定数字值");
}

// ===================== tables =====================

// A connection of one system with a database and one table in it; the
// table's details count as read.
struct Table {
    std::shared_ptr<DCItem> conn = std::make_shared<DCItem>();
    std::shared_ptr<DBItem> db;
    std::shared_ptr<TabItem> t;

    Table(const char* driver, const std::string& d, const std::string& o, const std::string& name) {
        conn->DBConnName = "c";
        conn->Driver = driver;
        conn->SetSignsFromDBSType();
        db = conn->KelvoItems()->Add(d, 0, false, "", {}, "", conn);
        t = db->Tables()->Add(o, name, xpTabType_Table, "", 0, 1, {}, {}, db);
        t->Expanded = true;
    }
    std::shared_ptr<ColItem> Col(const std::string& name, const std::string& type, const std::string& typeName,
                                 bool isNull, const std::string& defa = "", bool identity = false) {
        auto c = t->ColItems()->Add(name, type, 4, 0, 0, isNull, defa, "", identity, t);
        c->SetDataTypeName(typeName);
        return c;
    }
    std::shared_ptr<IdxItem> Idx(const std::string& name, xpIdxType type, bool clustered,
                                 std::initializer_list<const char*> cols) {
        auto i = t->IdxItems()->Add(name, clustered, type, false, "");
        for (const char* c : cols) i->ColItems->AddCopy(*t->ColItems()->Item(c), "", false, t);
        return i;
    }
    std::string Sql(xpWhatSQL w, const std::string& a1 = "", const std::string& a2 = "") {
        return t->GetSQL(w, a1, a2, "");
    }
};

struct FormCase {
    xpWhatSQL form;
    const char* appData1;
    const char* sql;
};

void ExpectForms(Table& tab, std::initializer_list<FormCase> cases) {
    for (const FormCase& c : cases) {
        EXPECT_EQ(tab.Sql(c.form, c.appData1), c.sql) << "form " << c.form << " [" << c.appData1 << "]";
        EXPECT_EQ(tab.conn->OptStatus(), 0) << tab.conn->OptString();
        EXPECT_FALSE(tab.t->IsLeftRight);
    }
}

// SQL Server: a reserved table name, a column and an index named with a
// closing bracket and two blanks.
struct SqlServerOrder : Table {
    SqlServerOrder() : Table(kSqlServer, "shop", "dbo", "order") {
        Col("id", "56", "int", false, "", true);
        Col("a]b", "167", "varchar(10)", true, "('x')");
        Col("made", "61", "datetime", false, "(getdate())");
        Idx("PK_order", xpIdxType_PrimaryKey, true, {"id"});
        Idx("ix  two]", xpIdxType_Index, false, {"a]b", "made"});
    }
};

TEST(SqlGen, ScriptFormsSqlServer) {
    modeltest::ScopedSettings settings;
    SqlServerOrder tab;
    ExpectForms(tab, {
        {xpWhatSQL_CreateKeyAndIndex, "",
         "ALTER TABLE [dbo].[order] ADD\r\n\tCONSTRAINT PK_order PRIMARY KEY CLUSTERED \r\n\t(id)\r\n"
         "CREATE INDEX [ix  two]]] ON [dbo].[order]([a]]b],made)\r\n"},
        {xpWhatSQL_CreateKeyAndIndex, "ix  two]", "CREATE INDEX [ix  two]]] ON [dbo].[order]([a]]b],made)\r\n"},
        {xpWhatSQL_CreateKeyAndIndex, "ix two]", ""},
        {xpWhatSQL_CreateTable, "",
         "CREATE TABLE\t[dbo].[order]\r\n(\r\n\tid int NOT NULL,\r\n\t[a]]b] varchar(10)  DEFAULT ('x'),\r\n"
         "\tmade datetime NOT NULL DEFAULT (getdate())\r\n)"},
        {xpWhatSQL_DeleteTable, "", "DELETE FROM [dbo].[order]\r\n"},
        {xpWhatSQL_DropKeyAndIndex, "",
         "ALTER TABLE [dbo].[order] DROP\r\n\tCONSTRAINT PK_order\r\nDROP INDEX dbo.[order].[ix  two]]]\r\n"},
        {xpWhatSQL_DropTable, "", "DROP TABLE [dbo].[order]"},
        {xpWhatSQL_InsertTable, "", "INSERT INTO [dbo].[order](id,[a]]b],made)VALUES(0,'','')\r\n"},
        {xpWhatSQL_SelectTable, "", "SELECT id,[a]]b],made\r\nFROM [dbo].[order]\r\n"},
        {xpWhatSQL_UpdateTable, "", "UPDATE [dbo].[order]\r\nSET\tid = 0,\r\n\t[a]]b] = '',\r\n\tmade = ''\r\n"},
        {xpWhatSQL_CreateSP, "", "create procedure [dbo].[order] as \r\n"},
        {xpWhatSQL_DropSP, "", "drop procedure [dbo].[order]"},
        {xpWhatSQL_MaxIdentity, "", "select max([id]) from [shop].[dbo].[order]"},
        {xpWhatSQL_CreateView, "", "create view [dbo].[order] as \r\n"},
        {xpWhatSQL_DropView, "", "drop view [dbo].[order]"},
        {xpWhatSQL_CreateTrigger, "t]x",
         "CREATE  TRIGGER [t]]x] ON [dbo].[order]\r\nFOR INSERT, UPDATE, DELETE\r\nAS\r\n"},
        {xpWhatSQL_DropTrigger, "trg", "drop trigger [trg]"},
        {static_cast<xpWhatSQL>(16), "", ""},
    });
    // A script the user edited is the procedure and view text.
    tab.t->ScriptValue = "create view v as select 1";
    EXPECT_EQ(tab.Sql(xpWhatSQL_CreateView), "create view v as select 1");
}

// Blanks collapse outside quoted names only; with IsLeftRight on every
// name is quoted.
TEST(SqlGen, KeyScriptsKeepQuotedNames) {
    modeltest::ScopedSettings settings;
    SqlServerOrder tab;
    tab.t->IsLeftRight = true;
    EXPECT_EQ(tab.Sql(xpWhatSQL_CreateKeyAndIndex, "ix  two]"),
              "CREATE INDEX [ix  two]]] ON [dbo].[order]([a]]b],[made])\r\n");
    EXPECT_EQ(tab.Sql(xpWhatSQL_DropKeyAndIndex, "ix  two]"), "DROP INDEX [dbo].[order].[ix  two]]]\r\n");
    EXPECT_TRUE(tab.t->IsLeftRight);
}

struct MySQLOrder : Table {
    MySQLOrder() : Table(kMySQL, "shop", "dbo", "order") {
        Col("id", "int", "int(11)", false, "", true);
        Col("a`b", "varchar", "varchar(20)", false, "x'y\\");
        Col("n", "int", "int(11)", false);
        Idx("PRIMARY", xpIdxType_PrimaryKey, false, {"id"});
        Idx("u  k`", xpIdxType_UniqueIndex, false, {"n"});
        Idx("ft", xpIdxType_FullText, false, {"a`b"});
    }
};

TEST(SqlGen, ScriptFormsMySQL) {
    modeltest::ScopedSettings settings;
    MySQLOrder tab;
    ExpectForms(tab, {
        {xpWhatSQL_CreateKeyAndIndex, "",
         "ALTER TABLE `shop`.`order` ADD PRIMARY KEY(id)\r\n"
         "ALTER TABLE `shop`.`order` ADD UNIQUE `u  k```(n)\r\n"
         "ALTER TABLE `shop`.`order` ADD FULLTEXT ft(`a``b`)\r\n"},
        {xpWhatSQL_CreateTable, "",
         "CREATE TABLE\t`shop`.`order`\r\n(\r\n\tid int(11) NOT NULL,\r\n"
         "\t`a``b` varchar(20) NOT NULL DEFAULT _utf8mb4 X'7827795C',\r\n\tn int(11) NOT NULL\r\n)"},
        {xpWhatSQL_DropKeyAndIndex, "",
         "ALTER TABLE `shop`.`order` DROP PRIMARY KEY\r\nDROP INDEX `u  k``` ON `shop`.`order`\r\n"
         "DROP INDEX ft ON `shop`.`order`\r\n"},
        {xpWhatSQL_DropTable, "", "DROP TABLE `shop`.`order`"},
        {xpWhatSQL_InsertTable, "", "INSERT INTO `shop`.`order`(id,`a``b`,n)VALUES(0,'',0)\r\n"},
        {xpWhatSQL_SelectTable, "", "SELECT id,`a``b`,n\r\nFROM `shop`.`order`\r\n"},
        // This session's identity value, never another session's newest row.
        {xpWhatSQL_MaxIdentity, "", "select LAST_INSERT_ID()"},
        {xpWhatSQL_CreateTrigger, "t", ""},
    });
}

TEST(SqlGen, ScriptFormsOracleInformixSybaseAccess) {
    modeltest::ScopedSettings settings;
    {
        Table tab(kOracle, "", "SCOTT", "Emp");
        tab.Col("EMPNO", "NUMBER", "NUMBER(4)", false);
        tab.Col("ename", "VARCHAR2", "VARCHAR2(10)", true);
        tab.Idx("PK_EMP", xpIdxType_PrimaryKey, false, {"EMPNO"});
        tab.Idx("IX_NAME", xpIdxType_UniqueIndex, false, {"ename"});
        ExpectForms(tab, {
            {xpWhatSQL_CreateKeyAndIndex, "",
             "ALTER TABLE SCOTT.\"Emp\" ADD\r\n\tCONSTRAINT PK_EMP PRIMARY KEY \r\n\t(EMPNO)\r\n"
             "CREATE UNIQUE INDEX IX_NAME ON SCOTT.\"Emp\"(\"ename\")\r\n"},
            {xpWhatSQL_DropKeyAndIndex, "",
             "ALTER TABLE SCOTT.\"Emp\" DROP\r\n\tCONSTRAINT PK_EMP\r\nDROP INDEX IX_NAME\r\n"},
            {xpWhatSQL_CreateTable, "",
             "CREATE TABLE\tSCOTT.\"Emp\"\r\n(\r\n\tEMPNO NUMBER(4) NOT NULL,\r\n\t\"ename\" VARCHAR2(10) \r\n)"},
            {xpWhatSQL_DropSP, "", "drop procedure SCOTT.\"Emp\""},
            {xpWhatSQL_CreateTrigger, "T", ""},
            {xpWhatSQL_MaxIdentity, "", ""},
        });
    }
    {
        Table tab(kInformix, "stores", "informix", "orders");
        tab.Col("order_num", "2", "integer", false);
        tab.Col("odate", "7", "date", true);
        tab.Idx("pk_o", xpIdxType_PrimaryKey, false, {"order_num"});
        tab.Idx("ix o", xpIdxType_UniqueIndex, true, {"odate"});
        ExpectForms(tab, {
            {xpWhatSQL_CreateKeyAndIndex, "",
             "ALTER TABLE informix.orders ADD CONSTRAINT\r\n\t PRIMARY KEY (order_num) CONSTRAINT pk_o\r\n"
             "CREATE UNIQUE CLUSTER INDEX \"ix o\" ON informix.orders(odate)\r\n"},
            {xpWhatSQL_DropKeyAndIndex, "", "DROP INDEX pk_o\r\nDROP INDEX \"ix o\"\r\n"},
            {xpWhatSQL_CreateSP, "", "create procedure \"informix\".orders ()\r\nend procedure;\r\n"},
            {xpWhatSQL_DropView, "", "drop view \"informix\".orders"},
            {xpWhatSQL_DropTrigger, "tr", "drop trigger \"informix\".tr"},
        });
    }
    {
        Table tab(kSybase, "pubs", "dbo", "titles");
        tab.Col("id", "7", "int", false);
        tab.Idx("pk_t", xpIdxType_PrimaryKey, true, {"id"});
        ExpectForms(tab, {
            {xpWhatSQL_CreateKeyAndIndex, "", "CREATE UNIQUE INDEX pk_t ON titles(id)\r\n"},
            {xpWhatSQL_DropKeyAndIndex, "", "DROP INDEX pk_t\r\n"},
            {xpWhatSQL_CreateTrigger, "t", ""},
        });
    }
    {
        Table tab(kAccess, "C:\\data\\a.mdb", "-", "my table");
        tab.Col("id", "3", "Long", false);
        tab.Col("born", "7", "DateTime", true);
        tab.Idx("PrimaryKey", xpIdxType_PrimaryKey, false, {"id"});
        ExpectForms(tab, {
            {xpWhatSQL_CreateKeyAndIndex, "",
             "ALTER TABLE [my table] ADD\r\n\tCONSTRAINT PrimaryKey PRIMARY KEY\r\n\t(id)\r\n"},
            {xpWhatSQL_DropKeyAndIndex, "", "DROP INDEX PrimaryKey ON [my table]\r\n"},
            {xpWhatSQL_UpdateTable, "", "UPDATE [my table]\r\nSET\tid = 0,\r\n\tborn = ##\r\n"},
        });
    }
}

// ===================== browse forms =====================

void Row(Table& tab, std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [col, v] : values) tab.t->ColItems()->Item(col)->Value = v;
    tab.t->CopyValues(false);
}

TEST(SqlGen, BrowseFormsSqlServer) {
    modeltest::ScopedSettings settings;
    SqlServerOrder tab;
    Row(tab, {{"id", "7"}, {"a]b", "O'Brien"}, {"made", "2024-01-02 03:04:05.000"}});
    const std::string where = " where [id]=7";
    EXPECT_EQ(tab.Sql(xpWhatSQL_DeleteTable, "ForBrowse"), "delete from [shop].[dbo].[order]" + where);
    EXPECT_EQ(tab.Sql(xpWhatSQL_SelectTable, "ForBrowse", "IsWhere"),
              "select [id],[a]]b],Convert(varchar(23),[made],121) as [made] from [shop].[dbo].[order]" + where);
    // Nothing changed, or only the identity column: no statement.
    EXPECT_EQ(tab.Sql(xpWhatSQL_UpdateTable, "ForBrowse"), "~RowNoChange~");
    tab.t->ColItems()->Item("id")->SetNewValue("8");
    EXPECT_EQ(tab.Sql(xpWhatSQL_UpdateTable, "ForBrowse"), "~RowNoChange~");
    // The cell text as typed, escaped once; the key as read.
    tab.t->ColItems()->Item("a]b")->SetNewValue("it's");
    EXPECT_EQ(tab.Sql(xpWhatSQL_UpdateTable, "ForBrowse"), "update [shop].[dbo].[order] set [a]]b]='it''s'" + where);
    tab.t->ColItems()->Item("a]b")->Value = "it's";
    EXPECT_EQ(tab.Sql(xpWhatSQL_UpdateTable, "ForBrowse"), "~RowNoChange~");
    // The insert leaves out the identity column and the empty cells.
    tab.t->NewRow();
    tab.t->ColItems()->Item("a]b")->SetNewValue("O'Brien");
    tab.t->ColItems()->Item("made")->SetNewValue("2024-01-02");
    EXPECT_EQ(tab.Sql(xpWhatSQL_InsertTable, "ForBrowse"),
              "insert into [shop].[dbo].[order]([a]]b],[made]) values ('O''Brien','2024-01-02')");
    // Browse conditions.
    tab.t->Limit = "top 10";
    tab.t->Where = "id>1";
    tab.t->OrderBy = "id desc";
    EXPECT_EQ(tab.Sql(xpWhatSQL_SelectTable, "ForBrowse"),
              "select top 10 [id],[a]]b],Convert(varchar(23),[made],121) as [made] from [shop].[dbo].[order] "
              "where id>1 order by id desc");
    EXPECT_EQ(tab.conn->OptStatus(), 0) << tab.conn->OptString();
    EXPECT_FALSE(tab.t->IsLeftRight);
}

TEST(SqlGen, BrowseFormsMySQL) {
    modeltest::ScopedSettings settings;
    MySQLOrder tab;
    Row(tab, {{"id", "1"}, {"a`b", "x"}, {"n", "5"}});
    tab.t->ColItems()->Item("a`b")->SetNewValue("C:\\new");
    EXPECT_EQ(tab.Sql(xpWhatSQL_UpdateTable, "ForBrowse"),
              "update `shop`.`order` set `a``b`=_utf8mb4 X'433A5C6E6577' where `id`=1");
    tab.t->Limit = "limit 0,10";
    EXPECT_EQ(tab.Sql(xpWhatSQL_SelectTable, "ForBrowse"), "select `id`,`a``b`,`n` from `shop`.`order` limit 0,10");
    // The limit is a count of rows and nothing else.
    for (const char* limit : {"limit 1; drop table t", "limit 1 union select 1", "limit x", "top 5"}) {
        tab.t->Limit = limit;
        EXPECT_EQ(tab.Sql(xpWhatSQL_SelectTable, "ForBrowse"), kERROR) << limit;
        EXPECT_NE(tab.conn->OptString().find("行数限制"), std::string::npos) << tab.conn->OptString();
    }
}

// What the row edits write: a text as it stands and NULL as NULL where the
// caller says so exactly (the command line); the grid's rules where the
// texts are a grid's ("<Null>" is NULL, an empty cell of a new row is left
// out, "NULL" typed into a cell is NULL, a cell left as shown is no change).
TEST(SqlGen, ExactValuesAndTheGridsRules) {
    modeltest::ScopedSettings settings;
    Table tab(kMySQL, "shop", "dbo", "t");
    tab.Col("k", "varchar", "varchar(10)", false);
    tab.Col("v", "varchar", "varchar(10)", true, "x");
    tab.Col("w", "varchar", "varchar(10)", true, "y");
    tab.Idx("PRIMARY", xpIdxType_PrimaryKey, false, {"k"});
    auto col = [&](const char* n) { return tab.t->ColItems()->Item(n); };

    // Insert: an explicit empty text and NULL are written, an unnamed
    // column is left to its default.
    col("k")->SetNewValueExact("NULL", false);
    col("v")->SetNewValueExact("", false);
    col("w")->SetNewValueUnset();
    EXPECT_EQ(tab.Sql(xpWhatSQL_InsertTable, "ForBrowse"), "insert into `shop`.`t`(`k`,`v`) values ('NULL','')");
    col("v")->SetNewValueExact("", true);
    EXPECT_EQ(tab.Sql(xpWhatSQL_InsertTable, "ForBrowse"), "insert into `shop`.`t`(`k`,`v`) values ('NULL',NULL)");
    // The grid: an empty cell is left out, "<Null>" and "NULL" are NULL.
    col("k")->SetNewValue("a");
    col("v")->SetNewValue("");
    col("w")->SetNewValue("<Null>");
    EXPECT_EQ(tab.Sql(xpWhatSQL_InsertTable, "ForBrowse"), "insert into `shop`.`t`(`k`,`w`) values ('a',NULL)");
    col("w")->SetNewValue("NULL");
    EXPECT_EQ(tab.Sql(xpWhatSQL_InsertTable, "ForBrowse"), "insert into `shop`.`t`(`k`,`w`) values ('a',NULL)");
    // The text "<Null>" would read back as NULL: refused.
    col("w")->SetNewValueExact("<Null>", false);
    EXPECT_EQ(tab.Sql(xpWhatSQL_InsertTable, "ForBrowse"), kERROR);

    // Update: NULL and the text "NULL" differ; the text key "NULL" is a key.
    col("k")->SetValueExact("NULL", false);
    col("v")->SetValueExact("", true);
    col("w")->SetValueExact("b", false);
    tab.t->CopyValues(false);
    EXPECT_EQ(tab.Sql(xpWhatSQL_UpdateTable, "ForBrowse"), "~RowNoChange~");
    col("v")->SetNewValueExact("NULL", false);
    EXPECT_EQ(tab.Sql(xpWhatSQL_UpdateTable, "ForBrowse"), "update `shop`.`t` set `v`='NULL' where `k`='NULL'");
    EXPECT_EQ(tab.Sql(xpWhatSQL_DeleteTable, "ForBrowse"), "delete from `shop`.`t` where `k`='NULL'");
    col("k")->SetValueExact("", true);
    EXPECT_EQ(tab.Sql(xpWhatSQL_DeleteTable, "ForBrowse"), kERROR);

    // The grid: the row as shown ("<Null>" for NULL) and the cells as typed.
    col("k")->Value = "NULL";
    col("v")->Value = "<Null>";
    col("w")->Value = "b";
    tab.t->CopyValues(false);
    EXPECT_EQ(tab.Sql(xpWhatSQL_UpdateTable, "ForBrowse"), "~RowNoChange~");
    col("v")->SetNewValue("NULL");
    EXPECT_EQ(tab.Sql(xpWhatSQL_UpdateTable, "ForBrowse"), "~RowNoChange~");
    col("w")->SetNewValue("<Null>");
    EXPECT_EQ(tab.Sql(xpWhatSQL_UpdateTable, "ForBrowse"), "update `shop`.`t` set `w`=NULL where `k`='NULL'");
}

TEST(SqlGen, BrowseFormsInformixAndOracleDates) {
    modeltest::ScopedSettings settings;
    {
        Table tab(kInformix, "stores", "informix", "orders");
        tab.Col("order_num", "2", "integer", false);
        tab.Col("odate", "7", "date", true);
        auto ts = tab.Col("ts", "10", "datetime year to second", true);
        ASSERT_TRUE(ts->ssInformix);
        SetSubStrField(*ts->ssInformix, "AppValue", "year to second");
        tab.Idx("pk_o", xpIdxType_PrimaryKey, false, {"order_num"});
        Row(tab, {{"order_num", "3"}, {"odate", "01/02/2024"}, {"ts", "2024-01-02 03:04:05"}});
        EXPECT_EQ(tab.Sql(xpWhatSQL_SelectTable, "ForBrowse"),
                  "select order_num,''||odate||''odate,''||ts||''ts from \"informix\".orders");
        tab.t->ColItems()->Item("odate")->SetNewValue("03/04/2024");
        tab.t->ColItems()->Item("ts")->SetNewValue("2024-05-06 07:08:09");
        EXPECT_EQ(tab.Sql(xpWhatSQL_UpdateTable, "ForBrowse"),
                  "update \"informix\".orders set odate=date('03/04/2024'),"
                  "ts=datetime(2024-05-06 07:08:09) year to second where order_num=3");
        tab.t->ColItems()->Item("odate")->SetNewValue("1)+(1");
        EXPECT_EQ(tab.Sql(xpWhatSQL_UpdateTable, "ForBrowse"), kERROR);
        EXPECT_NE(tab.conn->OptString().find("odate"), std::string::npos) << tab.conn->OptString();
    }
    {
        Table tab(kOracle, "", "SCOTT", "EMP");
        tab.Col("EMPNO", "NUMBER", "NUMBER(4)", false);
        tab.Col("HIRED", "DATE", "DATE", true);
        tab.Idx("PK_EMP", xpIdxType_PrimaryKey, false, {"EMPNO"});
        Row(tab, {{"EMPNO", "7369"}, {"HIRED", "2024-01-02 00:00:00"}});
        tab.t->ColItems()->Item("HIRED")->SetNewValue("2024-02-30");
        EXPECT_EQ(tab.Sql(xpWhatSQL_UpdateTable, "ForBrowse"), kERROR);
        tab.t->ColItems()->Item("HIRED")->SetNewValue("2024-03-01 10:11:12");
        EXPECT_EQ(tab.Sql(xpWhatSQL_UpdateTable, "ForBrowse"),
                  "update SCOTT.\"EMP\" set \"HIRED\"=TO_DATE('03/01/2024 10:11:12','MM/DD/YYYY HH24:MI:SS') "
                  "where \"EMPNO\"=7369");
    }
}

// A statement that cannot be built answers "~ERROR~" with the reason, and
// the table's IsLeftRight comes back as it was.
TEST(SqlGen, BrowseFailuresRefuseAndRestoreQuoting) {
    modeltest::ScopedSettings settings;
    for (bool leftRight : {false, true}) {
        SqlServerOrder tab;
        tab.t->IsLeftRight = leftRight;
        // A NULL key matches no row ("id=NULL"): refused.
        Row(tab, {{"id", "<Null>"}, {"a]b", "x"}, {"made", "2024-01-02"}});
        EXPECT_EQ(tab.Sql(xpWhatSQL_DeleteTable, "ForBrowse"), kERROR);
        EXPECT_NE(tab.conn->OptStatus(), 0);
        EXPECT_NE(tab.conn->OptString().find("id"), std::string::npos) << tab.conn->OptString();
        EXPECT_EQ(tab.t->IsLeftRight, leftRight);
        tab.t->ColItems()->Item("a]b")->SetNewValue("y");
        EXPECT_EQ(tab.Sql(xpWhatSQL_UpdateTable, "ForBrowse"), kERROR);
        EXPECT_EQ(tab.Sql(xpWhatSQL_SelectTable, "ForBrowse", "IsWhere"), kERROR);
        EXPECT_EQ(tab.t->IsLeftRight, leftRight);
        // Text typed into a number cell never becomes part of the statement.
        Table num(kSqlServer, "shop", "dbo", "t");
        num.Col("id", "56", "int", false);
        num.Col("qty", "56", "int", true);
        num.Idx("pk", xpIdxType_PrimaryKey, false, {"id"});
        num.t->IsLeftRight = leftRight;
        Row(num, {{"id", "1"}, {"qty", "2"}});
        num.t->ColItems()->Item("qty")->SetNewValue("1 where 1=1 -- ");
        EXPECT_EQ(num.Sql(xpWhatSQL_UpdateTable, "ForBrowse"), kERROR);
        EXPECT_NE(num.conn->OptString().find("这一列需要指定数字值"), std::string::npos) << num.conn->OptString();
        EXPECT_EQ(num.t->IsLeftRight, leftRight);
        // The same value as the key of the row to change.
        Row(num, {{"id", "1 or 1=1"}, {"qty", "2"}});
        EXPECT_EQ(num.Sql(xpWhatSQL_DeleteTable, "ForBrowse"), kERROR);
        EXPECT_EQ(num.t->IsLeftRight, leftRight);
    }
}

TEST(SqlGen, BrowseWithoutKey) {
    modeltest::ScopedSettings settings;
    Table tab(kMySQL, "shop", "dbo", "log");
    tab.Col("msg", "varchar", "varchar(10)", true);
    tab.Idx("ix", xpIdxType_Index, false, {"msg"});
    Row(tab, {{"msg", "a"}});
    tab.t->ColItems()->Item("msg")->SetNewValue("b");
    // An insert needs no key.
    EXPECT_EQ(tab.Sql(xpWhatSQL_InsertTable, "ForBrowse"), "insert into `shop`.`log`(`msg`) values ('b')");
    EXPECT_EQ(tab.Sql(xpWhatSQL_UpdateTable, "ForBrowse"), "~TabNoKey~");
    EXPECT_EQ(tab.Sql(xpWhatSQL_DeleteTable, "ForBrowse"), "~TabNoKey~");
    EXPECT_EQ(tab.Sql(xpWhatSQL_SelectTable, "ForBrowse", "IsWhere"), "~TabNoKey~");
    EXPECT_EQ(tab.Sql(xpWhatSQL_SelectTable, "ForBrowse"), "select `msg` from `shop`.`log`");
}

// The key that addresses a row: the primary key, else a unique index whose
// columns are all NOT NULL (a nullable unique index holds several NULL
// rows), else any unique index.
TEST(SqlGen, KeyColumnsPreferPrimaryThenNotNullUnique) {
    modeltest::ScopedSettings settings;
    Table tab(kMySQL, "shop", "dbo", "people");
    tab.Col("email", "varchar", "varchar(50)", true);
    tab.Col("code", "varchar", "varchar(10)", false);
    tab.Col("id", "int", "int(11)", false);
    tab.Idx("u_email", xpIdxType_UniqueIndex, false, {"email"});
    tab.Idx("u_code", xpIdxType_UniqueIndex, false, {"code"});
    Row(tab, {{"email", "a@b"}, {"code", "c'1"}, {"id", "9"}});
    EXPECT_EQ(tab.Sql(xpWhatSQL_DeleteTable, "ForBrowse"), "delete from `shop`.`people` where `code`='c''1'");
    tab.Idx("PRIMARY", xpIdxType_PrimaryKey, false, {"id"});
    EXPECT_EQ(tab.Sql(xpWhatSQL_DeleteTable, "ForBrowse"), "delete from `shop`.`people` where `id`=9");

    Table nullable(kMySQL, "shop", "dbo", "only");
    nullable.Col("email", "varchar", "varchar(50)", true);
    nullable.Idx("u_email", xpIdxType_UniqueIndex, false, {"email"});
    Row(nullable, {{"email", "a@b"}});
    EXPECT_EQ(nullable.Sql(xpWhatSQL_DeleteTable, "ForBrowse"), "delete from `shop`.`only` where `email`='a@b'");
    // NULL (shown "<Null>") addresses no row; the text "NULL" is a key.
    Row(nullable, {{"email", "<Null>"}});
    EXPECT_EQ(nullable.Sql(xpWhatSQL_DeleteTable, "ForBrowse"), kERROR);
    Row(nullable, {{"email", "NULL"}});
    EXPECT_EQ(nullable.Sql(xpWhatSQL_DeleteTable, "ForBrowse"), "delete from `shop`.`only` where `email`='NULL'");
}

// ===================== the check before an insert =====================

TEST(SqlGen, ChkColsValueForInsert) {
    modeltest::ScopedSettings settings;
    struct Case {
        const char* id;
        const char* qty;
        const char* name;
        const char* stamp;
        const char* result;
    } cases[] = {
        {"", "1", "a", "", "OK"},
        {"NULL", "1.5", "a", "<Null>", "OK"},
        // An empty NOT NULL column with a default is left to its default.
        {"", "", "a", "", "OK"},
        {"5", "1", "a", "", "id\r\n这一列不需要指定值"},
        {"", "x", "a", "", "qty\r\n这一列需要指定数字值"},
        {"", "1 or 1=1", "a", "", "qty\r\n这一列需要指定数字值"},
        {"", "1", "", "", "name\r\n这一列不允许空值"},
        {"", "1", "NULL", "", "name\r\n这一列不允许空值"},
    };
    for (const Case& c : cases) {
        Table tab(kSqlServer, "shop", "dbo", "t");
        tab.Col("id", "56", "int", false, "", true);
        tab.Col("qty", "56", "int", false, "((0))");
        tab.Col("name", "167", "varchar(10)", false);
        tab.Col("stamp", "61", "datetime", true);
        tab.t->ColItems()->Item("id")->SetNewValue(c.id);
        tab.t->ColItems()->Item("qty")->SetNewValue(c.qty);
        tab.t->ColItems()->Item("name")->SetNewValue(c.name);
        tab.t->ColItems()->Item("stamp")->SetNewValue(c.stamp);
        EXPECT_EQ(tab.t->ChkColsValueForInsert(), c.result) << c.id << "|" << c.qty << "|" << c.name;
    }
}

}  // namespace
