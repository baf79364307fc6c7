// The database and table catalogue of a connection: GetDatabases fills
// KelvoItems, GetTables one of the four object lists of a database. Both
// run on the catalogue client, each system in its own catalogue language
// (the statements are the files catalogue/<system>/databases.sql and
// tables.sql), and both can rebuild the matching tree branch through the
// application's events.
//
// Every statement runs in a database chosen here: the database being read
// for the lists of one database, never whatever the catalogue client was
// left in by the last operation. Names and values reach the statements only
// through the catalogue placeholders.
#include <algorithm>
#include <vector>

#include "DBApp.h"
#include "DCItem.h"
#include "DCItemRead.h"
#include "KelvoMainText.h"
#include "KelvoRecords.h"
#include "catalogue/KelvoCatalogue.h"
#include "dialect/KelvoDialect.h"
#include "paxEventLoop.h"
#include "paxFile.h"
#include "paxIni.h"
#include "paxRunError.h"
#include "paxText.h"

namespace {

using kelvo::read::FieldText;
using kelvo::read::kNoDatabaseDate;
using kelvo::read::kNoObjectDate;
using kelvo::read::ParseCatalogDate;
using kelvo::read::WholeAnswers;

std::string T(const char* key, const char* def) { return KelvoMainText("Main", key, def); }

[[noreturn]] void Stop(const std::string& text, int32_t line = __builtin_LINE()) {
    pax::RaiseRunError(pax::paxErr_NoNumber, text, line);
}

// The three remarks tables, as the remarks store creates them.
const std::vector<std::string>& RemarksTableNames() {
    static const std::vector<std::string> names = {"kvddbinf", "kvdtabinf", "kvdcolinf"};
    return names;
}

// One catalogue statement of the connection's system, filled.
std::string Statement(const kelvo::Dialect& d, const char* kind, const char* name, const kelvo::SqlParams& params) {
    std::string sql, error;
    if (!kelvo::CatalogueSQL(d, kind, name, params, sql, error)) Stop(error);
    return sql;
}

// Runs a catalogue statement on the catalogue client in the database it
// is in; a refusal ends the operation with the client's text.
std::shared_ptr<WebRecordset> Query(KelvoApp& c, const std::string& sql) {
    std::string none;
    auto rs = c.Execute(sql, none, false, false, false);
    if (c.OptStatus() != 0 || !rs) Stop(c.OptStatus() != 0 ? c.OptString() : std::string("no answer"));
    return rs;
}

// A schema rowset with four restrictions, the first three empty.
std::shared_ptr<WebRecordset> Schema(KelvoApp& c, int32_t schema, const std::string& fourth) {
    auto rs = c.OpenSchema(schema, {"", "", "", fourth}, "0");
    if (c.OptStatus() != 0 || !rs) Stop(c.OptStatus() != 0 ? c.OptString() : std::string("no answer"));
    return rs;
}

// The folder, owner and object node kinds of a list.
struct ListKeys {
    xpTreeViewKeyType folder, owner, object;
    const char* picture;
};
ListKeys KeysOf(xpTabType t) {
    switch (t) {
    case xpTabType_SysTable:
        return {xpTreeViewKeyType_SysTables, xpTreeViewKeyType_SysTableUser, xpTreeViewKeyType_SysTable, "Table"};
    case xpTabType_View:
        return {xpTreeViewKeyType_Views, xpTreeViewKeyType_ViewUser, xpTreeViewKeyType_View, "View"};
    case xpTabType_SP:
        return {xpTreeViewKeyType_SPs, xpTreeViewKeyType_SPUser, xpTreeViewKeyType_SP, "SP"};
    default:
        return {xpTreeViewKeyType_Tables, xpTreeViewKeyType_TableUser, xpTreeViewKeyType_Table, "Table"};
    }
}

// The value of key in a connection text of "key=value;" pairs (the key's
// letter case ignored), without the gateway's path markers; empty when
// the text has no such key.
std::string KeyValue(const std::string& text, std::string_view key) {
    std::size_t b = 0;
    while (b < text.size()) {
        std::size_t e = text.find(';', b);
        if (e == std::string::npos) e = text.size();
        const std::string_view part = std::string_view(text).substr(b, e - b);
        const std::size_t eq = part.find('=');
        if (eq != std::string_view::npos && pax::IEquals(pax::TrimWhite(part.substr(0, eq)), key)) {
            std::string v(part.substr(eq + 1));
            for (const char* m : {"\\~RootPath~/", "\\~/RootPath~/", "\\~MapPath~/", "\\~/MapPath~/", "~RootPath~/",
                                  "~/RootPath~/", "~MapPath~/", "~/MapPath~/"})
                v = pax::ReplaceAll(v, m, "");
            return v;
        }
        b = e + 1;
    }
    return {};
}

// The database the connection string names: the first of the system's
// keys that its driver template knows (read straight from the connection
// text when the templates are not loaded), or what the system works in
// when none gives one.
std::string DefaultDBName(DCItem& c, const kelvo::Dialect& d) {
    const kelvo::Dialect::DefaultDatabaseKeys k = d.DefaultDatabase(pax::GetScriptType(c.Driver));
    auto first = [&]() -> std::string {
        for (const char* key : k.keys) {
            std::string v = c.GetConnParaValue(key, k.fromDefinition);
            if (v != "~ERROR~") return v;
        }
        for (const char* key : k.keys) {
            std::string v = KeyValue(k.fromDefinition ? c.ConnStr : c.LiveConnStr(), key);
            if (!v.empty()) return v;
        }
        return {};
    };
    std::string v = first();
    return v.empty() ? std::string(k.orElse) : v;
}

// A value of the live connection text.
std::string LiveValue(DCItem& c, const char* key) { return KeyValue(c.LiveConnStr(), key); }

// Adds a database unless one of that name is there already (a server that
// tells names apart by letter case can have two that the list cannot).
void AddDatabase(DBItems& list, const std::string& name, int32_t remID, bool isDefault, const pax::paxDate& crDate,
                 const std::string& owner, const std::shared_ptr<DCItem>& parent) {
    if (list.TryItem(name)) return;
    list.Add(name, remID, isDefault, "", crDate, owner, parent);
}

}  // namespace

