// The records and their collections: the collection rules, values of the
// current row, owner lists, keys, the browse field list, and the
// operations that go through the connection.
#include <gtest/gtest.h>

#include "KelvoApp.h"
#include "ModelTestSupport.h"
#include "WebRecordset.h"

namespace {

using modeltest::RecordingDCItem;
using modeltest::RecordingHost;

// Each test builds its own settings_ member before the body runs and destroys it after the body,
// so whatever ScopedSettings changes lasts exactly one test.
class RecordsTest : public ::testing::Test {
protected:
    modeltest::ScopedSettings settings_;
};

// The rules every collection shares, for one collection and a way to add a
// member under a key.
// prefix: what the collection puts before the name in its key (owner + ".").
// exact: the names of a database's objects, where another letter case is
// another name.
template <class Coll, class AddFn>
void CheckCollectionRules(Coll& c, AddFn add, bool missingYieldsNoRecord, const char* what,
                          const std::string& prefix = "", bool exact = false) {
    // One test runs this helper on many collection types, so SCOPED_TRACE tags every failure below
    // with the collection's name.
    SCOPED_TRACE(what);
    // The two names differ in letter case on purpose, so the same members serve both the
    // case-folding lookups and the exact lookups below.
    auto a = add("Alpha");
    auto b = add("beta");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(c.Count(), 2);
    // Item with an int is 1-based in insertion order: after two adds, 1 is "Alpha" and 2 is
    // "beta"; 0 and 3 must throw further down.
    EXPECT_EQ(c.Item(1), a);  // 1-based, insertion order
    EXPECT_EQ(c.Item(2), b);
    if (exact) {
        // TryItem is used for this miss because in some exact collections Item throws error 5 on a
        // missing key instead of returning nullptr.
        EXPECT_EQ(c.TryItem(prefix + "ALPHA"), nullptr);  // another name
        EXPECT_EQ(c.Item(prefix + "Alpha"), a);
        EXPECT_EQ(c.Item(prefix + "beta"), b);
    } else {
        // Non-exact collections fold letter case, so "ALPHA" finds the member added as "Alpha" and
        // "Beta" finds "beta".
        EXPECT_EQ(c.Item(prefix + "ALPHA"), a);  // keys without letter case
        EXPECT_EQ(c.Item(prefix + "Beta"), b);
    }
    if (exact) {
        // In an exact collection "alpha" is its own key beside "Alpha", so a third member is
        // accepted. It is removed again so that the counts below start from two.
        auto a2 = add("alpha");
        ASSERT_TRUE(a2);
        EXPECT_EQ(c.Count(), 3);
        EXPECT_EQ(c.Item(prefix + "alpha"), a2);
        EXPECT_EQ(c.Item(prefix + "Alpha"), a);
        c.Remove(prefix + "alpha");
    }
    // A duplicate key (in any letter case, unless exact) is refused and
    // adds nothing.
    try {
        // The duplicate is "alpha" where keys fold case and the same spelling "Alpha" where they
        // are exact; either way Add must throw paxRunError number 457.
        add(exact ? "Alpha" : "alpha");
        ADD_FAILURE() << "duplicate accepted";
    } catch (const pax::paxRunError& e) {
        EXPECT_EQ(e.Number(), 457);
    }
    // After the refused add the count is still 2, so a failed add must leave no partly added
    // member behind.
    EXPECT_EQ(c.Count(), 2);
    // A key that is not there.
    if (missingYieldsNoRecord) {
        EXPECT_EQ(c.Item(prefix + "gamma"), nullptr);
    } else {
        try {
            // On a missing key this Item throws error 5, while TryItem on the same key below still
            // returns nullptr without throwing.
            c.Item(prefix + "gamma");
            ADD_FAILURE() << "missing key gave no error";
        } catch (const pax::paxRunError& e) {
            EXPECT_EQ(e.Number(), 5);
        }
        EXPECT_EQ(c.TryItem(prefix + "gamma"), nullptr);
    }
    // With two members, both index 3 and index 0 lie outside the 1-based range.
    EXPECT_THROW(c.Item(3), pax::paxRunError);
    EXPECT_THROW(c.Item(0), pax::paxRunError);
    // Iterating the collection yields shared pointers of its element type in insertion order, so
    // the first one seen must be a.
    std::vector<std::shared_ptr<typename Coll::Ptr::element_type>> seen;
    for (const auto& m : c) seen.push_back(m);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], a);
    // Removal by key uses the spelling the collection matches, "ALPHA" when folding and "Alpha"
    // when exact; b then moves up to index 1.
    c.Remove(prefix + (exact ? "Alpha" : "ALPHA"));
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(c.Item(1), b);
    // Remove also takes a 1-based index, which empties the collection here.
    c.Remove(1);
    EXPECT_EQ(c.Count(), 0);
}

