// The properties and browse-conditions decisions by tables, without a
// display or a server: the kind texts, the property rows per object kind
// and database system, the copy text, the limit keyword per system and the
// conditions as the table object keeps them.
#include <gtest/gtest.h>

#include <algorithm>

#include "DCItem.h"
#include "KelvoRecords.h"
#include "PropertyLogic.h"

using namespace kelvo::props;

namespace {

// Dictionary texts are their defaults here, marked so that a row shows
// which key it came from.
std::string Def(const std::string& key, const std::string& def) {
    (void)key;
    // The text is returned unchanged, so every expected name below is a default text.
    return def;
}

// kDate prints as "2024-05-06 07:08:09". kNoDate is the value DateText prints as empty.
const pax::paxDate kDate{2024, 5, 6, 7, 8, 9};
const pax::paxDate kNoDate{1900, 1, 1, 0, 0, 0};

// A connection of a system with one database "shop" and its table
// "dbo.orders" (two columns, a primary key, a foreign key, a trigger, a
// check), a view and a procedure.
struct Fixture {
    std::shared_ptr<DCItem> conn = std::make_shared<DCItem>();
    std::shared_ptr<DBItem> db;
    std::shared_ptr<TabItem> tab, view, sp;

    explicit Fixture(const std::string& driver) {
        conn->Driver = driver;
        conn->SetSignsFromDBSType();
        db = conn->KelvoItems()->Add("shop", 0, false, "", kDate, "informix", conn);
        tab = db->Tables()->Add("dbo", "orders", xpTabType_Table, "", 0, 1, kDate, kNoDate, db);
        tab->Rows = 12;
        auto id = tab->ColItems()->Add("id", "int", 4, 10, 0, false, "", "", true, tab);
        // The column rows show this name, for example "varchar(20)" for note, in their "数据类型" row.
        id->SetDataTypeName("int");
        auto note = tab->ColItems()->Add("note", "varchar", 20, 0, 0, true, "'x'", "", false, tab);
        note->SetDataTypeName("varchar(20)");
        auto pk = tab->IdxItems()->Add("pk_orders", true, xpIdxType_PrimaryKey, false, "");
        // The primary key holds one copy of id, so the index shows "列" as "1".
        pk->ColItems->AddCopy(*id, "", true, tab);
        // The foreign key refers back to pk, which is why its "主键" row reads "pk_orders".
        tab->FKItems()->Add("fk_cust", "shop", "dbo", "orders", pk, "shop", "dbo", "customers", pk);
        // One trigger and one check constraint make the table's "触发器" and "约束" counts 1.
        tab->TriItems()->Add("1", "tr_orders", true, false, true, kDate, kDate, "", "", "dbo", tab);
        tab->CheckItems()->Add("2", "dbo", "ck_note", "", "", "", kDate, kDate, false, true, tab);
        // Both dates are kNoDate, so the view lists no "创建时间" row.
        view = db->Views()->Add("dbo", "v_orders", xpTabType_View, "", 0, 2, kNoDate, kNoDate, db);
        sp = db->SPs()->Add("dbo", "p_orders", xpTabType_SP, "", 0, 3, kDate, kNoDate, db);
        sp->ColItems()->Add("@n", "int", 4, 0, 0, true, "", "", false, sp);
    }
    // Only kinds 8, 9 and 10 get an object: table, view or procedure. Any other kind leaves Tab
    // empty.
    PropertyTarget Target(int32_t kind) const {
        PropertyTarget t;
        t.KeyType = kind;
        t.Conn = conn;
        t.DB = db;
        if (kind == 8) t.Tab = tab;
        if (kind == 9) t.Tab = view;
        if (kind == 10) t.Tab = sp;
        return t;
    }
};

std::vector<std::string> Names(const std::vector<PropRow>& rows) {
    std::vector<std::string> n;
    for (const auto& r : rows) n.push_back(r.Name);
    return n;
}

std::string ValueOf(const std::vector<PropRow>& rows, const std::string& name) {
    for (const auto& r : rows)
        if (r.Name == name) return r.Value;
    // "(none)" cannot equal any expected value, so a missing row fails visibly.
    return "(none)";
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(PropertyLogic, KindTextsAndRemarkKinds) {
    const std::vector<std::pair<int32_t, std::string>> kinds = {
        {2, "数据库"},   {7, "系统表"}, {8, "用户表"},     {9, "视图"},      {10, "存储过程"}, {11, "列"},
        {16, "列"},      {26, "列"},    {17, "存储过程参数"}, {18, "索引"},  {56, "索引"},     {35, "登录"},
        {39, "触发器"},  {64, "触发器"}, {41, "数据库用户"}, {42, "角色"},   {44, "默认值"},   {47, "服务器角色"},
        {61, "键"},      {65, "键"},    {66, "外键"},       {67, "Check约束"}, {75, "远程服务器"}, {78, "序列"},
        {80, "函数"},    {1, ""},       {12, ""},           {50, ""}};
    // Several kinds share one text: 11, 16 and 26 are columns, 18 and 56 indexes, 39 and 64
    // triggers, 61 and 65 keys. Kinds 1, 12 and 50 give an empty text.
    for (const auto& [k, text] : kinds) EXPECT_EQ(ObjectTypeText(k, Def), text) << k;
    // A dictionary text wins over the default.
    EXPECT_EQ(ObjectTypeText(8, [](const std::string& k, const std::string&) { return "[" + k + "]"; }), "[_Table]");

    // Kind 7 maps to 0. As the remark-save test shows, saving a remark for kind 7 stores nothing.
    const std::vector<std::pair<int32_t, int32_t>> rem = {{2, 2},  {8, 6},  {9, 7}, {10, 8}, {16, 10},
                                                          {17, 10}, {26, 10}, {7, 0}, {11, 0}, {18, 0}};
    for (const auto& [k, r] : rem) EXPECT_EQ(RemarkTypeOf(k), r) << k;
}

TEST(PropertyLogic, DatabaseRowsBySystem) {
    struct Case {
        const char* driver;
        bool sysObj;
        Strings names;
    };
    const std::vector<Case> cases = {
        {"[ASP]SQL Server", true,
         {"创建时间", "系统表", "用户表", "视图", "存储过程", "数据库用户", "角色", "规则", "默认值"}},
        {"[ASP]SQL Server", false, {"创建时间", "用户表", "视图", "存储过程", "数据库用户", "角色", "规则", "默认值"}},
        {"[ASP]Informix", true, {"创建时间", "属主", "系统表", "用户表", "视图", "存储过程", "数据库用户"}},
        {"[PHP]MySQL", true, {"创建时间", "用户表", "数据库用户"}},
        {"[ASP]Access", true, {"创建时间", "用户表"}},
        {"[ASP]Oracle", false, {"创建时间", "用户表", "视图", "存储过程", "数据库用户"}},
    };
    for (const auto& c : cases) {
        Fixture f(c.driver);
        // SQL Server lists "系统表" only when system objects are included. Informix adds "属主".
        f.conn->IsIncludeSysObj = c.sysObj;
        // With false nothing is counted, so every value comes from the fixture records.
        const auto rows = PropertyRows(f.Target(2), Def, false);
        EXPECT_EQ(Names(rows), c.names) << c.driver;
        // The value is "1" because the database holds one user table.
        EXPECT_EQ(ValueOf(rows, "用户表"), "1") << c.driver;
        EXPECT_EQ(ValueOf(rows, "创建时间"), "2024-05-06 07:08:09");
    }
}

TEST(PropertyLogic, TableViewAndProcedureRowsBySystem) {
    struct Case {
        const char* driver;
        int32_t kind;
        Strings names;
    };
    const Strings tableAll = {"创建时间", "行",   "列",   "键和索引", "是否有键",
                              "外键",     "触发器", "约束"};
    const Strings tableShort = {"创建时间", "行", "列", "键和索引", "是否有键"};
    const std::vector<Case> cases = {
        {"[ASP]SQL Server", 8, tableAll},
        {"[ASP]Informix", 8, tableAll},
        {"[ASP]Access", 8, tableShort},  // no foreign-key, trigger or check counts
        {"[PHP]MySQL", 8, tableShort},
        {"[ASP]SQL Server", 9, {"行", "列"}},  // no dates given: none shown
        {"[ASP]SQL Server", 10, {"创建时间", "列"}},  // a procedure has no row count
    };
    for (const auto& c : cases) {
        Fixture f(c.driver);
        const auto rows = PropertyRows(f.Target(c.kind), Def, false);
        EXPECT_EQ(Names(rows), c.names) << c.driver << " " << c.kind;
    }
    Fixture f("[ASP]SQL Server");
    const auto rows = PropertyRows(f.Target(8), Def, false);
    // Worked numbers: 12 rows, the 2 columns, 1 index, and one foreign key, trigger and check
    // each.
    EXPECT_EQ(ValueOf(rows, "行"), "12");
    EXPECT_EQ(ValueOf(rows, "列"), "2");
    EXPECT_EQ(ValueOf(rows, "键和索引"), "1");
    EXPECT_EQ(ValueOf(rows, "是否有键"), "True");
    EXPECT_EQ(ValueOf(rows, "外键"), "1");
    EXPECT_EQ(ValueOf(rows, "触发器"), "1");
    EXPECT_EQ(ValueOf(rows, "约束"), "1");
    // The name is owner.table, and the procedure follows the same form.
    EXPECT_EQ(ObjectNameText(f.Target(8)), "dbo.orders");
    EXPECT_EQ(ObjectNameText(f.Target(10)), "dbo.p_orders");
    // Not counted yet and not asked to count: -1 as the record has it.
    f.tab->Rows = -1;
    // The -1 is shown as it stands rather than being recounted.
    EXPECT_EQ(ValueOf(PropertyRows(f.Target(8), Def, false), "行"), "-1");
}

TEST(PropertyLogic, ColumnRowsBySystem) {
    struct Case {
        const char* driver;
        Strings names;
    };
    const std::vector<Case> cases = {
        {"[ASP]SQL Server", {"表", "数据类型", "默认值", "是否自动增长", "允许空", "种子", "递增量"}},
        {"[PHP]MySQL", {"表", "数据类型", "默认值", "是否自动增长", "允许空", "属性", "额外"}},
        // The Informix detail record holds only AppValue, which is not listed.
        {"[ASP]Informix", {"表", "数据类型", "默认值", "是否自动增长", "允许空"}},
        {"[ASP]Oracle", {"表", "数据类型", "默认值", "允许空"}},
        {"[ASP]Access", {"表", "数据类型", "是否自动增长", "允许空"}},
    };
    for (const auto& c : cases) {
        Fixture f(c.driver);
        PropertyTarget t = f.Target(26);
        // Target fills Tab only for kinds 8 to 10, so the column target gets its table and column
        // set here.
        t.Tab = f.tab;
        t.Col = f.tab->ColItems()->Item(std::string("note"));
        // Only MySQL columns carry this record. The trailing spaces must be trimmed in the "属性"
        // row.
        if (t.Col->ssMySQL) SetSubStrField(*t.Col->ssMySQL, "Attributes", "binary   ");
        const auto rows = PropertyRows(t, Def, false);
        EXPECT_EQ(Names(rows), c.names) << c.driver;
        EXPECT_EQ(ValueOf(rows, "数据类型"), "varchar(20)");
        if (std::string(c.driver) == "[PHP]MySQL") {
            EXPECT_EQ(ValueOf(rows, "属性"), "binary");  // right-trimmed
        }
    }
    // A parameter of a procedure: its owner is the procedure; no table rows.
    Fixture f("[ASP]SQL Server");
    PropertyTarget t = f.Target(17);
    // The owner row reads "存储过程", and a parameter gets only that row and its data type.
    t.Tab = f.sp;
    t.Col = f.sp->ColItems()->Item(std::string("@n"));
    EXPECT_EQ(Names(PropertyRows(t, Def, false)), (Strings{"存储过程", "数据类型"}));
    EXPECT_EQ(ObjectNameText(t), "@n");
}

TEST(PropertyLogic, IndexTriggerForeignKeyMemberAndUserRows) {
    Fixture f("[ASP]SQL Server");
    PropertyTarget t;
    t.Conn = f.conn;
    t.KeyType = 65;
    t.Tab = f.tab;
    t.Idx = f.tab->IdxItems()->Item(std::string("pk_orders"));
    // Kind 65 on a primary-key index gives its type "主键", clustered, unique, and one column.
    EXPECT_EQ(PropertyRows(t, Def, false), (std::vector<PropRow>{{"索引类型", "主键"},
                                                                 {"是否簇式", "True"},
                                                                 {"是否唯一", "True"},
                                                                 {"列", "1"}}));
    EXPECT_EQ(ObjectNameText(t), "pk_orders");

    // Resetting the whole target keeps the earlier index pointer out of the next case.
    t = {};
    t.Conn = f.conn;
    t.KeyType = 39;
    t.Tri = f.tab->TriItems()->Item(std::string("tr_orders"));
    EXPECT_EQ(PropertyRows(t, Def, false), (std::vector<PropRow>{{"创建时间", "2024-05-06 07:08:09"},
                                                                 {"FOR DELETE", "False"},
                                                                 {"FOR INSERT", "True"},
                                                                 {"FOR UPDATE", "True"}}));

    t = {};
    t.Conn = f.conn;
    t.KeyType = 66;
    t.FK = f.tab->FKItems()->Item(std::string("fk_cust"));
    EXPECT_EQ(PropertyRows(t, Def, false), (std::vector<PropRow>{{"列", "1"},
                                                                 {"引用表", "dbo.orders"},
                                                                 {"被引用表", "dbo.customers"},
                                                                 {"主键", "pk_orders"}}));

    MemberItems members;
    t = {};
    t.KeyType = 51;
    // A member needs no connection. Its type shows as "权限".
    t.Member = members.Add("7", "sa", xpMemType_SrvRolePerim);
    EXPECT_EQ(PropertyRows(t, Def, false), (std::vector<PropRow>{{"ID", "7"}, {"类型", "权限"}}));

    // Logins and database users list the elements of their system's record.
    DBUserItems users;
    t = {};
    t.Conn = f.conn;
    t.KeyType = 35;
    t.User = users.Add("1", "sa", xpDBSType_SQLServer, false);
    // The last Add argument picks login or database user, and each lists its own SQL Server
    // elements.
    EXPECT_EQ(Names(PropertyRows(t, Def, false)),
              (Strings{"登录", "SID", "默认数据库", "默认语言", "AUser", "ARemote"}));
    t.KeyType = 41;
    t.User = users.Add("2", "dbo", xpDBSType_SQLServer, true);
    EXPECT_EQ(Names(PropertyRows(t, Def, false)), (Strings{"登录", "SID", "默认数据库", "用户名", "组名", "用户标识"}));

    Fixture m("[PHP]MySQL");
    t.Conn = m.conn;
    t.KeyType = 41;
    t.User = users.Add("3", "web", xpDBSType_MySQL, true);
    // MySQL users and logins list many more elements, 13 and 25, so only the counts are checked.
    EXPECT_EQ(PropertyRows(t, Def, false).size(), 13u);
    t.KeyType = 35;
    t.User = users.Add("4", "root", xpDBSType_MySQL, false);
    EXPECT_EQ(PropertyRows(t, Def, false).size(), 25u);
}

TEST(PropertyLogic, CopyTextKeepsOnePropertyPerLine) {
    const std::vector<PropRow> rows = {{"行", "12"}, {"备注", "two\r\nlines\tand a tab"}};
    // Worked example: "two\r\nlines\tand a tab" becomes "two lines    and a tab". CR LF turns into
    // one space and the tab into four, so each property stays on one line.
    EXPECT_EQ(PropertyCopyText("参数", "值", rows), "参数\t值\r\n行\t12\r\n备注\ttwo lines    and a tab\r\n");
    // With no rows, only the header line is returned.
    EXPECT_EQ(PropertyCopyText("参数", "值", {}), "参数\t值\r\n");
}

TEST(PropertyLogic, DatesShownOnlyWhenGiven) {
    // Midnight on 1900-01-01 or 1899-12-30 prints empty. Any time of day on 1900-01-01 still
    // shows.
    EXPECT_EQ(DateText({1900, 1, 1, 0, 0, 0}), "");
    EXPECT_EQ(DateText({1899, 12, 30, 0, 0, 0}), "");
    EXPECT_EQ(DateText({1900, 1, 1, 10, 0, 0}), "1900-01-01 10:00:00");
    EXPECT_EQ(DateText(kDate), "2024-05-06 07:08:09");
}

TEST(PropertyLogic, RemarkSaveOfAKindWithoutRemarkStoresNothing) {
    Fixture f("[PHP]MySQL");
    PropertyTarget t = f.Target(7);
    std::string err;
    // Kind 7 takes no remark, so the save returns 0 with no error and stores nothing.
    EXPECT_EQ(SaveRemark(t, "x", err), 0);
    EXPECT_EQ(err, "");
    EXPECT_FALSE(IsEditRemark(t));
    // A table on a connection without the store: the model refuses and says why.
    t = f.Target(8);
    EXPECT_FALSE(IsEditRemark(t));
    // The save fails with a nonzero result, and the message mentions "备注".
    EXPECT_NE(SaveRemark(t, "note", err), 0);
    EXPECT_NE(err.find("备注"), std::string::npos) << err;
    // Turning on IsUseRemDB is enough to make the table's remark editable.
    f.conn->IsUseRemDB = true;
    EXPECT_TRUE(IsEditRemark(t));
}

TEST(BrowseConditions, LimitKeywordAndDefaultPerSystem) {
    struct Case {
        int32_t sys;
        bool visible;
        const char* caption;
        const char* def;
        const char* limit;  // with "25" typed and checked
    };
    const std::vector<Case> cases = {
        {xpDBSType_SQLServer, true, "TOP", "10", " top 25 "}, {xpDBSType_SyBase, true, "TOP", "10", " top 25 "},
        {xpDBSType_Access, true, "TOP", "10", " top 25 "},    {xpDBSType_Informix, true, "FIRST", "10", " first 25 "},
        {xpDBSType_MySQL, true, "LIMIT", "0,10", " limit 25 "}, {xpDBSType_Oracle, false, "", "", ""},
        {xpDBSType_DB2, false, "", "", ""},
    };
    for (const auto& c : cases) {
        const LimitInfo l = BrowseLimitOf(c.sys);
        EXPECT_EQ(l.Visible, c.visible) << c.sys;
        EXPECT_EQ(l.Caption, c.caption) << c.sys;
        EXPECT_EQ(l.Default, c.def) << c.sys;
        // Worked example: " 25 " is trimmed and then padded, giving " top 25 " on SQL Server.
        // Oracle and DB2 give "" even when checked, and unchecked is always "".
        EXPECT_EQ(BrowseLimitText(c.sys, true, " 25 "), c.limit) << c.sys;
        EXPECT_EQ(BrowseLimitText(c.sys, false, "25"), "") << c.sys;
    }
}

TEST(BrowseConditions, LineBreaksAndCommentsKept) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    // The outer whitespace is trimmed, and inner CR LF and tabs are kept. A trailing "--" comment
    // gets a "\n" so later clauses start on a new line. "\n\n" after "#" becomes one "\n", and
    // whitespace alone becomes "".
    const std::vector<Case> cases = {
        {"  id > 1  ", "id > 1"},
        {"id > 1\r\nand\tname = 'a'", "id > 1\r\nand\tname = 'a'"},
        // A closing comment ends where the user ended it.
        {"id > 1 -- only the new ones", "id > 1 -- only the new ones\n"},
        {"id > 1 -- new\r\nand id < 9", "id > 1 -- new\r\nand id < 9"},
        {"id > 1 # MySQL comment\n\n", "id > 1 # MySQL comment\n"},
        {"name desc", "name desc"},
        {"\r\n\t", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(BrowseCondition(c.typed), c.kept) << c.typed;
}

TEST(BrowseConditions, OKFillsTheTableObjectAndTheSelectKeepsItsClauses) {
    Fixture f("[PHP]MySQL");
    // The Where already ends in "\n" and is kept as it is. The Order By ends in a comment and gets
    // one "\n" added.
    ApplyBrowseConditions(*f.tab, xpDBSType_MySQL, "id > 1 -- skip the first\n", "note desc -- newest first", true,
                          "0,10");
    EXPECT_EQ(f.tab->Where, "id > 1 -- skip the first\n");
    EXPECT_EQ(f.tab->OrderBy, "note desc -- newest first\n");
    EXPECT_EQ(f.tab->Limit, " limit 0,10 ");
    // The browse select: no clause shares its line with a comment before it.
    f.tab->Expanded = true;
    const std::string sql = f.tab->GetSQL(xpWhatSQL_SelectTable, "ForBrowse", "", "");
    // The lambda returns true when no "--" appears between the clause and the line break before
    // it. It returns false if the clause is absent.
    auto ownLine = [&sql](const char* clause) {
        const std::size_t at = sql.find(clause);
        if (at == std::string::npos) return false;
        const std::size_t start = sql.rfind('\n', at);
        const std::string before = sql.substr(start == std::string::npos ? 0 : start + 1, at - (start == std::string::npos ? 0 : start + 1));
        return before.find("--") == std::string::npos;
    };
    EXPECT_TRUE(ownLine("order by")) << sql;
    EXPECT_TRUE(ownLine("limit 0,10")) << sql;
    EXPECT_NE(sql.find("where id > 1 -- skip the first\n"), std::string::npos) << sql;

    // Empty conditions with the limit unchecked clear what the earlier call kept.
    ApplyBrowseConditions(*f.tab, xpDBSType_MySQL, "", "", false, "0,10");
    EXPECT_EQ(f.tab->Where, "");
    EXPECT_EQ(f.tab->Limit, "");
    // Oracle has no limit: whatever the box says, none is kept.
    ApplyBrowseConditions(*f.tab, xpDBSType_Oracle, "x = 1", "", true, "5");
    EXPECT_EQ(f.tab->Limit, "");
    // The select list joins the column names with " , ".
    EXPECT_EQ(BrowseSelectList(*f.tab), "id , note");
}
