// Tree node keys: building a key for every node kind from records and
// resolving it back to the same records and status-bar texts, against a
// small catalogue and a recording host window.
#include <gtest/gtest.h>

#include <optional>

#include "ModelTestSupport.h"

namespace {

using modeltest::RecordingHost;

// connection local (SQL Server) -> database shop -> dbo.orders with a
// column, keys, foreign keys, a trigger, a check and a user query; a system
// table, a view and a procedure; users, roles, rules, defaults, logins,
// server roles, a data type, a remote server and a monitor entry.
class TreeKeyTest : public ::testing::Test {
protected:
    // Declared before app, so C++ member order builds it before the application object and
    // destroys it after.
    modeltest::ScopedSettings settings_;
    DBApp app;
    // SetUp registers host as app's listener. Select writes each key into host.SelectedKey and
    // reads the panel texts and events back from it.
    RecordingHost host;
    // The only record built when the fixture is constructed. SetUp fills in every other pointer,
    // so they are null until it has run.
    std::shared_ptr<DCItem> conn = std::make_shared<DCItem>();
    std::shared_ptr<GroupItem> group;
    std::shared_ptr<DBItem> db;
    // A table, a system table, a view and a procedure all share TabItem. They differ only by the
    // xpTabType passed to Add and by the collection of db that lists them.
    std::shared_ptr<TabItem> tab, sys, view, sp;
    // pkCol, fkCol and refCol are separate objects held by index column lists. pkCol is not col,
    // although both are named "id", and the key cases expect pkCol back, not col.
    std::shared_ptr<ColItem> col, sysCol, viewCol, spPara, pkCol, fkCol, refCol;
    // pk and sysIdx are listed in their tables' IdxItems. fkIdx and refIdx are built standalone
    // and are reachable only through fk and refFk.
    std::shared_ptr<IdxItem> pk, sysIdx, fkIdx, refIdx;
    // fk goes from orders to cust. refFk goes from lines to orders, is listed in orders'
    // RefFKItems, and has pk as its referenced side.
    std::shared_ptr<FKItem> fk, refFk;
    std::shared_ptr<TriItem> tri;
    // One type serves the table check, the database rule and the default. Every case for them
    // expects the record back through CurrRuleItem.
    std::shared_ptr<RuleItem> check, rule, deflt;
    std::shared_ptr<CustQryItem> qry;
    // One type serves both the database user and the server login. Both resolve through
    // CurrDBUserItem.
    std::shared_ptr<DBUserItem> dbUser, login;
    std::shared_ptr<RoleItem> dbRole, srvRole;
    // Role members and a server role permission share MemberItem. Both resolve through
    // CurrMemberItem.
    std::shared_ptr<MemberItem> dbMem, srvMem, srvPerm;
    std::shared_ptr<DTItem> dt;
    std::shared_ptr<SrvItem> remote;
    std::shared_ptr<MonItem> mon;