// Every collection type goes through the shared rules; the connection, database and table made
// here serve only as parents that some Add calls require.
TEST_F(RecordsTest, CollectionRules) {
    auto conn = std::make_shared<DCItem>();
    conn->Driver = "[ASP]SQL Server";
    // Sets the connection's quoting signs from its driver, as the next test checks with LeftSign
    // "`" for a MySQL driver.
    conn->SetSignsFromDBSType();
    auto db = conn->KelvoItems()->Add("d", 0, false, "", {}, "", conn);
    auto tab = db->Tables()->Add("dbo", "t", xpTabType_Table, "", 0, 1, {}, {}, db);
    // A default-made date fills every Add argument that needs a date.
    const pax::paxDate d0;

    // Collections whose missing key yields no record.
    DCItems dcs;
    CheckCollectionRules(
        dcs,
        [&](const std::string& k) {
            auto c = std::make_shared<DCItem>();
            c->DBConnName = k;
            // AddDCItem takes a ready-made connection and keys it by its DBConnName.
            return dcs.AddDCItem(c);
        },
        true, "DCItems");
    DBItems dbs;
    CheckCollectionRules(dbs, [&](const std::string& k) { return dbs.Add(k, 0, false, "", d0, "", conn); }, true,
                         "DBItems", "", true);
    TabItems tabs;
    // Tables key as owner + "." + name, so every add uses owner "o" and the helper gets "o." as
    // the prefix of each lookup.
    CheckCollectionRules(
        tabs, [&](const std::string& k) { return tabs.Add("o", k, xpTabType_Table, "", 0, 0, d0, d0, db); }, true,
        "TabItems", "o.", true);
    ColItems cols;
    CheckCollectionRules(
        cols, [&](const std::string& k) { return cols.Add(k, "56", 4, 0, 0, true, "", "", false, tab); }, true,
        "ColItems", "", true);
    DTItems dts;
    CheckCollectionRules(
        dts,
        [&](const std::string& k) {
            // Data types are looked up by the second argument alone; the first ("1") plays no part
            // in the key, as the lookups without a prefix show.
            return dts.Add("1", k, xpCREATE_PARAMS_Null, 0, 0, true, false, "", "", xpDataType_System);
        },
        true, "DTItems");

    // Collections whose missing key is an error.
    IdxItems idx;
    // From here on a missing key makes Item throw error 5 rather than return nullptr.
    CheckCollectionRules(idx, [&](const std::string& k) { return idx.Add(k, false, xpIdxType_Index, false, ""); },
                         false, "IdxItems", "", true);
    FKItems fks;
    CheckCollectionRules(
        fks, [&](const std::string& k) { return fks.Add(k, "", "", "", nullptr, "", "", "", nullptr); }, false,
        "FKItems", "", true);
    TriItems tris;
    CheckCollectionRules(
        tris, [&](const std::string& k) { return tris.Add("1", k, false, false, false, d0, d0, "", "", "", tab); },
        false, "TriItems", "", true);
    RuleItems rules;
    CheckCollectionRules(
        rules,
        [&](const std::string& k) {
            // Rules key as owner + "." + name, hence the "dbo." prefix passed to the helper.
            return rules.Add("1", "dbo", k, "", "", "", d0, d0, false, false, nullptr);
        },
        false, "RuleItems", "dbo.", true);
    RoleItems roles;
    CheckCollectionRules(roles, [&](const std::string& k) { return roles.Add("", k, "", xpRoleType_DB, d0, d0); },
                         false, "RoleItems", "", true);
    MemberItems mems;
    CheckCollectionRules(mems, [&](const std::string& k) { return mems.Add("", k, xpMemType_RoleMem); }, false,
                         "MemberItems", "", true);
    DBUserItems users;
    CheckCollectionRules(users, [&](const std::string& k) { return users.Add("", k, 1, true); }, false,
                         "DBUserItems", "", true);
    SrvItems srvs;
    CheckCollectionRules(srvs, [&](const std::string& k) { return srvs.Add("", k, 2); }, false, "SrvItems", "",
                         true);
    DeviceItems devs;
    // Devices, monitors, queries, SQL files, groups and connection parameters leave exact false,
    // so their keys fold letter case.
    CheckCollectionRules(devs, [&](const std::string& k) { return devs.Add("", k, "", 0, 0, xpDeviceType_File); },
                         false, "DeviceItems");
    MonItems mons;
    CheckCollectionRules(mons, [&](const std::string& k) { return mons.Add(k, "", "", 0); }, false, "MonItems");
    CustQryItems qs;
    CheckCollectionRules(qs, [&](const std::string& k) { return qs.Add(k, xpCustQryType_NoPara, ""); }, false,
                         "CustQryItems");
    SQLFileItems files;
    // SQL files are keyed by their third argument.
    CheckCollectionRules(files, [&](const std::string& k) { return files.Add(0, 0, k); }, false, "SQLFileItems");
    GroupItems groups;
    CheckCollectionRules(groups, [&](const std::string& k) { return groups.Add(k); }, false, "GroupItems");
    ConnParaItems paras;
    CheckCollectionRules(paras, [&](const std::string& k) { return paras.Add(k, "v", false); }, false,
                         "ConnParaItems");

    // Keys that are built: owner + "." + name, ConnType + "." + Driver.
    EXPECT_EQ(rules.Add("1", "dbo", "r1", "", "", "", d0, d0, false, false, nullptr)->Key(), "dbo.r1");
    // Exists on rules is exact: "dbo.r1" is found but "DBO.R1" is not.
    EXPECT_TRUE(rules.Exists("dbo.r1"));
    EXPECT_FALSE(rules.Exists("DBO.R1"));
    ConnItems drivers;
    // A driver entry's key is its connection type number, a dot and the driver name:
    // xpConnType_ODBC gives "2.SQL Server", and the lookup folds case.
    auto ci = drivers.Add(xpConnType_ODBC, "SQL Server", "server=?;");
    EXPECT_EQ(ci->Key(), "2.SQL Server");
    EXPECT_EQ(drivers.Item("2.sql server"), ci);
    // A new driver entry starts with an empty list of connection parameters.
    EXPECT_EQ(ci->ConnParaItems->Count(), 0);

    // Unnamed parameters take running numbers, skipping any already taken.
    ConnParaItems urls;
    // A parameter named "2" goes in first, so the running numbers given to unnamed ones must step
    // over it.
    urls.Add("2", "named two", false);
    // The first unnamed parameter takes "1"; the next would take "2", which is taken, so it gets
    // "3".
    urls.Add("", "http://a/", false);
    urls.Add("", "http://b/", false);
    // KeyAt is by 1-based position: position 2 is the first unnamed parameter with key "1", and
    // position 3 is the second with key "3".
    EXPECT_EQ(urls.KeyAt(2), "1");
    EXPECT_EQ(urls.KeyAt(3), "3");
    EXPECT_EQ(urls.Item("3")->Value, "http://b/");

    // Expanded on the collections that load on demand.
    EXPECT_FALSE(tab->ColItems()->Expanded());
    // A new table's column list starts not loaded; here the flag is only set directly and read
    // back.
    tab->ColItems()->SetExpanded(true);
    EXPECT_TRUE(tab->ColItems()->Expanded());
}

