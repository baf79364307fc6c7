// Names as written in SQL per database system, value classes of column
// types, and the stored form of remarks.
#include <gtest/gtest.h>

#include "KelvoNames.h"
#include "ModelTestSupport.h"
#include "dialect/KelvoDialect.h"

namespace {

// Checks how the model writes object names for each database system, how type ids map to value
// classes, and how remarks are stored. Fixture builds one connection, one database and one table
// or procedure for a system number, and each test compares the name getters with expected strings
// row by row. The system number indexes kDriver to choose the connection's driver string, and
// SetSignsFromDBSType then derives the quoting signs from it. Entries the enum below does not name
// are empty. Index 8 is also empty and gets its driver string in the constructor.
const char* const kDriver[] = {"", "[ASP]SQL Server", "[PHP]Oracle", "[PHP]Informix", "[PHP]Sybase",
                               "[ASP]Microsoft Access Driver (*.mdb)", "", "", "", "[PHP]MySQL", "",
                               "[JSP]IBM DB2", ""};

// A connection of one system with a database and one table in it.
struct Fixture {
    // The fixture owns the connection. The database and table are kept as Add returns them, so
    // each test can reach every level directly.
    std::shared_ptr<DCItem> conn = std::make_shared<DCItem>();
    std::shared_ptr<DBItem> db;
    std::shared_ptr<TabItem> tab;