// ---- databases ----

void DCItem::GetDatabases(bool IsReload, bool IsRefLeftTree, bool IsShowMsg) {
    (void)IsShowMsg;
    DBApp* app = parent_;
    RunOpt("GetDatabases", [&] {
        const std::string text = T("_GetDBs", "读取数据库信息") + "[" + DBConnName + "]";
        if (app) {
            app->RaiseFrmMainSayLetRunStatus(xpRunStatus_Refreshing, text, "");
            app->RaiseFrmMainSayMessage(xpMsgType_Text, text, true, true, true);
        }
        if (IsReload || !KelvoItems()->Expanded()) {
            auto fresh = std::make_shared<DBItems>();
            ReadDatabases(*fresh);
            fresh->SetExpanded(true);
            kelvoItems_ = fresh;
        }
        if (IsRefLeftTree) ShowDatabases();
        if (app) {
            app->RaiseFrmMainSayLetRunStatus(xpRunStatus_Free, "", "");
            app->RaiseFrmMainSayMessage(xpMsgType_OK, T("_OK", "成功"), true, true, true);
            app->RaiseFrmMainOptMenuForTvLeft(false);
        }
    });
    if (OptStatus() != 0 && app) {
        app->RaiseFrmMainSayLetRunStatus(xpRunStatus_Error, "", "");
        app->RaiseFrmMainSayMessage(xpMsgType_Fail, OptString(), true, true, true);
    }
}