// Checks what a new record copies from its parent and which system-specific attribute sets it gets
// from the driver.
TEST_F(RecordsTest, NewRecordsAndTheirParts) {
    auto conn = std::make_shared<DCItem>();
    conn->Driver = "[PHP]MySQL";
    conn->SetSignsFromDBSType();
    EXPECT_EQ(conn->LeftSign, "`");
    // A path-like database name is shortened to its last part, so "C:\data\shop.mdb" reads as
    // "shop.mdb".
    EXPECT_EQ(conn->KelvoItems()->Add("C:\\data\\shop.mdb", 3, true, "", {}, "me", conn)->ShortDBName(),
              "shop.mdb");
    auto db = conn->KelvoItems()->Add("shop", 0, false, "", {}, "", conn);
    EXPECT_EQ(db->ShortDBName(), "shop");
    EXPECT_EQ(db->Parent(), conn);
    // A new database makes its system-table, table, view and procedure lists at once.
    for (auto* c : {db->SysTables().get(), db->Tables().get(), db->Views().get(), db->SPs().get()})
        ASSERT_NE(c, nullptr);
    // The data device list stays null until something fills it.
    EXPECT_FALSE(db->DataDeviceItems());  // none until filled

    // A table copies the connection's signs and driver, gets "-" for a
    // missing owner and forgets browse conditions.
    auto t = db->Tables()->Add("", "t", xpTabType_Table, "", 0, 7, {}, {}, db);
    // An empty owner is stored as "-", which also makes the key "-.t".
    EXPECT_EQ(t->DBUser, "-");
    EXPECT_EQ(t->Key(), "-.t");
    EXPECT_EQ(t->LeftSign, "`");
    EXPECT_EQ(t->Driver, "[PHP]MySQL");
    // Rows starts at -1 and stays there until the rows are counted.
    EXPECT_EQ(t->Rows, -1);
    t->Where = "x=1";
    // FillProperties refills the same record in place and clears Where, so an old browse condition
    // does not carry over.
    t->FillProperties("o", "t", xpTabType_Table, "", 0, 7, {}, {}, db);
    EXPECT_EQ(t->Where, "");

    // Extra attributes by system: MySQL columns get Attributes and Extra.
    auto c = t->ColItems()->Add("id", "int", 11, 0, 0, false, "", "", true, t);
    // Under a MySQL driver a column gets only the ssMySQL attribute set; ssMSSQL stays null.
    ASSERT_TRUE(c->ssMySQL);
    EXPECT_FALSE(c->ssMSSQL);
    EXPECT_EQ(c->ssMySQL->DebugTitle(), "ColItem.ssMySQL");
    // An attribute's language key is "_" + the set's title + "_" + the attribute name.
    EXPECT_EQ(c->ssMySQL->SubStrItems().Item("Extra")->LangKey(), "_ColItem.ssMySQL_Extra");
    EXPECT_EQ(c->ssMySQL->SubStrItems().Item(1)->Remark(), "属性");
    // A MySQL column's AppValue reads back its Extra attribute, here "auto_increment".
    c->ssMySQL->SubStrItems().Item("Extra")->SetStrValue("auto_increment");
    EXPECT_EQ(c->AppValue(), "auto_increment");
    EXPECT_EQ(c->DataTypeID(), "int");
    EXPECT_EQ(c->DataLen(), "11");
    // TabName joins the database name and the table name with a dot.
    EXPECT_EQ(c->TabName(), "shop.t");

    DBUserItems users;
    // The third argument picks the system: a SQL Server user gets ssMSSQL with 9 attributes, a
    // MySQL user gets 25 in ssMySQL, an Informix user gets ssInformix, and an Oracle user gets no
    // ssMSSQL.
    auto sa = users.Add("0x01", "sa", xpDBSType_SQLServer, false);
    ASSERT_TRUE(sa->ssMSSQL);
    EXPECT_EQ(sa->ssMSSQL->SubStrItems().Count(), 9);
    EXPECT_EQ(sa->ssMSSQL->SubStrItems().Item("DefDBName")->Remark(), "默认数据库");
    EXPECT_EQ(users.Add("root", "root", xpDBSType_MySQL, false)->ssMySQL->SubStrItems().Count(), 25);
    EXPECT_TRUE(users.Add("ifx", "ifx", xpDBSType_Informix, true)->ssInformix);
    EXPECT_FALSE(users.Add("o", "o", xpDBSType_Oracle, true)->ssMSSQL);
    SrvItems srvs;
    auto lnk = srvs.Add("1", "LNK", xpDBSType_SQLServer);
    // A SQL Server remote server carries two sets; the status set has 11 entries, among them "rpc
    // out" typed as Boolean.
    ASSERT_TRUE(lnk->ssMSSQL && lnk->ssMSSQL_Status);
    EXPECT_EQ(lnk->ssMSSQL_Status->SubStrItems().Count(), 11);
    EXPECT_EQ(lnk->ssMSSQL_Status->SubStrItems().Item("rpc out")->DataType(), xpSubStrVarType_Boolean);
    EXPECT_FALSE(srvs.Add("2", "ORA", xpDBSType_Oracle)->ssMSSQL);

    // A record kept after its parents were released reads empty names.
    std::shared_ptr<ColItem> kept = c;
    std::shared_ptr<TabItem> keptTab = t;
    conn.reset();
    db.reset();
    t.reset();
    EXPECT_EQ(keptTab->Parent(), nullptr);
    // With the database gone its name reads empty, so TabName gives ".t".
    EXPECT_EQ(kept->TabName(), ".t");  // no database: its name reads empty
    // With no connection left, GetRows answers -1.
    EXPECT_EQ(keptTab->GetRows(), -1);
}