    // Builds one connection holding one database, plus the server-level records. Every key segment
    // the tests expect ("local", "shop", "dbo", "orders", "id") comes from the names set here.
    void SetUp() override {
        app.SetListener(&host);
        // The group's name is the third segment of a Group key, and it is what CurrGroupName and
        // OtherInf show after that key is selected.
        group = app.KelvoGroupItems()->Add("My Group");
        conn->DBConnName = "local";
        conn->Driver = "[ASP]SQL Server";
        conn->SetConnUrl("http://h/kelvo.asp");
        // The tests expect OtherInf1 to show this string with "~RootPath~/" taken out, giving
        // "server=s;database=shop;".
        conn->ConnStr = "server=~RootPath~/s;database=shop;";
        // With true, every resolved remark panel is set and made visible.
        // RemarksHiddenWithoutRemarksStore sets it to false to see OtherInf1 set but hidden.
        conn->IsUseRemDB = true;
        conn->SetSignsFromDBSType();
        conn->SetParent(&app);
        // Resolution finds the connection through this registration by its name.
        // RecordsThatAreGone shows that an unregistered DCItem resolves to no connection.
        app.WebDCItems()->AddDCItem(conn);
        // One default date, used for every created and modified date the Add calls take.
        const pax::paxDate d0;

        db = conn->KelvoItems()->Add("shop", 0, true, "", d0, "sa", conn);
        // The remark holds angle brackets. The test expects it unchanged after the "备注:" prefix,
        // as "备注:店<主>".
        db->SetRemark("店<主>");
        tab = db->Tables()->Add("dbo", "orders", xpTabType_Table, "", 0, 1, d0, d0, db);
        tab->SetRemark("订单");
        // The false sixth argument gives "NOT NULL" in the status text. With the type name set
        // below, the TabCol case expects "id int NOT NULL".
        col = tab->ColItems()->Add("id", "56", 4, 10, 0, false, "", "", true, tab);
        col->SetDataTypeName("int");
        col->SetRemark("编号");
        pk = tab->IdxItems()->Add("PK_orders", true, xpIdxType_PrimaryKey, false, "");
        // Added on its own rather than taken from col. The TabIdxCol and TabKeyCol cases must get
        // this object back, which shows that index columns resolve inside the index.
        pkCol = pk->ColItems->Add("id", "56", 4, 10, 0, false, "", "", true, tab);
        // The referencing side of fk, not added to tab's IdxItems. TabFKCol resolves fkCol inside
        // this index through fk.
        fkIdx = std::make_shared<IdxItem>();
        fkIdx->IndexName = "FK_orders_cust";
        fkCol = fkIdx->ColItems->Add("cust_id", "56", 4, 10, 0, true, "", "", false, tab);
        // The referenced key on cust. It has no TabItem in the catalogue and is read back only as
        // fk->PUKeyItem, for the TabFKRefPKCol case.
        auto custPk = std::make_shared<IdxItem>();
        custPk->IndexName = "PK_cust";
        custPk->ColItems->Add("id", "56", 4, 10, 0, false, "", "", false, nullptr);
        fk = tab->FKItems()->Add("FK_orders_cust", "shop", "dbo", "orders", fkIdx, "shop", "dbo", "cust", custPk);
        // The referencing-side index of lines, whose column order_id has no table record
        // (nullptr). TabKeyByRefFKCol must still resolve refCol through refFk.
        refIdx = std::make_shared<IdxItem>();
        refIdx->IndexName = "FK_lines_orders";
        refCol = refIdx->ColItems->Add("order_id", "56", 4, 10, 0, true, "", "", false, nullptr);
        // Listed on orders as a referencing foreign key, with pk as its referenced side. The
        // TabKeyByRefFKs case on pk reaches keys referenced from other tables.
        refFk = tab->RefFKItems()->Add("FK_lines_orders", "shop", "dbo", "lines", refIdx, "shop", "dbo", "orders", pk);
        // The TabTrigger case expects this trigger's OtherInf1 to read "[Insert][Update]".
        tri = tab->TriItems()->Add("9", "trOrders", true, false, true, d0, d0, "create trigger", "", "dbo", tab);
        // The TabCheck case expects OtherInf "CK_qty" and expects OtherInf1 not to be set at all.
        check = tab->CheckItems()->Add("8", "dbo", "CK_qty", "qty > 0", "", "", d0, d0, false, true, tab);
        qry = tab->CustQryItems()->Add("q1", xpCustQryType_NoPara, "select 1");

        // A system table with no remark, so its OtherInf1 is expected to be the bare prefix "备注:".
        sys = db->SysTables()->Add("dbo", "sysobjects", xpTabType_SysTable, "", 0, 2, d0, d0, db);
        // No data type name is set, so the expected text "name  NOT NULL" has an empty type
        // between two spaces.
        sysCol = sys->ColItems()->Add("name", "231", 128, 0, 0, false, "", "", false, sys);
        // Named like its table. Its column "id" is found again by name for the SysTabIdxCol and
        // SysTabKeyCol cases.
        sysIdx = sys->IdxItems()->Add("sysobjects", true, xpIdxType_PrimaryKey, false, "");
        sysIdx->ColItems->Add("id", "56", 4, 10, 0, false, "", "", false, sys);
        view = db->Views()->Add("dbo", "v_orders", xpTabType_View, "", 0, 3, d0, d0, db);
        // Nullable, unlike col, so its expected text is "id  NULL", again with an empty type.
        viewCol = view->ColItems()->Add("id", "56", 4, 10, 0, true, "", "", false, view);
        // Listed as "p_orders;1". The SP key holds "p_orders", while the SPPara key and the status
        // text "[dbo].[p_orders;1]" keep the suffix.
        sp = db->SPs()->Add("dbo", "p_orders;1", xpTabType_SP, "", 0, 4, d0, d0, db);
        spPara = sp->ColItems()->Add("@id", "56", 4, 10, 0, true, "", "", false, sp);

        dbUser = db->DBUsers()->Add("5", "dbo", xpDBSType_SQLServer, true);
        // The DBUser case expects this login name as OtherInf1 and "dbo" as OtherInf.
        dbUser->ssMSSQL->SubStrItems().Item("LoginName")->SetStrValue("sa");
        // A database role with an empty description, so its cases expect OtherInf1 to be "".
        dbRole = db->DBRoles()->Add("16384", "db_owner", "", xpRoleType_DB, d0, d0);
        dbMem = dbRole->MemberList->Add("0x01", "dbo", xpMemType_RoleMem);
        // Rules and defaults get nullptr as parent. Their cases expect OtherInf as owner and name
        // joined by a dot: "dbo.r_pos" and "dbo.d_zero".
        rule = db->DBRules()->Add("11", "dbo", "r_pos", "@x > 0", "", "", d0, d0, false, false, nullptr);
        deflt = db->DBDefaults()->Add("12", "dbo", "d_zero", "0", "", "", d0, d0, true, false, nullptr);

        login = conn->SrvLogins()->Add("0x01", "sa", xpDBSType_SQLServer, false);
        // The Login case expects this default database as OtherInf1 and "sa" as OtherInf.
        login->ssMSSQL->SubStrItems().Item("DefDBName")->SetStrValue("master");
        // The description "System Administrators" is what the server role cases expect as
        // OtherInf1.
        srvRole = conn->SrvRoles()->Add("", "sysadmin", "System Administrators", xpRoleType_Server, d0, d0);
        srvMem = srvRole->MemberList->Add("0x01", "sa", xpMemType_SrvRoleMem);
        // A permission, kept in PermissionList and not in MemberList. The SrvRolePremi case still
        // expects it through CurrMemberItem.
        srvPerm = srvRole->PermissionList->Add("", "ALTER ANY LOGIN", xpMemType_SrvRolePerim);
        // The DataType case expects the name "int" as OtherInf and the id "56" as OtherInf1.
        dt = conn->DTItems()->Add("56", "int", xpCREATE_PARAMS_Null, 0, 0, true, false, "", "", xpDataType_System);
        remote = conn->RemoteSrvs()->Add("1", "LINKED", xpDBSType_SQLServer);
        // The RemoteSrv case expects this network name as OtherInf1 and the server name "LINKED"
        // as OtherInf.
        remote->NetworkName = "lnk-host";
        // The MonItem case expects the name "Locks" as OtherInf and an empty OtherInf1.
        mon = conn->MonItems()->Add("m1", "Locks", "exec sp_lock", 0);
    }