void DCItem::ReadDatabases(DBItems& list) {
    ::KelvoApp& c = *kelvoAppForSchema_;
    const kelvo::Dialect& d = kelvo::DialectOf(DBSType());
    const std::shared_ptr<DCItem> me = weak_from_this().lock();
    WholeAnswers whole(c);
    const std::string def = DefaultDBName(*this, d);
    auto isDefault = [&](const std::string& name) { return pax::IEquals(name, def); };

    bool fallback = false;
    const kelvo::Dialect::DatabaseListRead how = d.DatabaseList(IsIncludeSysObj, IsShowOtherDB, Driver);
    if (how.fromCatalogue) {
        if (*how.listDatabase) c.SetCurrDatabase(how.listDatabase);
        kelvo::SqlParams p;
        if (how.passDefault) p.Text("default", def);
        auto rs = Query(c, Statement(d, "databases", how.variant.c_str(), p));
        for (; !rs->IsEOF(); rs->MoveNext()) {
            const std::string name = FieldText(*rs, how.name);
            if (*how.hiddenDatabase && name == how.hiddenDatabase && !isDefault(name) && !IsIncludeSysObj) continue;
            AddDatabase(list, name, how.remID.Given() ? pax::ZoCLng(FieldText(*rs, how.remID)) : 0, isDefault(name),
                        how.crDate.Given() ? ParseCatalogDate(FieldText(*rs, how.crDate), kNoDatabaseDate)
                                           : kNoDatabaseDate,
                        FieldText(*rs, how.owner), me);
        }
        if (list.Count() == 0) {
            if (how.emptyGetsDefault) AddDatabase(list, def, 0, true, kNoObjectDate, "", me);
            else fallback = how.emptyReadsSchema;
        }
    } else {
        // One database, named by the live connection text.
        std::string name;
        for (const char* key : how.keys) {
            name = LiveValue(*this, key);
            if (!name.empty()) break;
        }
        name += how.suffix;
        if (name.empty() && how.emptyReadsSchema)
            fallback = true;
        else
            AddDatabase(list, name, 0, true, kNoDatabaseDate, "", me);
    }

    if (fallback) {
        // The catalogue the connection's own system tables belong to.
        auto rs = c.OpenSchema(xpSchemaTables, {"", "", "", "SYSTEM TABLE"}, "0");
        if (c.OptStatus() != 0 || !rs) Stop(T("_DBNotFound", "无法找到数据库"));
        std::string name;
        if (!rs->IsEOF()) name = pax::GetFilePart(FieldText(*rs, "TABLE_CATALOG"), xpFilePart_FileTitle);
        AddDatabase(list, name, 0, true, kNoDatabaseDate, "", me);
    }
}

void DCItem::ShowDatabases() {
    if (!parent_) return;
    DBApp& app = *parent_;
    const std::string dbsKey = app.GetTreeViewKey(xpTreeViewKeyType_DBs, xpDBConnType_Kelvo, this);
    app.RaiseFrmMainDelTVLeftNodes(dbsKey, false);
    const auto& list = KelvoItems();
    for (const auto& db : *list) AddDatabaseNode(dbsKey, db);
    app.RaiseFrmMainTvLeftChgChildrenText(dbsKey, list->Count());
}

void DCItem::AddDatabaseNode(const std::string& dbsKey, const std::shared_ptr<DBItem>& db) {
    DBApp& app = *parent_;
    const kelvo::Dialect& d = kelvo::DialectOf(DBSType());
    const struct {
        xpWhatDBRefresh part;
        xpTreeViewKeyType key;
        const char* textKey;
        const char* text;
    } folders[] = {
        {xpWhatDBRefresh_SysTables, xpTreeViewKeyType_SysTables, "_SysTables", "系统表"},
        {xpWhatDBRefresh_Tables, xpTreeViewKeyType_Tables, "_Tables", "表"},
        {xpWhatDBRefresh_Views, xpTreeViewKeyType_Views, "_Views", "视图"},
        {xpWhatDBRefresh_SPs, xpTreeViewKeyType_SPs, "_SPs", "存储过程"},
        {xpWhatDBRefresh_DBUsers, xpTreeViewKeyType_DBUsers, "_Users", "用户"},
        {xpWhatDBRefresh_Roles, xpTreeViewKeyType_Roles, "_Roles", "角色"},
        {xpWhatDBRefresh_Rules, xpTreeViewKeyType_Rules, "_Rules", "规则"},
        {xpWhatDBRefresh_Defaults, xpTreeViewKeyType_Defaults, "_Defaults", "默认"},
    };
    const std::string dbKey = app.GetTreeViewKey(xpTreeViewKeyType_DB, xpDBConnType_Kelvo, this, db.get());
    app.RaiseFrmMainTvLeftNodesAdd(dbsKey, xpTRC_tvwChild, dbKey, db->ShortDBName(), db->IsDefaultDB ? "DB2" : "DB1",
                                   "<Null>");
    for (const auto& f : folders) {
        if (!d.ShowsFolder(f.part)) continue;
        if (f.part == xpWhatDBRefresh_SysTables && !IsIncludeSysObj) continue;
        app.RaiseFrmMainTvLeftNodesAdd(dbKey, xpTRC_tvwChild, app.GetTreeViewKey(f.key, xpDBConnType_Kelvo, this, db.get()),
                                       KelvoMainText("Main", f.textKey, f.text), "CloseFolder", "OpenFolder");
    }
}