// ClearExpanded on a connection reaches down to each database and each of that database's lists.
TEST_F(RecordsTest, ADisconnectMarksEveryListUnread) {
    // After a reconnect every list is read again, a database's own lists too.
    auto conn = std::make_shared<DCItem>();
    conn->Driver = "[PHP]MySQL";
    // Every list is marked loaded first, so each EXPECT_FALSE below proves that ClearExpanded
    // reset it.
    conn->KelvoItems()->SetExpanded(true);
    auto db = conn->KelvoItems()->Add("shop", 0, false, "", {}, "", conn);
    db->Expanded = true;
    for (auto* c : {db->SysTables().get(), db->Tables().get(), db->Views().get(), db->SPs().get()}) c->SetExpanded(true);
    db->DBUsers()->SetExpanded(true);
    db->DBRoles()->SetExpanded(true);
    db->DBRules()->SetExpanded(true);
    db->DBDefaults()->SetExpanded(true);
    conn->ClearExpanded();
    EXPECT_FALSE(conn->KelvoItems()->Expanded());
    EXPECT_FALSE(db->Expanded);
    for (auto* c : {db->SysTables().get(), db->Tables().get(), db->Views().get(), db->SPs().get()})
        EXPECT_FALSE(c->Expanded());
    EXPECT_FALSE(db->DBUsers()->Expanded());
    EXPECT_FALSE(db->DBRoles()->Expanded());
    EXPECT_FALSE(db->DBRules()->Expanded());
    EXPECT_FALSE(db->DBDefaults()->Expanded());
}