    // Builds the key (internal form), selects it in the host and resolves it.
    std::string Select(xpTreeViewKeyType kind, const TVKeyRecords& r, xpDBConnType ct = xpDBConnType_Kelvo) {
        // Clearing first makes the panel flags and events reflect only this resolution, not the
        // previous case.
        host.ClearPanels();
        // Without a third argument every key is built as a Kelvo connection key.
        host.SelectedKey = app.GetTreeViewKey(kind, ct, r);
        // The result is "OK" on success. Otherwise it is an error text such as "DBConnType
        // error:5" or "KelvoTxTable"-free messages like "KeyType Error:64", as
        // RootGroupAndOtherConnectionKinds shows.
        return app.GetTVKeyInf();
    }
};

// What resolving a key must set: the current records (null: none) and the
// two status-bar panels (nullopt: not set; "<hidden>": OtherInf1 hidden).
struct Want {
    // Compared by address with the Curr getters. Positional initialisers such as {c, d, tab,
    // nullptr, pk} fill these fields in declaration order, so reordering the fields silently
    // changes what the key cases expect.
    const void* conn = nullptr;
    const void* db = nullptr;
    const void* tab = nullptr;
    const void* col = nullptr;
    const void* idx = nullptr;
    const void* fk = nullptr;
    const void* user = nullptr;
    const void* role = nullptr;
    const void* rule = nullptr;
    const void* mon = nullptr;
    const void* mem = nullptr;
    const void* qry = nullptr;
    const void* tri = nullptr;
    const void* dt = nullptr;
    const void* srv = nullptr;
    // nullopt means the panel must not be written at all. The loop checks the matching Set flag
    // against has_value.
    std::optional<std::string> otherInf, otherInf1;
};

// Builds one case per key kind and, for each, checks the key's kind read back and every current
// record, with nulls where a record must stay unset, plus both status-bar panels.
TEST_F(TreeKeyTest, EveryKeyShapeResolvesToItsRecords) {
    // The connection's OtherInf: the URL followed by the driver in braces.
    const std::string connInf = "http://h/kelvo.asp{[ASP]SQL Server}";
    // The stored string with "~RootPath~/" removed.
    const std::string connInf1 = "server=s;database=shop;";
    // The "备注:" prefix followed by the database remark, unchanged.
    const std::string dbRemark = "备注:店<主>";
    const std::string tabRemark = "备注:订单";
    using K = xpTreeViewKeyType;
    struct Case {
        K kind;
        TVKeyRecords r;
        Want w;
    };
    // Plain pointers compare directly with the pointers the Curr getters return.
    const DCItem* c = conn.get();
    const DBItem* d = db.get();
    // Kinds such as SysTableUser get a user record but expect {c, d}: only the connection and the
    // database become current, CurrDBUserItem stays null and neither panel is written.
    std::vector<Case> cases = {
        // connection-level kinds
        {K::xpTreeViewKeyType_DBConn, {c}, {.conn = c, .otherInf = connInf, .otherInf1 = connInf1}},
        {K::xpTreeViewKeyType_Logines, {c}, {.conn = c, .otherInf = connInf, .otherInf1 = connInf1}},
        {K::xpTreeViewKeyType_DBs, {c}, {.conn = c, .otherInf = connInf, .otherInf1 = connInf1}},
        {K::xpTreeViewKeyType_Manager, {c}, {.conn = c, .otherInf = connInf, .otherInf1 = connInf1}},
        {K::xpTreeViewKeyType_Monitor, {c}, {.conn = c, .otherInf = connInf, .otherInf1 = connInf1}},
        {K::xpTreeViewKeyType_SrvRoles, {c}, {.conn = c, .otherInf = connInf, .otherInf1 = connInf1}},
        {K::xpTreeViewKeyType_RemoteSrvs, {c}, {.conn = c, .otherInf = connInf, .otherInf1 = connInf1}},
        {K::xpTreeViewKeyType_SrvDevices, {c}, {.conn = c, .otherInf = connInf, .otherInf1 = connInf1}},
        {K::xpTreeViewKeyType_DataTypes, {c}, {.conn = c, .otherInf = connInf, .otherInf1 = connInf1}},
        {K::xpTreeViewKeyType_MonItem, {.oDCItem = c, .oMonItem = mon.get()},
         {.conn = c, .mon = mon.get(), .otherInf = "Locks", .otherInf1 = ""}},
        {K::xpTreeViewKeyType_Login, {.oDCItem = c, .oDBUserItem = login.get()},
         {.conn = c, .user = login.get(), .otherInf = "sa", .otherInf1 = "master"}},
        {K::xpTreeViewKeyType_SrvRole, {.oDCItem = c, .oRoleItem = srvRole.get()},
         {.conn = c, .role = srvRole.get(), .otherInf = "sysadmin", .otherInf1 = "System Administrators"}},
        {K::xpTreeViewKeyType_SrvRoleMems, {.oDCItem = c, .oRoleItem = srvRole.get()},
         {.conn = c, .role = srvRole.get(), .otherInf = "sysadmin", .otherInf1 = "System Administrators"}},
        {K::xpTreeViewKeyType_SrvRolePremis, {.oDCItem = c, .oRoleItem = srvRole.get()},
         {.conn = c, .role = srvRole.get(), .otherInf = "sysadmin", .otherInf1 = "System Administrators"}},
        {K::xpTreeViewKeyType_SrvRoleMem, {.oDCItem = c, .oRoleItem = srvRole.get(), .oMemberItem = srvMem.get()},
         {.conn = c, .role = srvRole.get(), .mem = srvMem.get(), .otherInf = "sysadmin", .otherInf1 = "System Administrators"}},
        {K::xpTreeViewKeyType_SrvRolePremi, {.oDCItem = c, .oRoleItem = srvRole.get(), .oMemberItem = srvPerm.get()},
         {.conn = c, .role = srvRole.get(), .mem = srvPerm.get(), .otherInf = "sysadmin", .otherInf1 = "System Administrators"}},
        {K::xpTreeViewKeyType_DataType, {.oDCItem = c, .oDTItem = dt.get()},
         {.conn = c, .dt = dt.get(), .otherInf = "int", .otherInf1 = "56"}},
        {K::xpTreeViewKeyType_RemoteSrv, {.oDCItem = c, .oSrvItem = remote.get()},
         {.conn = c, .srv = remote.get(), .otherInf = "LINKED", .otherInf1 = "lnk-host"}},
        // database-level kinds
        {K::xpTreeViewKeyType_DB, {c, d}, {.conn = c, .db = d, .otherInf = "shop", .otherInf1 = dbRemark}},
        {K::xpTreeViewKeyType_SysTables, {c, d}, {.conn = c, .db = d, .otherInf = "shop", .otherInf1 = dbRemark}},
        {K::xpTreeViewKeyType_Tables, {c, d}, {.conn = c, .db = d, .otherInf = "shop", .otherInf1 = dbRemark}},
        {K::xpTreeViewKeyType_Views, {c, d}, {.conn = c, .db = d, .otherInf = "shop", .otherInf1 = dbRemark}},
        {K::xpTreeViewKeyType_SPs, {c, d}, {.conn = c, .db = d, .otherInf = "shop", .otherInf1 = dbRemark}},
        {K::xpTreeViewKeyType_DBUsers, {c, d}, {.conn = c, .db = d, .otherInf = "shop", .otherInf1 = dbRemark}},
        {K::xpTreeViewKeyType_Roles, {c, d}, {.conn = c, .db = d, .otherInf = "shop", .otherInf1 = dbRemark}},
        {K::xpTreeViewKeyType_Rules, {c, d}, {.conn = c, .db = d, .otherInf = "shop", .otherInf1 = dbRemark}},
        {K::xpTreeViewKeyType_Defaults, {c, d}, {.conn = c, .db = d, .otherInf = "shop", .otherInf1 = dbRemark}},
        {K::xpTreeViewKeyType_SysTableUser, {.oDCItem = c, .oDBItem = d, .oDBUserItem = dbUser.get()}, {c, d}},
        {K::xpTreeViewKeyType_TableUser, {.oDCItem = c, .oDBItem = d, .oDBUserItem = dbUser.get()}, {c, d}},
        {K::xpTreeViewKeyType_ViewUser, {.oDCItem = c, .oDBItem = d, .oDBUserItem = dbUser.get()}, {c, d}},
        {K::xpTreeViewKeyType_SPUser, {.oDCItem = c, .oDBItem = d, .oDBUserItem = dbUser.get()}, {c, d}},
        {K::xpTreeViewKeyType_FunctionUser, {.oDCItem = c, .oDBItem = d, .oDBUserItem = dbUser.get()}, {c, d}},
        {K::xpTreeViewKeyType_DBUser, {.oDCItem = c, .oDBItem = d, .oDBUserItem = dbUser.get()},
         {.conn = c, .db = d, .user = dbUser.get(), .otherInf = "dbo", .otherInf1 = "sa"}},
        {K::xpTreeViewKeyType_Role, {.oDCItem = c, .oDBItem = d, .oRoleItem = dbRole.get()},
         {.conn = c, .db = d, .role = dbRole.get(), .otherInf = "db_owner", .otherInf1 = ""}},
        {K::xpTreeViewKeyType_RoleMems, {.oDCItem = c, .oDBItem = d, .oRoleItem = dbRole.get()},
         {.conn = c, .db = d, .role = dbRole.get(), .otherInf = "db_owner", .otherInf1 = ""}},
        {K::xpTreeViewKeyType_RoleMem,
         {.oDCItem = c, .oDBItem = d, .oRoleItem = dbRole.get(), .oMemberItem = dbMem.get()},
         {.conn = c, .db = d, .role = dbRole.get(), .mem = dbMem.get(), .otherInf = "db_owner", .otherInf1 = ""}},
        {K::xpTreeViewKeyType_Rule, {.oDCItem = c, .oDBItem = d, .oRuleItem = rule.get()},
         {.conn = c, .db = d, .rule = rule.get(), .otherInf = "dbo.r_pos", .otherInf1 = ""}},
        {K::xpTreeViewKeyType_Default, {.oDCItem = c, .oDBItem = d, .oRuleItem = deflt.get()},
         {.conn = c, .db = d, .rule = deflt.get(), .otherInf = "dbo.d_zero", .otherInf1 = ""}},
    };
    // object-level kinds on the table, the system table, the view and the procedure
    for (K k : {K::xpTreeViewKeyType_Table, K::xpTreeViewKeyType_TabCols, K::xpTreeViewKeyType_TabIdxs,
                K::xpTreeViewKeyType_TabFKs, K::xpTreeViewKeyType_TabTriggers, K::xpTreeViewKeyType_TabCustQrys,
                K::xpTreeViewKeyType_TabKeys, K::xpTreeViewKeyType_TabChecks})
        cases.push_back({k, {c, d, tab.get()}, {.conn = c, .db = d, .tab = tab.get(), .otherInf = "dbo.orders", .otherInf1 = tabRemark}});
    // System table kinds. There is no remark, so OtherInf1 is just "备注:".
    for (K k : {K::xpTreeViewKeyType_SysTable, K::xpTreeViewKeyType_SysTabCols, K::xpTreeViewKeyType_SysTabIdxs,
                K::xpTreeViewKeyType_SysTabKeys, K::xpTreeViewKeyType_SysTabTriggers})
        cases.push_back({k, {c, d, sys.get()}, {.conn = c, .db = d, .tab = sys.get(), .otherInf = "dbo.sysobjects", .otherInf1 = "备注:"}});
    // The view resolves into the same current-table slot as a table.
    cases.push_back({K::xpTreeViewKeyType_View, {c, d, view.get()},
                     {.conn = c, .db = d, .tab = view.get(), .otherInf = "dbo.v_orders", .otherInf1 = "备注:"}});
    // The procedure's key holds "p_orders" although it is listed as "p_orders;1".
    cases.push_back({K::xpTreeViewKeyType_SP, {c, d, sp.get()},
                     {.conn = c, .db = d, .tab = sp.get(), .otherInf = "[dbo].[p_orders;1]", .otherInf1 = "备注:"}});
    // columns
    cases.push_back({K::xpTreeViewKeyType_TabCol, {c, d, tab.get(), col.get()},
                     {.conn = c, .db = d, .tab = tab.get(), .col = col.get(), .otherInf = "id int NOT NULL", .otherInf1 = "备注:编号"}});
    // The empty data type name shows as two spaces.
    cases.push_back({K::xpTreeViewKeyType_SysTabCol, {c, d, sys.get(), sysCol.get()},
                     {.conn = c, .db = d, .tab = sys.get(), .col = sysCol.get(), .otherInf = "name  NOT NULL", .otherInf1 = "备注:"}});
    // Nullable column, so "NULL" instead of "NOT NULL".
    cases.push_back({K::xpTreeViewKeyType_ViewCol, {c, d, view.get(), viewCol.get()},
                     {.conn = c, .db = d, .tab = view.get(), .col = viewCol.get(), .otherInf = "id  NULL", .otherInf1 = "备注:"}});
    // A procedure parameter resolves as the current column of the procedure.
    cases.push_back({K::xpTreeViewKeyType_SPPara, {c, d, sp.get(), spPara.get()},
                     {.conn = c, .db = d, .tab = sp.get(), .col = spPara.get(), .otherInf = "@id  NULL", .otherInf1 = "备注:"}});
    // triggers, user queries, checks
    cases.push_back({K::xpTreeViewKeyType_TabTrigger, {.oDCItem = c, .oDBItem = d, .oTabItem = tab.get(), .oTriItem = tri.get()},
                     {.conn = c, .db = d, .tab = tab.get(), .tri = tri.get(), .otherInf = "trOrders", .otherInf1 = "[Insert][Update]"}});
    // No OtherInf1 is given, so the loop requires that panel to stay untouched.
    cases.push_back({K::xpTreeViewKeyType_TabCustQry,
                     {.oDCItem = c, .oDBItem = d, .oTabItem = tab.get(), .oCustQryItem = qry.get()},
                     {.conn = c, .db = d, .tab = tab.get(), .qry = qry.get(), .otherInf = "q1"}});
    // Resolves through CurrRuleItem, like rules and defaults.
    cases.push_back({K::xpTreeViewKeyType_TabCheck, {.oDCItem = c, .oDBItem = d, .oTabItem = tab.get(), .oRuleItem = check.get()},
                     {.conn = c, .db = d, .tab = tab.get(), .rule = check.get(), .otherInf = "CK_qty"}});
    // keys and indexes, and their columns
    for (K k : {K::xpTreeViewKeyType_TabKeyByRefFKs, K::xpTreeViewKeyType_TabIdx, K::xpTreeViewKeyType_TabKey,
                K::xpTreeViewKeyType_TabKeyCols})
        cases.push_back({k, {c, d, tab.get(), nullptr, pk.get()}, {c, d, tab.get(), nullptr, pk.get()}});
    // Positional Want: conn, db, tab, no column, index. No panel text is expected.
    for (K k : {K::xpTreeViewKeyType_SysTabIdx, K::xpTreeViewKeyType_SysTabKey})
        cases.push_back({k, {c, d, sys.get(), nullptr, sysIdx.get()}, {c, d, sys.get(), nullptr, sysIdx.get()}});
    // The column must be pkCol, the object inside pk, not col.
    for (K k : {K::xpTreeViewKeyType_TabIdxCol, K::xpTreeViewKeyType_TabKeyCol})
        cases.push_back({k, {c, d, tab.get(), pkCol.get(), pk.get()}, {c, d, tab.get(), pkCol.get(), pk.get()}});
    // The key column of a system index, found by name in the index's own list.
    for (K k : {K::xpTreeViewKeyType_SysTabIdxCol, K::xpTreeViewKeyType_SysTabKeyCol}) {
        auto ic = sysIdx->ColItems->Item("id");
        cases.push_back({k, {c, d, sys.get(), ic.get(), sysIdx.get()}, {c, d, sys.get(), ic.get(), sysIdx.get()}});
    }
    // foreign keys, and their columns on either side
    for (K k : {K::xpTreeViewKeyType_TabFKRefPK, K::xpTreeViewKeyType_TabFK, K::xpTreeViewKeyType_TabFKCols})
        cases.push_back({k, {.oDCItem = c, .oDBItem = d, .oTabItem = tab.get(), .oFKItem = fk.get()},
                         {.conn = c, .db = d, .tab = tab.get(), .fk = fk.get()}});
    // A key referenced from another table. It resolves refFk, the record listed in RefFKItems.
    cases.push_back({K::xpTreeViewKeyType_TabKeyByRefFK, {.oDCItem = c, .oDBItem = d, .oTabItem = tab.get(), .oFKItem = refFk.get()},
                     {.conn = c, .db = d, .tab = tab.get(), .fk = refFk.get()}});
    // Column on the referencing side of fk: fkCol inside fkIdx.
    cases.push_back({K::xpTreeViewKeyType_TabFKCol,
                     {c, d, tab.get(), fkCol.get(), fkIdx.get(), fk.get()},
                     {c, d, tab.get(), fkCol.get(), fkIdx.get(), fk.get()}});
    // Column on the referenced side, found in the key that fk itself holds.
    auto pkIdCol = fk->PUKeyItem->ColItems->Item("id");
    cases.push_back({K::xpTreeViewKeyType_TabFKRefPKCol,
                     {c, d, tab.get(), pkIdCol.get(), fk->PUKeyItem.get(), fk.get()},
                     {c, d, tab.get(), pkIdCol.get(), fk->PUKeyItem.get(), fk.get()}});
    // Column of the other table's index, reached through refFk.
    cases.push_back({K::xpTreeViewKeyType_TabKeyByRefFKCol,
                     {c, d, tab.get(), refCol.get(), refIdx.get(), refFk.get()},
                     {c, d, tab.get(), refCol.get(), refIdx.get(), refFk.get()}});

    for (const Case& k : cases) {
        // Names the kind number, so a failure shows which case it came from.
        SCOPED_TRACE("kind " + std::to_string(k.kind));
        // Stops the test at the first key that does not resolve, printing the key text.
        ASSERT_EQ(Select(k.kind, k.r), "OK") << host.SelectedKey;
        // The kind written into the key must read back unchanged from its first segment.
        EXPECT_EQ(app.GetTVKeyType(host.SelectedKey), k.kind);
        EXPECT_EQ(app.CurrTVKeyType(), k.kind);
        // Always Kelvo, since Select is called here without a connection type.
        EXPECT_EQ(app.CurrDBConnType(), xpDBConnType_Kelvo);
        EXPECT_EQ(app.CurrWebDCItem().get(), k.w.conn);
        EXPECT_EQ(app.CurrKelvoItem().get(), k.w.db);
        EXPECT_EQ(app.CurrKelvoTabItem().get(), k.w.tab);
        EXPECT_EQ(app.CurrKelvoColItem().get(), k.w.col);
        EXPECT_EQ(app.CurrKelvoIdxItem().get(), k.w.idx);
        EXPECT_EQ(app.CurrKelvoFKItem().get(), k.w.fk);
        EXPECT_EQ(app.CurrDBUserItem().get(), k.w.user);
        EXPECT_EQ(app.CurrRoleItem().get(), k.w.role);
        EXPECT_EQ(app.CurrRuleItem().get(), k.w.rule);
        EXPECT_EQ(app.CurrMonItem().get(), k.w.mon);
        EXPECT_EQ(app.CurrMemberItem().get(), k.w.mem);
        EXPECT_EQ(app.CurrCustQryItem().get(), k.w.qry);
        EXPECT_EQ(app.CurrTriItem().get(), k.w.tri);
        EXPECT_EQ(app.CurrDTItem().get(), k.w.dt);
        EXPECT_EQ(app.CurrRemoteSrvItem().get(), k.w.srv);
        EXPECT_EQ(host.OtherInfSet, k.w.otherInf.has_value());
        if (k.w.otherInf) {
            EXPECT_EQ(host.OtherInf, *k.w.otherInf);
        }
        EXPECT_EQ(host.OtherInf1Set, k.w.otherInf1.has_value());
        if (k.w.otherInf1) {
            // Remarks are enabled in SetUp, so every text written to OtherInf1 here must also be
            // visible.
            EXPECT_TRUE(host.OtherInf1Visible);
            EXPECT_EQ(host.OtherInf1, *k.w.otherInf1);
        }
    }
}

// Checks exact key texts: each segment sits between "~!" and "!~/". The kind number comes first,
// then the connection type (1 for Kelvo in these keys), then the names down the tree.
TEST_F(TreeKeyTest, KeyTextsAndTheKindsWithoutKey) {
    // Positional records: connection, database, table, column.
    TVKeyRecords r{conn.get(), db.get(), tab.get(), col.get()};
    // The documented example: seven segments 26, 1, local, shop, dbo, orders, id.
    EXPECT_EQ(app.GetTreeViewKey(xpTreeViewKeyType_TabCol, xpDBConnType_Kelvo, r),
              "~!26!~/~!1!~/~!local!~/~!shop!~/~!dbo!~/~!orders!~/~!id!~/");
    // The public form builds the same from the same records.
    EXPECT_EQ(app.GetTreeViewKey(xpTreeViewKeyType_TabCol, xpDBConnType_Kelvo, conn.get(), db.get(), tab.get(),
                                 col.get()),
              "~!26!~/~!1!~/~!local!~/~!shop!~/~!dbo!~/~!orders!~/~!id!~/");
    // The root key holds only the kind and the connection type.
    EXPECT_EQ(app.GetTreeViewKey(xpTreeViewKeyType_Root, xpDBConnType_Kelvo), "~!0!~/~!1!~/");
    // The public form takes the group as its seventh argument, so the six record slots before it
    // are passed as null.
    EXPECT_EQ(app.GetTreeViewKey(xpTreeViewKeyType_Group, xpDBConnType_Kelvo, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, group.get()),
              "~!27!~/~!1!~/~!My Group!~/");
    // From records, the server role's name follows the connection segment.
    TVKeyRecords role{.oDCItem = conn.get(), .oRoleItem = srvRole.get()};
    EXPECT_EQ(app.GetTreeViewKey(xpTreeViewKeyType_SrvRole, xpDBConnType_Kelvo, role),
              "~!47!~/~!1!~/~!local!~/~!sysadmin!~/~!");
    // The public form passes no role: the key stops after the connection.
    EXPECT_EQ(app.GetTreeViewKey(xpTreeViewKeyType_SrvRole, xpDBConnType_Kelvo, conn.get()),
              "~!47!~/~!1!~/~!local!~/");
    // An absent record ends the key where it is needed.
    EXPECT_EQ(app.GetTreeViewKey(xpTreeViewKeyType_TabCol, xpDBConnType_Kelvo, conn.get(), db.get(), nullptr,
                                 col.get()),
              "~!26!~/~!1!~/~!local!~/~!shop!~/");
    // A procedure's key holds its procedure name.
    EXPECT_EQ(app.GetTreeViewKey(xpTreeViewKeyType_SP, xpDBConnType_Kelvo, conn.get(), db.get(), sp.get()),
              "~!10!~/~!1!~/~!local!~/~!shop!~/~!dbo!~/~!p_orders!~/");
    // Unlike the SP key, the parameter's key keeps the procedure's listed name "p_orders;1".
    EXPECT_EQ(app.GetTreeViewKey(xpTreeViewKeyType_SPPara, xpDBConnType_Kelvo, conn.get(), db.get(), sp.get(),
                                 spPara.get()),
              "~!17!~/~!1!~/~!local!~/~!shop!~/~!dbo!~/~!p_orders;1!~/~!@id!~/");

    // These kinds have no key. Each builds "~ERROR~", and reading a kind from that text gives 0.
    for (xpTreeViewKeyType k : {xpTreeViewKeyType_Unknow, xpTreeViewKeyType_SysTabTrigger, xpTreeViewKeyType_SrvDevice,
                                xpTreeViewKeyType_Seqs, xpTreeViewKeyType_Functions, xpTreeViewKeyType_Function,
                                xpTreeViewKeyType_DBUserDTs, xpTreeViewKeyType_DBUserDT}) {
        const std::string key = app.GetTreeViewKey(k, xpDBConnType_Kelvo, r);
        EXPECT_EQ(key, "~ERROR~") << k;
        EXPECT_EQ(app.GetTVKeyType(key), 0);
    }
    // A negative number parses as itself. Non-numeric and empty keys read as 0.
    EXPECT_EQ(app.GetTVKeyType("~!-1!~/"), -1);
    EXPECT_EQ(app.GetTVKeyType("~!x!~/~!1!~/"), 0);
    EXPECT_EQ(app.GetTVKeyType(""), 0);
}

// Covers the root, the group, an ODBC key and malformed keys.
TEST_F(TreeKeyTest, RootGroupAndOtherConnectionKinds) {
    // The root key sets no connection and writes no panel.
    ASSERT_EQ(Select(xpTreeViewKeyType_Root, {}), "OK");
    EXPECT_EQ(host.SelectedKey, "~!0!~/~!1!~/");
    EXPECT_EQ(app.CurrWebDCItem(), nullptr);
    EXPECT_FALSE(host.OtherInfSet || host.OtherInf1Set);

    // A group key sets the group name and record and writes the name to OtherInf.
    ASSERT_EQ(Select(xpTreeViewKeyType_Group, {.oGroupItem = group.get()}), "OK");
    EXPECT_EQ(app.CurrGroupName, "My Group");
    EXPECT_EQ(app.CurrGroupItem(), group);
    EXPECT_EQ(host.OtherInf, "My Group");

    // An ODBC node sets the kind and the connection kind, nothing else.
    Select(xpTreeViewKeyType_DBConn, {conn.get()});
    // A Kelvo connection was selected just before. This ODBC key must clear it, and CurrWebDCItem
    // null proves the earlier state was reset.
    ASSERT_EQ(Select(xpTreeViewKeyType_Table, {conn.get(), db.get(), tab.get()}, xpDBConnType_ODBC), "OK");
    EXPECT_EQ(app.CurrTVKeyType(), xpTreeViewKeyType_Table);
    EXPECT_EQ(app.CurrDBConnType(), xpDBConnType_ODBC);
    EXPECT_EQ(app.CurrWebDCItem(), nullptr);
    EXPECT_EQ(app.CurrKelvoTabItem(), nullptr);
    EXPECT_FALSE(host.OtherInfSet || host.OtherInf1Set);

    // Connection type 5 is rejected with an error text and a nonzero status.
    host.SelectedKey = "~!1!~/~!5!~/~!local!~/";
    EXPECT_EQ(app.GetTVKeyInf(), "DBConnType error:5");
    EXPECT_NE(app.OptStatus(), 0);
    // Kind 64 is rejected after a valid connection type.
    host.SelectedKey = "~!64!~/~!1!~/~!local!~/";
    EXPECT_EQ(app.GetTVKeyInf(), "KeyType Error:64");
    // An empty key fails on the connection type check, reported as 0, before any kind check.
    host.SelectedKey = "";
    EXPECT_EQ(app.GetTVKeyInf(), "DBConnType error:0");
}

// With remarks off, the remark panel is still written but hidden, and hiding it is the last event.
TEST_F(TreeKeyTest, RemarksHiddenWithoutRemarksStore) {
    // Changed after SetUp registered the connection. The record is shared, so resolution sees the
    // new value.
    conn->IsUseRemDB = false;
    ASSERT_EQ(Select(xpTreeViewKeyType_Table, {conn.get(), db.get(), tab.get()}), "OK");
    EXPECT_EQ(host.OtherInf, "dbo.orders");
    EXPECT_TRUE(host.OtherInf1Set);
    EXPECT_FALSE(host.OtherInf1Visible);
    EXPECT_EQ(host.Events.back(), "SetValue(SbBottom_Panels_Visible,False,OtherInf1)");
    // A panel that gets a text is made visible first.
    ASSERT_EQ(Select(xpTreeViewKeyType_DBConn, {conn.get()}), "OK");
    // Four events in total; the OtherInf1 pair comes last, with the visibility change before the
    // text.
    ASSERT_EQ(host.Events.size(), 4u);
    EXPECT_EQ(host.Events[2], "SetValue(SbBottom_Panels_Visible,True,OtherInf1)");
    EXPECT_EQ(host.Events[3], "SetValue(SbBottom_Panels_Text,server=s;database=shop;,OtherInf1)");
}

// Resolving keys that name records no longer in the catalogue.
TEST_F(TreeKeyTest, RecordsThatAreGone) {
    // A table that is no longer listed: no current table, no failure.
    TabItem ghost;
    ghost.DBUser = "dbo";
    ghost.TabName = "gone";
    ASSERT_EQ(Select(xpTreeViewKeyType_TabCol, {conn.get(), db.get(), &ghost, col.get()}), "OK");
    // The database still resolves; only the levels from the missing table down stay null.
    EXPECT_EQ(app.CurrKelvoItem(), db);
    EXPECT_EQ(app.CurrKelvoTabItem(), nullptr);
    EXPECT_EQ(app.CurrKelvoColItem(), nullptr);
    // A trigger that is gone: its collection raises an error, which ends the
    // call and clears the current connection and table.
    TriItem ghostTri;
    ghostTri.TriggerName = "trGone";
    const std::string res =
        Select(xpTreeViewKeyType_TabTrigger, {.oDCItem = conn.get(), .oDBItem = db.get(), .oTabItem = tab.get(), .oTriItem = &ghostTri});
    EXPECT_NE(res, "OK");
    EXPECT_NE(app.OptStatus(), 0);
    EXPECT_EQ(app.CurrWebDCItem(), nullptr);
    EXPECT_EQ(app.CurrKelvoTabItem(), nullptr);
    // The database set before the failure stays current, so the error clears only part of the
    // state.
    EXPECT_EQ(app.CurrKelvoItem(), db);
    EXPECT_EQ(app.CurrTriItem(), nullptr);
    // A connection that is gone.
    DCItem other;
    other.DBConnName = "nowhere";
    ASSERT_EQ(Select(xpTreeViewKeyType_DB, {&other, db.get()}), "OK");
    EXPECT_EQ(app.CurrWebDCItem(), nullptr);
    // With no connection found, the database below it is not resolved either, yet the call still
    // returns "OK".
    EXPECT_EQ(app.CurrKelvoItem(), nullptr);
}

// Table and column names that contain the segment markers must still resolve to their own records.
TEST_F(TreeKeyTest, NamesHoldingTheSeparatorsKeepTheirPath) {
    const pax::paxDate d0;
    // Without escaping, the column key of table "x!~/~!y" (column "z") reads
    // as table "x" with column "y": a drop would hit the wrong object.
    auto x = db->Tables()->Add("dbo", "x", xpTabType_Table, "", 0, 20, d0, d0, db);
    auto xy = x->ColItems()->Add("y", "56", 4, 0, 0, true, "", "", false, x);
    // A table whose name contains the full segment separator "!~/~!".
    auto odd = db->Tables()->Add("dbo", "x!~/~!y", xpTabType_Table, "", 0, 21, d0, d0, db);
    auto z = odd->ColItems()->Add("z", "56", 4, 0, 0, true, "", "", false, odd);
    // Owner, table and column names built from "~", "0", "!" and "/" in orders that could be
    // mistaken for markers.
    auto tilde = db->Tables()->Add("o~0~!", "~!~~0!", xpTabType_Table, "", 0, 22, d0, d0, db);
    auto tc = tilde->ColItems()->Add("!~/", "56", 4, 0, 0, true, "", "", false, tilde);

    // The odd table must resolve to itself and not to the decoy.
    ASSERT_EQ(Select(xpTreeViewKeyType_TabCol, {conn.get(), db.get(), odd.get(), z.get()}), "OK");
    EXPECT_EQ(app.CurrKelvoTabItem(), odd);
    EXPECT_EQ(app.CurrKelvoColItem(), z);
    ASSERT_EQ(Select(xpTreeViewKeyType_TabCol, {conn.get(), db.get(), x.get(), xy.get()}), "OK");
    EXPECT_EQ(app.CurrKelvoTabItem(), x);
    EXPECT_EQ(app.CurrKelvoColItem(), xy);
    ASSERT_EQ(Select(xpTreeViewKeyType_TabCol, {conn.get(), db.get(), tilde.get(), tc.get()}), "OK");
    EXPECT_EQ(app.CurrKelvoTabItem(), tilde);
    EXPECT_EQ(app.CurrKelvoColItem(), tc);
    // Splitting the key gives back every name exactly as stored, so the markers inside names
    // survive building and parsing.
    EXPECT_EQ(TVKeySegments(host.SelectedKey),
              (std::vector<std::string>{"26", "1", "local", "shop", "o~0~!", "~!~~0!", "!~/"}));
    // Every key is different from every other.
    EXPECT_NE(app.GetTreeViewKey(xpTreeViewKeyType_TabCol, xpDBConnType_Kelvo, conn.get(), db.get(), odd.get(), z.get()),
              app.GetTreeViewKey(xpTreeViewKeyType_TabCol, xpDBConnType_Kelvo, conn.get(), db.get(), x.get(), xy.get()));
}

}  // namespace