// ---- tables, views, system tables, stored procedures ----

void DCItem::GetTables(const std::shared_ptr<DBItem>& oDBItem, xpTabType TabType, bool IsReload,
                       bool IsRefLeftTree) {
    RunOpt("GetTables", [&] {
        if (!oDBItem) pax::RaiseRunError(91, "Object variable or With block variable not set");
        const std::shared_ptr<TabItems> current = oDBItem->TabList(TabType);
        const bool read = IsReload || !current || !current->Expanded();
        if (parent_ && (IsRefLeftTree || read)) {
            const char* key = "_GetUsrTables";
            const char* def = "读取用户表";
            if (TabType == xpTabType_SysTable) key = "_GetSysTables", def = "读取系统表";
            else if (TabType == xpTabType_View) key = "_GetViews", def = "读取视图";
            else if (TabType == xpTabType_SP) key = "_GetSPs", def = "读取存储过程";
            const std::string text = KelvoMainText("Main", key, def) + "[" + oDBItem->DBName() + "]";
            parent_->RaiseFrmMainSayLetRunStatus(xpRunStatus_Refreshing, text, "");
            parent_->RaiseFrmMainSayMessage(xpMsgType_Text, text, true, true, true);
        }
        if (!read) {
            // Already read: the folder is shown again from the list kept.
            if (IsRefLeftTree && current) ShowTables(oDBItem, TabType, *current);
            return;
        }
        // A list the browser does not keep for the system is never read,
        // stored or shown.
        if (!kelvo::DialectOf(DBSType()).KeepsObjectList(TabType)) return;

        auto fresh = std::make_shared<TabItems>();
        ReadTables(oDBItem, TabType, *fresh);
        fresh->SetExpanded(true);
        fresh->GetSortUserList();
        oDBItem->SetTabList(TabType, fresh);

        if (TabType != xpTabType_SysTable) {
            const xpRemType rt = TabType == xpTabType_View ? xpRemType_Views
                                 : TabType == xpTabType_SP ? xpRemType_SPs
                                                           : xpRemType_Tables;
            GetRemInf(rt, oDBItem, nullptr, nullptr, false, true);
            // The remarks store reports its own failures; the list was read.
            SetOpt(0, "OK");
            m_Err.SetFunctionName("GetTables");
        }
        if (IsRefLeftTree) ShowTables(oDBItem, TabType, *fresh);
    });
}