// SetNewValue unwraps parentheses only for the identity column; other columns keep the text as
// given.
TEST_F(RecordsTest, IdentityRuleForNewValues) {
    auto conn = std::make_shared<DCItem>();
    conn->Driver = "[ASP]SQL Server";
    auto db = conn->KelvoItems()->Add("d", 0, false, "", {}, "", conn);
    auto t = db->Tables()->Add("dbo", "t", xpTabType_Table, "", 0, 1, {}, {}, db);
    // Only "id" passes true in the ninth argument, and it becomes the identity column at index 1,
    // as checked after the loop.
    auto id = t->ColItems()->Add("id", "56", 4, 10, 0, false, "", "", true, t);
    auto name = t->ColItems()->Add("name", "167", 20, 0, 0, true, "", "", false, t);
    struct Case {
        const char *in, *identity, *other;
    } cases[] = {
        {"(123)", "123", "(123)"},         {"123", "123", "123"},   {"x(7)y(8)", "7", "x(7)y(8)"},
        {"()", "", "()"},                  {"(12", "(12", "(12"},   {"NULL", "NULL", "NULL"},
        {"(自动)", "自动", "(自动)"},
    };
    // The identity column keeps the text inside the first complete pair of parentheses: "(123)"
    // gives "123", "x(7)y(8)" gives "7" and "()" gives empty, while an unclosed "(12" stays
    // unchanged.
    for (const auto& c : cases) {
        id->SetNewValue(c.in);
        name->SetNewValue(c.in);
        EXPECT_EQ(id->NewValue(), c.identity) << c.in;
        EXPECT_EQ(name->NewValue(), c.other) << c.in;
    }
    EXPECT_EQ(t->IdentityColIndex(), 1);

    // Values of the current row.
    t->NewRow();
    // NewRow sets the identity column's new value to "NULL".
    EXPECT_EQ(id->NewValue(), "NULL");
    std::vector<std::string> v{"(5)", "five", "ignored"};
    // SetNewValues fills the columns by position: the third value has no column and is dropped,
    // and "(5)" passes through the identity rule to "5".
    t->SetNewValues(v);
    EXPECT_EQ(id->NewValue(), "5");
    // CopyValues(true) copies new values into Value, and CopyValues(false) copies Value into the
    // new values.
    t->CopyValues(true);
    EXPECT_EQ(name->Value, "five");
    // GetNewValues refills v with one entry per column, so the three old entries become two.
    t->GetNewValues(v);
    EXPECT_EQ(v, (std::vector<std::string>{"5", "five"}));
    // CommitNewValues moves each new value into Value and then empties the new value.
    t->CommitNewValues();
    EXPECT_EQ(id->Value, "5");
    EXPECT_EQ(id->NewValue(), "");
    t->CopyValues(false);
    EXPECT_EQ(name->NewValue(), "five");
    t->GetValues(v);
    EXPECT_EQ(v, (std::vector<std::string>{"5", "five"}));
    // GetColNameValues gives the column names in column order.
    t->GetColNameValues(v);
    EXPECT_EQ(v, (std::vector<std::string>{"id", "name"}));
}