    // sys must be an index into kDriver (0 to 12) or 8. With leftRight set, systems delimit names
    // they would otherwise write bare: SQL Server writes orders as [dbo].[orders] in FullTabName
    // instead of dbo.orders.
    Fixture(int sys, const std::string& d, const std::string& o, const std::string& t, bool leftRight = false,
            xpTabType type = xpTabType_Table) {
        conn->DBConnName = "c";
        // Index 8 in kDriver is empty, so FoxPro gets its driver string here.
        conn->Driver = sys == 8 ? "Microsoft Visual FoxPro Driver" : kDriver[sys];
        // Runs after Driver is set because the signs are derived from it, and every name getter
        // used below reads those signs.
        conn->SetSignsFromDBSType();
        db = conn->KelvoItems()->Add(d, 0, false, "", {}, "", conn);
        // The owner o and the name t are the parts of the table's name that the cases vary,
        // together with the object type.
        tab = db->Tables()->Add(o, t, type, "", 0, 1, {}, {}, db);
        // Set after Add, so the flag only affects names that are read afterwards.
        tab->IsLeftRight = leftRight;
    }
    // Adds a column with the fixed type id "56" to the fixture's table and returns its ColName1.
    // For SQL Server, "order" comes back as "[order]" and "id" comes back as "id".
    std::string Col(const std::string& c) {
        return tab->ColItems()->Add(c, "56", 4, 0, 0, true, "", "", false, tab)->ColName1();
    }
};

// System numbers shared by kDriver and kelvo::DialectOf. Values with no name here are empty
// entries in kDriver.
enum { MSSQL = 1, ORA = 2, IFX = 3, SYB = 4, ACC = 5, FOX = 8, MYSQL = 9, DB2 = 11 };

// Each row gives the system, database, owner, table and IsLeftRight, then the expected
// FullTabName, TabName1 and TabName2. In these rows, TabName1 puts the database in front only on
// SQL Server, and TabName2 leaves it out. FullTabName writes plain, non-reserved names bare and
// delimits the rest, doubling any closing sign inside: a] becomes [a]]].
TEST(Names, TableNameMatrix) {
    modeltest::ScopedSettings settings;
    struct Case {
        int sys;
        const char *d, *o, *t;
        bool lr;
        const char *full, *name1, *name2;
    } cases[] = {
        // SQL Server: plain, reserved word in any case, blank, IsLeftRight,
        // a closing bracket inside, a name that is no identifier, non-ASCII.
        {MSSQL, "shop", "dbo", "orders", false, "dbo.orders", "[shop].[dbo].[orders]", "[dbo].[orders]"},
        {MSSQL, "shop", "dbo", "oRdEr", false, "[dbo].[oRdEr]", "[shop].[dbo].[oRdEr]", "[dbo].[oRdEr]"},
        {MSSQL, "shop", "dbo", "my table", false, "[dbo].[my table]", "[shop].[dbo].[my table]", "[dbo].[my table]"},
        {MSSQL, "shop", "dbo", "orders", true, "[dbo].[orders]", "[shop].[dbo].[orders]", "[dbo].[orders]"},
        {MSSQL, "shop", "dbo", "a] ; drop table b --", false, "[dbo].[a]] ; drop table b --]",
         "[shop].[dbo].[a]] ; drop table b --]", "[dbo].[a]] ; drop table b --]"},
        {MSSQL, "shop", "dbo", "my-table", false, "[dbo].[my-table]", "[shop].[dbo].[my-table]", "[dbo].[my-table]"},
        {MSSQL, "s]p", "x]y", "t", false, "[x]]y].[t]", "[s]]p].[x]]y].[t]", "[x]]y].[t]"},
        {MSSQL, "shop", "dbo", "订单", false, "dbo.订单", "[shop].[dbo].[订单]", "[dbo].[订单]"},
        {MSSQL, "shop", "dbo", "订\xe3\x80\x80单", false, "[dbo].[订\xe3\x80\x80单]", "[shop].[dbo].[订\xe3\x80\x80单]",
         "[dbo].[订\xe3\x80\x80单]"},
        {MSSQL, "my db", "dbo", "t", false, "[dbo].[t]", "[my db].[dbo].[t]", "[dbo].[t]"},
        {MSSQL, "Select", "dbo", "t", false, "[dbo].[t]", "[Select].[dbo].[t]", "[dbo].[t]"},
        // Oracle: lower case quotes, capitals do not unless IsLeftRight; the
        // owner is written bare unless it is no identifier.
        {ORA, "", "SCOTT", "ORDERS", false, "SCOTT.ORDERS", "SCOTT.\"ORDERS\"", "SCOTT.\"ORDERS\""},
        {ORA, "", "SCOTT", "Orders", false, "SCOTT.\"Orders\"", "SCOTT.\"Orders\"", "SCOTT.\"Orders\""},
        {ORA, "", "SCOTT", "ORDERS", true, "SCOTT.\"ORDERS\"", "SCOTT.\"ORDERS\"", "SCOTT.\"ORDERS\""},
        {ORA, "", "SCOTT", "ORDER", false, "SCOTT.\"ORDER\"", "SCOTT.\"ORDER\"", "SCOTT.\"ORDER\""},
        {ORA, "", "SCOTT", "A\"B", false, "SCOTT.\"A\"\"B\"", "SCOTT.\"A\"\"B\"", "SCOTT.\"A\"\"B\""},
        {ORA, "", "SC-OTT", "T1", false, "\"SC-OTT\".\"T1\"", "\"SC-OTT\".\"T1\"", "\"SC-OTT\".\"T1\""},
        {ORA, "", "SCOTT", "T$1#", false, "SCOTT.T$1#", "SCOTT.\"T$1#\"", "SCOTT.\"T$1#\""},
        // Informix: an owner with capitals quotes; the table name is written
        // bare unless it is no identifier.
        {IFX, "stores", "informix", "orders", false, "informix.orders", "\"informix\".orders", "\"informix\".orders"},
        {IFX, "stores", "Joe", "orders", false, "\"Joe\".orders", "\"Joe\".orders", "\"Joe\".orders"},
        {IFX, "stores", "informix", "orders", true, "\"informix\".orders", "\"informix\".orders",
         "\"informix\".orders"},
        {IFX, "stores", "informix", "a\"b c", false, "\"informix\".\"a\"\"b c\"", "\"informix\".\"a\"\"b c\"",
         "\"informix\".\"a\"\"b c\""},
        // Access: the file-named database never appears in the name.
        {ACC, "C:\\data\\a.mdb", "-", "Orders", false, "Orders", "[Orders]", "[Orders]"},
        {ACC, "C:\\data\\a.mdb", "-", "my table", false, "[my table]", "[my table]", "[my table]"},
        {ACC, "C:\\data\\a.mdb", "-", "a]b", false, "[a]]b]", "[a]]b]", "[a]]b]"},
        // MySQL: `db`.`table`, the back quote doubled inside.
        {MYSQL, "shop", "-", "orders", false, "shop.orders", "`shop`.`orders`", "`shop`.`orders`"},
        {MYSQL, "shop", "-", "my table", false, "`shop`.`my table`", "`shop`.`my table`", "`shop`.`my table`"},
        {MYSQL, "shop", "-", "a`b", false, "`shop`.`a``b`", "`shop`.`a``b`", "`shop`.`a``b`"},
        {MYSQL, "s`p", "-", "orders", false, "`s``p`.`orders`", "`s``p`.`orders`", "`s``p`.`orders`"},
        {MYSQL, "shop", "-", "Order", false, "`shop`.`Order`", "`shop`.`Order`", "`shop`.`Order`"},
        // Sybase and DB2 write every name as the other systems do: plain names
        // as they are, others in the system's own delimiters. A system without
        // quote characters writes them as they are.
        {SYB, "pubs", "dbo", "titles", false, "titles", "titles", "titles"},
        {SYB, "pubs", "dbo", "a] b", false, "[a]] b]", "[a]] b]", "[a]] b]"},
        {DB2, "", "DB2ADMIN", "my-tab", false, "\"my-tab\"", "\"my-tab\"", "\"my-tab\""},
        {FOX, "", "-", "my tab", false, "my tab", "my tab", "my tab"},
    };
    // A fresh Fixture for each row, so one row's IsLeftRight and signs never carry over into the
    // next row.
    for (const auto& c : cases) {
        Fixture f(c.sys, c.d, c.o, c.t, c.lr);
        // Names the failing row in the output, e.g. "1 dbo.orders".
        SCOPED_TRACE(std::to_string(c.sys) + " " + c.o + "." + c.t);
        EXPECT_EQ(f.tab->FullTabName(), c.full);
        EXPECT_EQ(f.tab->TabName1(), c.name1);
        EXPECT_EQ(f.tab->TabName2(), c.name2);
    }
}

// Each row gives the system, column name, IsLeftRight and the expected ColName1. The table is
// always shop.dbo.t, so only the column and the flag vary. Oracle keeps "ID" bare but writes "id"
// as "\"id\"". Informix keeps "id" bare even with IsLeftRight set.
TEST(Names, ColumnNameMatrix) {
    modeltest::ScopedSettings settings;
    struct Case {
        int sys;
        const char* c;
        bool lr;
        const char* name1;
    } cases[] = {
        {MSSQL, "id", false, "id"},          {MSSQL, "order", false, "[order]"},
        {MSSQL, "ORDER", false, "[ORDER]"},  {MSSQL, "my col", false, "[my col]"},
        {MSSQL, "id", true, "[id]"},         {MSSQL, "a]b", false, "[a]]b]"},
        {MSSQL, "x-y", false, "[x-y]"},      {MSSQL, "名称", false, "名称"},
        {MSSQL, "@id", false, "[@id]"},      {MSSQL, "_x$1#", false, "_x$1#"},
        {ORA, "ID", false, "ID"},            {ORA, "id", false, "\"id\""},
        {ORA, "ORDER", false, "\"ORDER\""},  {ORA, "A\"B", false, "\"A\"\"B\""},
        {ORA, "ID", true, "\"ID\""},         {IFX, "order", false, "order"},
        {IFX, "id", true, "id"},             {IFX, "Name", false, "Name"},
        {IFX, "a b", false, "\"a b\""},      {IFX, "a\"b", false, "\"a\"\"b\""},
        {MYSQL, "order", false, "`order`"},  {MYSQL, "a`b", false, "`a``b`"},
        {MYSQL, "id", false, "id"},          {ACC, "my col", false, "[my col]"},
        {SYB, "a;b", false, "[a;b]"},        {SYB, "order", false, "[order]"},
        {SYB, "id", true, "[id]"},           {DB2, "Order", false, "\"Order\""},
        {DB2, "ID", true, "\"ID\""},         {DB2, "ID", false, "ID"},
        {FOX, "order", false, "order"},
    };
    for (const auto& c : cases) {
        Fixture f(c.sys, "shop", "dbo", "t", c.lr);
        EXPECT_EQ(f.Col(c.c), c.name1) << c.sys << " " << c.c;
    }
    // A column whose table is gone keeps its bare name, or quotes it when
    // it must (with no system known, nothing to quote it with).
    std::shared_ptr<ColItem> orphan;
    {
        Fixture f(MSSQL, "shop", "dbo", "t");
        orphan = f.tab->ColItems()->Add("a b", "56", 4, 0, 0, true, "", "", false, f.tab);
    }
    // With no system reachable, ColName1 gives "a b" unchanged although it is no identifier, and
    // TabName is empty.
    EXPECT_EQ(orphan->ColName1(), "a b");
    EXPECT_EQ(orphan->TabName(), "");
}

// For each system, QuoteName must wrap the name in the dialect's left and right signs and double
// every right sign inside. Undoing that must give back each name in the list, the empty one
// included.
TEST(Names, QuotedNamesAlwaysMeanTheName) {
    // Whatever the name, unquoting the written form gives the name back.
    const char* hostile[] = {"a] ; drop table b --", "x\"y", "b`c", "]]", "\"", "`", "a]]b", "; --", ""};
    for (int sys : {MSSQL, ORA, IFX, ACC, MYSQL, SYB, DB2}) {
        const kelvo::Dialect& d = kelvo::DialectOf(sys);
        // The test stops on a dialect without a left sign, because the round trip would prove
        // nothing there. FoxPro is left out of the system list.
        const std::string l(d.LeftSign()), r(d.RightSign());
        ASSERT_FALSE(l.empty()) << sys;
        for (const char* n : hostile) {
            const std::string q = d.QuoteName(n);
            // The result holds at least both signs, so the substr below cannot start past its end.
            ASSERT_GE(q.size(), l.size() + r.size());
            ASSERT_EQ(q.compare(0, l.size(), l), 0);
            ASSERT_EQ(q.compare(q.size() - r.size(), r.size(), r), 0);
            std::string inner = q.substr(l.size(), q.size() - l.size() - r.size());
            // Every closing character inside comes doubled.
            std::string back;
            // Walks the inner text from left to right. A right sign must be followed by a second
            // one, and the pair counts as one sign. For SQL Server and "]]" the inner text is
            // "]]]]", which reads back as "]]". A lone right sign fails the assert.
            for (std::size_t i = 0; i < inner.size(); ++i) {
                if (inner.compare(i, r.size(), r) == 0) {
                    ASSERT_EQ(inner.compare(i + r.size(), r.size(), r), 0) << sys << " " << n;
                    // Jumps over the pair. The loop's own ++i makes the last step, so i lands just
                    // after the second sign.
                    i += 2 * r.size() - 1;
                    back += r;
                } else {
                    back += inner[i];
                }
            }
            EXPECT_EQ(back, n) << sys;
        }
    }
    // IsPlainIdentifier rules seen here: the empty string counts as plain on SQL Server and a
    // leading digit does not. MySQL accepts a leading $, and Oracle rejects a leading underscore.
    // A byte sequence that is not valid UTF-8 is not plain.
    EXPECT_TRUE(kelvo::DialectOf(MSSQL).IsPlainIdentifier(""));
    EXPECT_FALSE(kelvo::DialectOf(MSSQL).IsPlainIdentifier("1abc"));
    EXPECT_TRUE(kelvo::DialectOf(MYSQL).IsPlainIdentifier("$x"));
    EXPECT_FALSE(kelvo::DialectOf(ORA).IsPlainIdentifier("_x"));
    EXPECT_FALSE(kelvo::DialectOf(MSSQL).IsPlainIdentifier("\xff"));  // not UTF-8
}

// Shows that SPName drops a ";1" suffix but keeps any other number. FullSPName writes plain names
// bare. With IsLeftRight set, the number goes after the closing sign, as in [dbo].[proc];2. When
// the name itself needs quoting, the semicolon stays inside the brackets, as in [dbo].[a]]b;x].
TEST(Names, ProcedureAndTriggerNames) {
    modeltest::ScopedSettings settings;
    struct SP {
        int sys;
        const char *o, *t;
        bool lr;
        const char *sp, *full;
    } sps[] = {
        {MSSQL, "dbo", "proc;1", false, "proc", "dbo.proc"},
        {MSSQL, "dbo", "proc;2", false, "proc;2", "dbo.proc;2"},
        {MSSQL, "dbo", "proc;2", true, "proc;2", "[dbo].[proc];2"},
        {MSSQL, "dbo", "a]b;x", false, "a]b;x", "[dbo].[a]]b;x]"},
        {MSSQL, "dbo", "proc", true, "proc", "[dbo].[proc]"},
        {MSSQL, "dbo", "my proc;1", false, "my proc", "[dbo].[my proc]"},
        {ORA, "SCOTT", "P1", false, "P1", "SCOTT.P1"},
        {ORA, "SCOTT", "MyProc", false, "MyProc", "\"SCOTT\".\"MyProc\""},
        {ORA, "SCOTT", "P;1", false, "P;1", "\"SCOTT\".\"P;1\""},
        {IFX, "informix", "p1", false, "p1", "informix.p1"},
        {MYSQL, "-", "p1", false, "p1", "p1"},
        {MYSQL, "-", "p`1", false, "p`1", "`p``1`"},
    };
    for (const auto& c : sps) {
        // xpTabType_SP makes t the procedure's name, number suffix included.
        Fixture f(c.sys, "db", c.o, c.t, c.lr, xpTabType_SP);
        EXPECT_EQ(f.tab->SPName(), c.sp) << c.t;
        EXPECT_EQ(f.tab->FullSPName(), c.full) << c.t;
    }

    // In these rows TriggerName2 always delimits on SQL Server and delimits the owner on Informix.
    // FullTriName writes plain names bare unless IsLeftRight is set. The owner w is given per
    // trigger and is not taken from the table's owner dbo.
    struct Tri {
        int sys;
        const char *w, *g;
        bool lr;
        const char *name2, *full;
    } tris[] = {
        {MSSQL, "dbo", "trg", false, "[trg]", "trg"},
        {MSSQL, "dbo", "trg", true, "[trg]", "[trg]"},
        {MSSQL, "dbo", "t]g x", false, "[t]]g x]", "[t]]g x]"},
        {IFX, "informix", "trg", false, "\"informix\".trg", "informix.trg"},
        {IFX, "informix", "trg", true, "\"informix\".trg", "\"informix\".trg"},
        {IFX, "informix", "t;g", false, "\"informix\".\"t;g\"", "\"informix\".\"t;g\""},
        {ORA, "SCOTT", "TRG", false, "SCOTT.\"TRG\"", "SCOTT.TRG"},
        {ORA, "SCOTT", "TRG", true, "SCOTT.\"TRG\"", "SCOTT.\"TRG\""},
        {MYSQL, "root", "trg", false, "trg", "trg"},
    };
    for (const auto& c : tris) {
        Fixture f(c.sys, "db", "dbo", "t", c.lr);
        // The owner comes from c.w. The fixture table's IsLeftRight decides how FullTriName is
        // written.
        auto t = f.tab->TriItems()->Add("1", c.g, true, false, false, {}, {}, "", "", c.w, f.tab);
        EXPECT_EQ(t->TriggerName2(), c.name2) << c.sys << " " << c.g;
        EXPECT_EQ(t->FullTriName(), c.full) << c.sys << " " << c.g;
    }
}

// DataTypeType maps a system's type id or type name to a value class. SQL Server, Sybase, Access
// and DB2 take numeric ids, so "int" gives Other on SQL Server. Oracle and MySQL take type names
// in any case. Informix reads "abc" as 0, the same class as "0". A DB2 id too large for an int
// still gives Other.
TEST(Names, DataTypeTypePerSystem) {
    struct Case {
        int sys;
        const char* id;
        xpAdoDataTypeType want;
    } cases[] = {
        {MSSQL, "104", xpAdoDataTypeType_Bin},     {MSSQL, "36", xpAdoDataTypeType_Number},
        {MSSQL, "56", xpAdoDataTypeType_Number},   {MSSQL, "167", xpAdoDataTypeType_Char},
        {MSSQL, "61", xpAdoDataTypeType_Date},     {MSSQL, "60", xpAdoDataTypeType_Money},
        {MSSQL, "999", xpAdoDataTypeType_Other},   {MSSQL, "int", xpAdoDataTypeType_Other},
        {ORA, "long raw", xpAdoDataTypeType_Bin},  {ORA, "LONG RAW", xpAdoDataTypeType_Bin},
        {ORA, "Number", xpAdoDataTypeType_Number}, {ORA, "varchar2", xpAdoDataTypeType_Char},
        {ORA, "DATE", xpAdoDataTypeType_Date},     {ORA, "TIMESTAMP", xpAdoDataTypeType_Other},
        {IFX, "0", xpAdoDataTypeType_Char},        {IFX, "262", xpAdoDataTypeType_Number},
        {IFX, "10", xpAdoDataTypeType_Date},       {IFX, "11", xpAdoDataTypeType_Bin},
        {IFX, "8", xpAdoDataTypeType_Money},       {IFX, "abc", xpAdoDataTypeType_Char},  // not a number: 0
        {SYB, "27", xpAdoDataTypeType_Number},     {SYB, "19", xpAdoDataTypeType_Char},
        {SYB, "22", xpAdoDataTypeType_Date},       {SYB, "98", xpAdoDataTypeType_Bin},
        {SYB, "21", xpAdoDataTypeType_Money},      {SYB, "9", xpAdoDataTypeType_Other},
        {MYSQL, "INT", xpAdoDataTypeType_Number},  {MYSQL, "longtext", xpAdoDataTypeType_Char},
        {MYSQL, "year", xpAdoDataTypeType_Date},   {MYSQL, "bit", xpAdoDataTypeType_Other},
        {ACC, "3", xpAdoDataTypeType_Number},      {ACC, "202", xpAdoDataTypeType_Char},
        {ACC, "135", xpAdoDataTypeType_Date},      {ACC, "8192", xpAdoDataTypeType_Bin},
        {ACC, "6", xpAdoDataTypeType_Money},       {ACC, "11", xpAdoDataTypeType_Logic},
        {DB2, "131", xpAdoDataTypeType_Number},    {DB2, "99999999999", xpAdoDataTypeType_Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelvo::DialectOf(c.sys).DataTypeType(c.id), c.want) << c.sys << " " << c.id;

    // Through a column, with the table's system.
    modeltest::ScopedSettings settings;
    Fixture f(ORA, "", "SCOTT", "T");
    // The type is given by name in mixed case, "Long Raw". DataTypeType resolves it through the
    // table's system, Oracle, and matches the "long raw" row above.
    auto col = f.tab->ColItems()->Add("PIC", "Long Raw", 0, 0, 0, true, "", "", false, f.tab);
    EXPECT_EQ(col->DataTypeType(), xpAdoDataTypeType_Bin);
}

// Remarks are stored encoded and read back decoded. Every text must come back unchanged from the
// database, the table and the column alike, including the empty text and texts that already look
// encoded, like "&lt;".
TEST(Names, RemarkRoundTrip) {
    modeltest::ScopedSettings settings;
    Fixture f(MSSQL, "shop", "dbo", "t");
    f.Col("c");
    // Fetches by name the column that Col added above.
    auto c = f.tab->ColItems()->Item("c");
    const char* texts[] = {"", "plain", "<b>", "a < b > c", "&lt;", "AT&T", "&amp;lt;", "&&<<>>", "备注 <中>"};
    for (const char* t : texts) {
        f.db->SetRemark(t);
        f.tab->SetRemark(t);
        c->SetRemark(t);
        EXPECT_EQ(c->Remark(), t);
        EXPECT_EQ(f.tab->Remark(), t);
        EXPECT_EQ(f.db->Remark(), t);
    }
    // Stored form: "&" first, then the angle brackets.
    EXPECT_EQ(pax::EncodeRemark("a<b>&c"), "a&lt;b&gt;&amp;c");
    EXPECT_EQ(pax::EncodeRemark("&lt;"), "&amp;lt;");
    // The previous remark is kept.
    c->SetRemark("one");
    // OldRemark keeps the remark that held before the last SetRemark.
    c->SetRemark("two");
    EXPECT_EQ(c->OldRemark(), "one");
    // Remarks stored before "&" was encoded read as they always did; Add
    // stores what it is given.
    auto old = f.tab->ColItems()->Add("o", "56", 4, 0, 0, true, "", "x &lt; y & AT&T &gt;", false, f.tab);
    EXPECT_EQ(old->Remark(), "x < y & AT&T >");
    // Index remarks behave the same way. SetRemark encodes the new text, and OldRemark gives the
    // previous remark decoded.
    auto idx = f.tab->IdxItems()->Add("i", false, xpIdxType_Index, false, "&lt;k&gt;");
    EXPECT_EQ(idx->Remark(), "<k>");
    idx->SetRemark("&");
    EXPECT_EQ(idx->Remark(), "&");
    EXPECT_EQ(idx->OldRemark(), "<k>");
}

}  // namespace