void DCItem::ReadTables(const std::shared_ptr<DBItem>& oDBItem, xpTabType TabType, TabItems& list) {
    ::KelvoApp& c = *kelvoAppForSchema_;
    const kelvo::Dialect& d = kelvo::DialectOf(DBSType());
    const std::string& db = oDBItem->DBName();
    WholeAnswers whole(c);
    // Each list is read in its own database, whatever the client was in.
    if (d.SendsDatabase()) c.SetCurrDatabase(db);

    // Objects of the same owner and name (a server that tells names apart
    // by letter case) cannot both be kept: the first one stays.
    auto add = [&](const std::string& owner, const std::string& name, int32_t id, const pax::paxDate& crDate,
                   const pax::paxDate& refDate, bool filter) {
        if (filter && !IsIncludeSysObj && IsRemTable(owner, name)) return;
        if (list.TryItem((owner.empty() ? std::string("-") : owner) + "." + name)) return;
        list.Add(owner, name, TabType, "", 0, id, crDate, refDate, oDBItem);
    };
    kelvo::SqlParams p;
    const kelvo::Dialect::ObjectListRead how =
        d.ObjectList(TabType, IsIncludeSysObj, {db, Uid, RemarksTableNames()}, p);
    using From = kelvo::Dialect::ObjectListRead::From;
    if (how.from == From::Nothing)
        Stop(std::string("GetTables: ") + std::string(d.Name()) + ": " +
             T("__NotAvailable", "this operation is not available in this version"));
    auto rs = how.from == From::Catalogue ? Query(c, Statement(d, "tables", how.variant.c_str(), p))
              : Schema(c, how.from == From::SchemaTables ? xpSchemaTables : xpSchemaProcedures, how.restriction);
    for (; !rs->IsEOF(); rs->MoveNext())
        add(how.fixedOwner ? std::string(how.fixedOwner) : FieldText(*rs, how.owner), FieldText(*rs, how.name),
            how.id.Given() ? pax::ZoCLng(FieldText(*rs, how.id)) : 0,
            how.crDate.Given() ? ParseCatalogDate(FieldText(*rs, how.crDate), kNoObjectDate) : kNoObjectDate,
            how.refDate.Given() ? ParseCatalogDate(FieldText(*rs, how.refDate), kNoObjectDate) : kNoObjectDate,
            how.hidesRemarksTables);
}

void DCItem::ShowTables(const std::shared_ptr<DBItem>& oDBItem, xpTabType TabType, const TabItems& list) {
    if (!parent_) return;
    DBApp& app = *parent_;
    const ListKeys k = KeysOf(TabType);
    const std::string folderKey = app.GetTreeViewKey(k.folder, xpDBConnType_Kelvo, this, oDBItem.get());
    app.RaiseFrmMainDelTVLeftNodes(folderKey, false);
    // The owners in the order of the list's owner list (by byte value),
    // each with the count of its objects.
    std::vector<std::string> owners;
    for (const auto& t : list)
        if (std::find(owners.begin(), owners.end(), t->DBUser) == owners.end()) owners.push_back(t->DBUser);
    std::sort(owners.begin(), owners.end());
    // A list of thousands goes in in pieces: the window answers between
    // them, as it does while the list is read.
    pax::SteadyTime lastEvents = pax::SteadyNow();
    int32_t added = 0;
    for (const std::string& owner : owners) {
        int32_t count = 0;
        for (const auto& t : list)
            if (t->DBUser == owner) ++count;
        DBUserItem user;
        user.UserName = owner;
        TVKeyRecords r;
        r.oDCItem = this;
        r.oDBItem = oDBItem.get();
        r.oDBUserItem = &user;
        const std::string ownerKey = app.GetTreeViewKey(k.owner, xpDBConnType_Kelvo, r);
        app.RaiseFrmMainTvLeftNodesAdd(folderKey, xpTRC_tvwChild, ownerKey, owner + "(" + std::to_string(count) + ")",
                                       "User1", "<Null>");
        for (const auto& t : list) {
            if (t->DBUser != owner) continue;
            app.RaiseFrmMainTvLeftNodesAdd(
                ownerKey, xpTRC_tvwChild, app.GetTreeViewKey(k.object, xpDBConnType_Kelvo, this, oDBItem.get(), t.get()),
                TabType == xpTabType_SP ? t->SPName() : t->TabName, k.picture, "<Null>");
            if ((++added & 63) == 0 && pax::SteadyNow() - lastEvents >= pax::Millis(30)) {
                pax::DoEvents();
                lastEvents = pax::SteadyNow();
            }
        }
    }
    app.RaiseFrmMainTvLeftChgChildrenText(folderKey, list.Count());
}