// Checks how a table finds its keys in its index list and how a table list builds its per-owner
// lists as members are added.
TEST_F(RecordsTest, KeysIndexesAndOwnerLists) {
    auto conn = std::make_shared<DCItem>();
    conn->Driver = "[ASP]SQL Server";
    conn->SetSignsFromDBSType();
    auto db = conn->KelvoItems()->Add("d", 0, false, "", {}, "", conn);
    auto t = db->Tables()->Add("dbo", "t", xpTabType_Table, "", 0, 1, {}, {}, db);
    auto col = t->ColItems()->Add("a b", "56", 4, 0, 0, true, "", "", false, t);
    auto uq = t->IdxItems()->Add("UQ_t", false, xpIdxType_UniqueIndex, false, "");
    uq->ColItems->Add("a b", "56", 4, 0, 0, true, "", "", false, t);
    uq->ColItems->Add("c", "56", 4, 0, 0, true, "", "", false, t);
    EXPECT_EQ(uq->Parent(), t);
    EXPECT_EQ(uq->ColumnList(), "a b\r\nc\r\n");
    // ColumnList1 quotes a name only when it needs it: "a b" becomes "[a b]" and "c" stays bare.
    // Both lists end each name with "\r\n".
    EXPECT_EQ(uq->ColumnList1(), "[a b]\r\nc\r\n");
    // Only a unique index: a key exists, but neither Keys nor a primary key.
    EXPECT_TRUE(t->IsHasKey());
    EXPECT_EQ(t->PrimaryKey(), nullptr);
    EXPECT_EQ(t->Keys(), 0);
    EXPECT_EQ(t->Indexes(), 0);
    EXPECT_EQ(t->GetKeyCols(), uq->ColItems);
    t->IdxItems()->Add("IX", false, xpIdxType_Index, false, "");
    auto pk = t->IdxItems()->Add("PK", true, xpIdxType_PrimaryKey, false, "");
    t->IdxItems()->Add("CK", false, xpIdxType_TableConstraints, false, "");
    t->IdxItems()->Add("FK", false, xpIdxType_ForeignKey, false, "");
    // After the four added indexes the counts are 2 keys and 3 indexes; the unique index counts in
    // neither, as the zeros above show.
    EXPECT_EQ(t->Keys(), 2);
    EXPECT_EQ(t->Indexes(), 3);
    EXPECT_EQ(t->PrimaryKey(), pk);
    // GetKeyCols still gives the unique index's columns even though a primary key now exists.
    EXPECT_EQ(t->GetKeyCols(), uq->ColItems);  // the first unique member
    (void)col;

    // Owner lists: counts per owner, the last owner's entry at the end.
    TabItems& l = *db->Views();
    // A stale value shows that the first member added to the list replaces it.
    l.UserTablesList = "<stale>9</stale>";
    l.Add("zed", "v1", xpTabType_View, "", 0, 1, {}, {}, db);
    // UserTablesList holds one <owner>count</owner> entry per owner.
    EXPECT_EQ(l.UserTablesList, "<zed>1</zed>");  // emptied by the first member
    l.Add("Abe", "v2", xpTabType_View, "", 0, 2, {}, {}, db);
    l.Add("zed", "v3", xpTabType_View, "", 0, 3, {}, {}, db);
    l.Add("", "v4", xpTabType_View, "", 0, 4, {}, {}, db);
    // Trace: zed makes "<zed>1</zed>" and Abe adds "<Abe>1</Abe>"; zed again moves its entry to
    // the end with count 2, and the empty owner adds "-" with count 1.
    EXPECT_EQ(l.UserTablesList, "<Abe>1</Abe><zed>2</zed><->1</->");
    // UserList names each owner once, in the order first seen.
    EXPECT_EQ(l.UserList, "<zed><Abe><->");
    l.GetSortUserList();
    // The sort is by byte value, so "-" comes before "Abe" and the uppercase "A" before the
    // lowercase "z".
    EXPECT_EQ(l.UserList, "<-><Abe><zed>");  // by byte value
    // A second "v1" under "zed" is a duplicate key and throws, and the owner counts stay exactly
    // as they were.
    EXPECT_THROW(l.Add("zed", "v1", xpTabType_View, "", 0, 5, {}, {}, db), pax::paxRunError);
    EXPECT_EQ(l.UserTablesList, "<Abe>1</Abe><zed>2</zed><->1</->");
}

TEST_F(RecordsTest, FieldListSurvivesHostileNames) {
    // Column names holding the characters the list is written with come
    // back exactly from the recordset that reads the list, and the row
    // values stay with their columns.
    auto conn = std::make_shared<DCItem>();
    conn->Driver = "[PHP]MySQL";
    auto db = conn->KelvoItems()->Add("d", 0, false, "", {}, "", conn);
    auto t = db->Tables()->Add("", "t", xpTabType_Table, "", 0, 1, {}, {}, db);
    const char* names[] = {"a\"b", "c>d", "x&quot;y", "<Field Name=\"z\">", "plain"};
    for (const char* n : names) {
        auto c = t->ColItems()->Add(n, "varchar", 10, 0, 0, true, "", "", false, t);
        c->SetDataTypeName("var\"char");
    }
    const std::string list = t->FieldListXml();
    // Inside attribute values a '"' is written as &quot;, and the whole list stays on one line.
    EXPECT_EQ(list.rfind("<Fields><Field Name=\"a&quot;b\" Type=\"var&quot;char\" DefinedSize=\"10\" >", 0), 0u);
    EXPECT_EQ(list.find('\n'), std::string::npos);

    auto app = std::make_shared<KelvoApp>();
    // The answer below carries no <Fields> part, so the recordset takes its fields from the list
    // set on the app.
    app->SetKnownedFieldList(list);
    auto rs = std::make_shared<WebRecordset>(app.get());
    // Row values sit in tags named <~i_> by column index, so value i must land on column i.
    rs->FillXmlText(
        "OK<Head><RecordsAffected>0</RecordsAffected><EOF>1</EOF><IsNextRecordset>0</IsNextRecordset></Head>"
        "<RowValue><~0_>v0</~0_><~1_>v1</~1_><~2_>v2</~2_><~3_>v3</~3_><~4_>v4</~4_></RowValue>",
        2);
    ASSERT_EQ(rs->OptStatus(), 0) << rs->OptString();
    ASSERT_EQ(rs->Fields().Count(), 5);
    for (int i = 0; i < 5; ++i) {
        auto f = rs->Fields().Item(i);
        // Each name comes back exactly, including one that has the form of a Field tag itself.
        EXPECT_EQ(f->Name(), names[i]);
        EXPECT_EQ(f->DataType(), "var\"char");
        EXPECT_EQ(f->DefinedSize(), 10);
        EXPECT_EQ(f->Value(), "v" + std::to_string(i));
    }

    // A gateway's own field list is escaped the same way, so its names
    // read exactly; a name without "&" reads as it is sent.
    auto rs2 = std::make_shared<WebRecordset>(nullptr);
    rs2->FillXmlText("OK<Fields><Field Name=\"a&amp;b\" Type=\"200\" DefinedSize=\"5\">"
                     "<Field Name=\"a&quot;b&lt;&gt;&amp;quot;\" Type=\"200\" DefinedSize=\"5\">"
                     "<Field Name=\"it's (a)\" Type=\"200\" DefinedSize=\"5\"></Fields>"
                     "<RowValue><~0_>1</~0_></RowValue><Head><EOF>1</EOF></Head>",
                     2);
    ASSERT_EQ(rs2->Fields().Count(), 3) << rs2->OptString();
    // Entities decode in a single pass: "a&amp;b" reads "a&b", and "&amp;quot;" becomes the text
    // "&quot;", not a quote.
    EXPECT_EQ(rs2->Fields().Item(0)->Name(), "a&b");
    EXPECT_EQ(rs2->Fields().Item(1)->Name(), "a\"b<>&quot;");
    // A name with no "&" is read as sent, apostrophe and parentheses included.
    EXPECT_EQ(rs2->Fields().Item(2)->Name(), "it's (a)");
}

TEST_F(RecordsTest, RefreshAsksTheConnection) {
    // Each case gives a driver, the kind of refresh, the include-system flag and the exact calls,
    // in order, that the connection must receive.
    struct Case {
        const char* driver;
        xpWhatDBRefresh what;
        bool includeSys;
        std::vector<std::string> calls;
    } cases[] = {
        {"[ASP]SQL Server",
         xpWhatDBRefresh_All,
         true,
         {"GetTables(shop,1,T,F)", "GetTables(shop,4,T,F)", "GetTables(shop,2,T,F)", "GetTables(shop,3,T,F)",
          "GetDBUsers(shop,T,F)", "GetDBRoles(shop,T,F)", "GetRulesAndDefaults(shop,T,T,F)",
          "GetRulesAndDefaults(shop,F,T,F)"}},
        {"[ASP]SQL Server",
         xpWhatDBRefresh_All,
         false,
         {"GetTables(shop,1,T,F)", "GetTables(shop,2,T,F)", "GetTables(shop,3,T,F)", "GetDBUsers(shop,T,F)",
          "GetDBRoles(shop,T,F)", "GetRulesAndDefaults(shop,T,T,F)", "GetRulesAndDefaults(shop,F,T,F)"}},
        {"[PHP]MySQL", xpWhatDBRefresh_All, true, {"GetTables(shop,1,T,F)", "GetDBUsers(shop,T,F)"}},
        {"[PHP]Oracle",
         xpWhatDBRefresh_All,
         false,
         {"GetTables(shop,1,T,F)", "GetTables(shop,2,T,F)", "GetTables(shop,3,T,F)"}},
        {"[PHP]Informix",
         xpWhatDBRefresh_All,
         false,
         {"GetTables(shop,1,T,F)", "GetTables(shop,2,T,F)", "GetTables(shop,3,T,F)", "GetDBUsers(shop,T,F)"}},
        {"[ASP]Microsoft Access Driver (*.mdb)", xpWhatDBRefresh_All, true, {"GetTables(shop,1,T,F)"}},
        {"[PHP]Sybase",
         xpWhatDBRefresh_All,
         true,
         {"GetTables(shop,1,T,F)", "GetTables(shop,4,T,F)", "GetTables(shop,2,T,F)", "GetTables(shop,3,T,F)"}},
        {"[JSP]IBM DB2",
         xpWhatDBRefresh_All,
         false,
         {"GetTables(shop,1,T,F)", "GetTables(shop,2,T,F)", "GetTables(shop,3,T,F)"}},
        {"Microsoft Visual FoxPro Driver",
         xpWhatDBRefresh_All,
         true,
         {"GetTables(shop,1,T,F)", "GetTables(shop,4,T,F)", "GetTables(shop,2,T,F)", "GetTables(shop,3,T,F)"}},
        {"[ASP]SQL Server", xpWhatDBRefresh_SysTables, false, {"GetTables(shop,4,T,F)"}},
        {"[ASP]SQL Server", xpWhatDBRefresh_SPs, false, {"GetTables(shop,3,T,F)"}},
        {"[ASP]SQL Server", xpWhatDBRefresh_Roles, false, {"GetDBRoles(shop,T,F)"}},
        {"[ASP]SQL Server", xpWhatDBRefresh_Defaults, false, {"GetRulesAndDefaults(shop,F,T,F)"}},
        {"[ASP]SQL Server", xpWhatDBRefresh_SrvLogins, false, {}},
        {"[ASP]SQL Server", xpWhatDBRefresh_RemoteSrvs, false, {}},
    };
    // Each case gets a fresh app, host and connection, so neither calls nor events carry over from
    // one case to the next.
    for (const auto& c : cases) {
        DBApp app;
        RecordingHost host;
        app.SetListener(&host);
        auto conn = std::make_shared<RecordingDCItem>();
        conn->DBConnName = "local";
        conn->Driver = c.driver;
        // With this flag on, SQL Server, Sybase and FoxPro also ask for GetTables kind 4; MySQL
        // and Access do not, even with it on.
        conn->IsIncludeSysObj = c.includeSys;
        conn->SetParent(&app);
        auto db = conn->KelvoItems()->Add("shop", 0, false, "", {}, "", conn);
        db->Refresh(c.what, true, false);
        EXPECT_EQ(conn->Calls, c.calls) << c.driver << " " << c.what;
        // Only a full refresh leaves the database expanded.
        EXPECT_EQ(db->Expanded, c.what == xpWhatDBRefresh_All);
        EXPECT_EQ(db->OptStatus(), 0);
        // Every case reports the same three events, even the SrvLogins and RemoteSrvs cases that
        // ask the connection nothing.
        EXPECT_EQ(host.Events, (std::vector<std::string>{"SayLetRunStatus(0,,)", "SayMessage(1,成功)",
                                                         "SetValue(SbBottom_Panels_Text,shop,OtherInf)"}));
    }

    // A failing catalogue read leaves the database not expanded.
    DBApp app;
    auto conn = std::make_shared<RecordingDCItem>();
    conn->Driver = "[PHP]MySQL";
    // With FailStatus set, the recording connection fails with status 3, which the database takes
    // on further down.
    conn->FailStatus = 3;
    conn->SetParent(&app);
    auto db = conn->KelvoItems()->Add("shop", 0, false, "", {}, "", conn);
    db->Refresh(xpWhatDBRefresh_All, false, true);
    EXPECT_FALSE(db->Expanded);

    // RefreshTab and the table's own requests reach the connection; its
    // result becomes the database's.
    auto t = db->Tables()->Add("-", "t", xpTabType_Table, "", 0, 1, {}, {}, db);
    conn->Calls.clear();
    // Refresh and EnsureDetails each call GetTableInf once, the first with T and the second with F
    // in the first flag.
    t->Refresh(true);
    t->EnsureDetails();
    EXPECT_EQ(conn->Calls, (std::vector<std::string>{"GetTableInf(-.t,T,T,-1)", "GetTableInf(-.t,F,T,-1)"}));
    EXPECT_EQ(db->OptStatus(), 3);
    EXPECT_EQ(db->OptString(), "failed");
    // Once the table is expanded, EnsureDetails asks nothing, so the call count stays at 2.
    t->Expanded = true;
    t->EnsureDetails();
    EXPECT_EQ(conn->Calls.size(), 2u);

    // A database whose connection is gone fails and shows the failure.
    RecordingHost host;
    DBApp app2;
    app2.SetListener(&host);
    // A default-made DBItem has no connection, so Refresh ends with status 91.
    auto orphan = std::make_shared<DBItem>();
    orphan->Refresh(xpWhatDBRefresh_Tables, false, false);
    EXPECT_EQ(orphan->OptStatus(), 91);
}

// A connection that was never opened: the row count is -1 (also kept in
// Rows), a browse statement cannot be built and the details fail, each with
// a reason.
TEST_F(RecordsTest, TableOperationsOfAClosedConnectionFail) {
    auto conn = std::make_shared<DCItem>();
    conn->Driver = "[ASP]SQL Server";
    auto db = conn->KelvoItems()->Add("d", 0, false, "", {}, "", conn);
    auto t = db->Tables()->Add("dbo", "t", xpTabType_Table, "", 0, 1, {}, {}, db);
    // GetRows answers -1 and stores it in Rows, and the connection keeps a non-zero status with a
    // reason.
    EXPECT_EQ(t->GetRows(), -1);
    EXPECT_EQ(t->Rows, -1);
    EXPECT_NE(conn->OptStatus(), 0);
    EXPECT_FALSE(conn->OptString().empty());
    // GetSQL returns the marker "~ERROR~" instead of a statement.
    EXPECT_EQ(t->GetSQL(xpWhatSQL_SelectTable, "ForBrowse", "", ""), "~ERROR~");
    // RefreshTab moves the failure onto the database's own status and message.
    db->RefreshTab(t, false);
    EXPECT_NE(db->OptStatus(), 0);
    EXPECT_FALSE(db->OptString().empty());
}

}  // namespace
