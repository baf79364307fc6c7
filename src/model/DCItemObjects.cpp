// Creating and removing databases, tables, views, procedures and triggers,
// and saving the text of views, procedures and triggers. Everything goes
// to the catalogue client; the lists of the connection and the window's
// tree follow each change without reading the catalogue again.
//
// A new object's script travels as a list statement in front of a read of
// the catalogue that finds the new object, so that both run in one request
// (and, with IsUseTran, in one transaction). A saved text replaces the
// object by a drop and the new script in one request; on SQL Server and
// Informix, whose definitions are transactional, always in one
// transaction, and the old text is sent again when the request failed.
// Oracle replaces a view in one statement (CREATE OR REPLACE) and needs
// neither.
//
// Every statement runs in the object's own database, set on the catalogue
// client first: a name used in two databases never reaches the other one.
// Names reach the statements as the records write them (quoted for their
// system, the closing quote doubled) or through the catalogue
// placeholders.
#include <algorithm>
#include <optional>

#include "DBApp.h"
#include "DCItem.h"
#include "DCItemRead.h"
#include "KelvoMainText.h"
#include "KelvoRecords.h"
#include "KelvoTreeKey.h"
#include "catalogue/KelvoCatalogue.h"
#include "dialect/KelvoDialect.h"
#include "paxIni.h"
#include "paxRunError.h"
#include "paxText.h"

namespace {

using kelvo::read::FieldText;
using kelvo::read::HasField;
using kelvo::read::kNoObjectDate;
using kelvo::read::ParseCatalogDate;

std::string T(const char* key, const char* def) { return KelvoMainText("Main", key, def); }

[[noreturn]] void Stop(const std::string& text, int32_t line = __builtin_LINE()) {
    pax::RaiseRunError(pax::paxErr_NoNumber, text, line);
}

[[noreturn]] void Raise91() { pax::RaiseRunError(91, "Object variable or With block variable not set"); }

int32_t Number(const std::string& text) {
    try {
        return pax::ZoCLng(text);
    } catch (...) {
        return 0;
    }
}

// What a list of a database is: its tree nodes and how its objects are
// named in statements.
struct ListKind {
    xpTreeViewKeyType folder, owner, object;
    const char* picture;
    const char* word;  // drop <word> <name>
};
ListKind KindOf(xpTabType t) {
    switch (t) {
    case xpTabType_View:
        return {xpTreeViewKeyType_Views, xpTreeViewKeyType_ViewUser, xpTreeViewKeyType_View, "View", "view"};
    case xpTabType_SP:
        return {xpTreeViewKeyType_SPs, xpTreeViewKeyType_SPUser, xpTreeViewKeyType_SP, "SP", "procedure"};
    default:
        return {xpTreeViewKeyType_Tables, xpTreeViewKeyType_TableUser, xpTreeViewKeyType_Table, "Table", "table"};
    }
}

bool IsObjectKind(xpTabType t) { return t == xpTabType_Table || t == xpTabType_View || t == xpTabType_SP; }

// The count a node shows: the number between its first "(" and the next
// ")"; 0 when there is none.
int32_t CountIn(const std::string& text) {
    const std::size_t b = text.find('(');
    if (b == std::string::npos) return 0;
    const std::size_t e = text.find(')', b + 1);
    if (e == std::string::npos) return 0;
    return Number(text.substr(b + 1, e - b - 1));
}

constexpr std::string_view kListOpen = "<#SQL~>", kListClose = "</~SQL#>";

// The text between a quote pair when every closing sign in it is doubled,
// each pair read as one sign; nothing when a closing sign stands alone.
std::optional<std::string> Unquoted(std::string_view inner, std::string_view rs) {
    std::string out;
    for (std::size_t i = 0; i < inner.size();) {
        if (!rs.empty() && inner.compare(i, rs.size(), rs) == 0) {
            if (inner.compare(i + rs.size(), rs.size(), rs) != 0) return std::nullopt;
            out.append(rs);
            i += 2 * rs.size();
            continue;
        }
        out += inner[i++];
    }
    return out;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.size() >= p.size() && s.substr(0, p.size()) == p; }
bool EndsWith(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

}  // namespace

// The shared steps of the operations; a nested class of the connection so
// that it reaches the connection's clients and result.
class DCItem::ObjectOps {
public:
    // The frame of the create and drop operations: the announcement, the
    // work, and how it ended, told to the window when IsShowMsg. The
    // pending list is empty again on every way out.
    template <class Message, class Body>
    static void Frame(DCItem& c, const char* op, bool IsShowMsg, Message&& message, Body&& body) {
        DBApp* app = c.parent_;
        c.RunOpt(op, [&] {
            if (IsShowMsg && app) {
                const std::string text = message();
                app->RaiseFrmMainSayLetRunStatus(xpRunStatus_Refreshing, text, "");
                app->RaiseFrmMainSayMessage(xpMsgType_Text, text, true, true, true);
            }
            body();
            if (app) {
                if (IsShowMsg) {
                    app->RaiseFrmMainSayLetRunStatus(xpRunStatus_Free, "", "");
                    app->RaiseFrmMainSayMessage(xpMsgType_OK, T("_OK", "成功"), true, true, true);
                }
                app->RaiseFrmMainOptMenuForTvLeft(false);
            }
        });
        c.pendingPreSQL_.clear();
        if (c.OptStatus() != 0 && IsShowMsg && app) {
            app->RaiseFrmMainSayLetRunStatus(xpRunStatus_Error, "", "");
            app->RaiseFrmMainSayMessage(xpMsgType_Fail, c.OptString(), true, true, true);
        }
    }

    // The operation has no statement on this system.
    [[noreturn]] static void NotForSystem(const DCItem& c) {
        Stop(T("_NotForThisDBS", "该数据库系统不支持这项操作") + "[" + DBSTypeName(c.DBSType()) + "]");
    }

    // Databases are made and dropped from the server's own database: never
    // from one that may be dropped (a database in use by the request itself
    // cannot be), and the catalogue client must not stay in one that is gone.
    // The list of databases is read first when it is not.
    static void UseServerDatabase(DCItem& c, const char* op) {
        if (!c.KelvoItems()->Expanded()) {
            c.GetDatabases(false, true, true);
            if (c.OptStatus() != 0) Stop(c.OptString());
            c.m_Err.SetFunctionName(op);
        }
        const char* server = kelvo::DialectOf(c.DBSType()).ServerDatabase();
        if (!*server) NotForSystem(c);
        c.kelvoAppForSchema_->SetCurrDatabase(server);
    }

    static std::string Statement(const DCItem& c, const std::string& name, const kelvo::SqlParams& params) {
        std::string sql, error;
        if (!kelvo::CatalogueSQL(kelvo::DialectOf(c.DBSType()), "objects", name, params, sql, error)) Stop(error);
        return sql;
    }

    // The catalogue client works in db from now on (where the system's
    // requests name a database).
    static void InDatabase(DCItem& c, const std::string& db) {
        if (kelvo::DialectOf(c.DBSType()).SendsDatabase()) c.kelvoAppForSchema_->SetCurrDatabase(db);
    }

    // One entry of a statement list. A text holding a list marker would be
    // cut into other statements than the one written: refused.
    static std::string ListEntry(const std::string& statement) {
        if (statement.find(kListOpen) != std::string::npos || statement.find(kListClose) != std::string::npos)
            Stop(T("_ScriptHoldsListMark", "脚本中含有语句列表的分隔符，无法发送") + ": " + std::string(kListOpen) + " " +
                 std::string(kListClose));
        if (pax::TrimWhite(statement).empty()) Stop(T("_NoObjScript", "没有对象的脚本"));
        return std::string(kListOpen) + statement + std::string(kListClose);
    }

    // Sends a statement with a statement list; a refusal ends the operation
    // with the gateway's text.
    static std::shared_ptr<WebRecordset> Send(DCItem& c, const std::string& sql, std::string list, bool trans) {
        ::KelvoApp& k = *c.kelvoAppForSchema_;
        auto rs = k.Execute(sql, list, trans, false, false);
        if (k.OptStatus() != 0 || !rs) Stop(k.OptStatus() != 0 ? k.OptString() : std::string("no answer"));
        return rs;
    }

    // Sends the pending list (emptied first, whatever happens) in front of
    // the read that confirms the new object.
    static std::shared_ptr<WebRecordset> SendPending(DCItem& c, const std::string& sql) {
        std::string list;
        list.swap(c.pendingPreSQL_);
        return Send(c, sql, std::move(list), c.IsUseTran);
    }

    // A new object that the confirming read does not find.
    [[noreturn]] static void NotFound(const std::string& name) {
        Stop(T("_NewObjNotFound", "在数据库的目录中找不到新建的对象") + "[" + name + "]");
    }

    // A drop-then-create save with nothing to put back if it fails.
    [[noreturn]] static void NothingToRestore() {
        Stop(T("_NoTextToRestore", "对象原来的文本没有读到，保存失败时无法恢复；请先刷新该对象"));
    }

    // Sends a drop-then-create save; when it fails, the old text is sent on
    // its own to put the object back (its own failure is not reported),
    // then the save's failure ends the operation.
    static std::shared_ptr<WebRecordset> SendSave(DCItem& c, const std::string& sql, std::string list, bool trans,
                                                  const std::string* restore) {
        ::KelvoApp& k = *c.kelvoAppForSchema_;
        auto rs = k.Execute(sql, list, trans, false, false);
        if (k.OptStatus() == 0 && rs) return rs;
        const std::string failure = k.OptStatus() != 0 ? k.OptString() : std::string("no answer");
        if (restore) {
            std::string none;
            k.Execute(*restore, none, false, false, false);
        }
        Stop(failure);
    }

    // ---- the tree ----
    static std::string NodeText(DCItem& c, const std::string& key) {
        return c.parent_ ? c.parent_->RaiseFrmMainGetValue("TvLeft_Nodes_Text", key) : std::string();
    }
    // Adds delta to the count a node shows (never below 0); a node that is
    // not in the tree is left alone.
    static void AddToCount(DCItem& c, const std::string& key, int32_t delta) {
        const std::string text = NodeText(c, key);
        if (text.empty()) return;
        c.parent_->RaiseFrmMainTvLeftChgChildrenText(key, std::max(0, CountIn(text) + delta));
    }
    static std::string OwnerKey(DCItem& c, xpTreeViewKeyType kind, const DBItem& db, const std::string& owner) {
        DBUserItem user;
        user.UserName = owner;
        TVKeyRecords r;
        r.oDCItem = &c;
        r.oDBItem = &db;
        r.oDBUserItem = &user;
        return c.parent_->GetTreeViewKey(kind, xpDBConnType_Kelvo, r);
    }
    static std::string TriggerKey(DCItem& c, xpTreeViewKeyType kind, const DBItem& db, const TabItem& t,
                                  const TriItem* tri) {
        TVKeyRecords r;
        r.oDCItem = &c;
        r.oDBItem = &db;
        r.oTabItem = &t;
        r.oTriItem = tri;
        return c.parent_->GetTreeViewKey(kind, xpDBConnType_Kelvo, r);
    }
};

// ---- databases ----

void DCItem::AddNewDatabase(const std::shared_ptr<DBItem>& oDBItem, bool IsShowMsg) {
    ObjectOps::Frame(
        *this, "AddNewDatabase", IsShowMsg, [&] { return T("_AddNewDB", "新建数据库") + "[" + DBConnName + "]"; },
        [&] {
            if (!oDBItem) Raise91();
            ObjectOps::UseServerDatabase(*this, "AddNewDatabase");
            const std::string& name = oDBItem->DBName();
            ObjectOps::Send(*this, ObjectOps::Statement(*this, "create_database", kelvo::SqlParams().Id("db", name)),
                            "", false);

            // A server that tells names apart by letter case can hold two
            // that the list cannot: the one listed stays.
            const auto& items = KelvoItems();
            if (items->TryItem(name)) return;
            auto added = items->Add(name, oDBItem->RemID, oDBItem->IsDefaultDB, "", oDBItem->CrDate,
                                    oDBItem->Owner, weak_from_this().lock());
            added->SetRemark(oDBItem->Remark());

            // The new database in the tree, with the folders its system
            // shows, when the databases folder is there.
            if (!parent_) return;
            DBApp& app = *parent_;
            const std::string dbsKey = app.GetTreeViewKey(xpTreeViewKeyType_DBs, xpDBConnType_Kelvo, this);
            if (ObjectOps::NodeText(*this, dbsKey).empty()) return;
            AddDatabaseNode(dbsKey, added);
            app.RaiseFrmMainTvLeftChgChildrenText(dbsKey, items->Count());
        });
}

void DCItem::DropDatabase(const std::shared_ptr<DBItem>& oDBItem, bool IsShowMsg) {
    ObjectOps::Frame(
        *this, "DropDatabase", IsShowMsg,
        [&] { return T("_DelDB", "删除数据库") + "[" + (oDBItem ? oDBItem->DBName() : std::string()) + "]"; },
        [&] {
            if (!oDBItem) Raise91();
            ObjectOps::UseServerDatabase(*this, "DropDatabase");
            const std::string name = oDBItem->DBName();
            ObjectOps::Send(*this, ObjectOps::Statement(*this, "drop_database", kelvo::SqlParams().Id("db", name)),
                            "", false);
            const auto& items = KelvoItems();
            const auto listed = items->TryItem(name);
            if (listed) items->Remove(name);

            if (!parent_) return;
            DBApp& app = *parent_;
            const DBItem& keyed = listed ? *listed : *oDBItem;
            app.RaiseFrmMainDelTVLeftNodes(app.GetTreeViewKey(xpTreeViewKeyType_DB, xpDBConnType_Kelvo, this, &keyed),
                                           true);
            const std::string dbsKey = app.GetTreeViewKey(xpTreeViewKeyType_DBs, xpDBConnType_Kelvo, this);
            if (!ObjectOps::NodeText(*this, dbsKey).empty())
                app.RaiseFrmMainTvLeftChgChildrenText(dbsKey, items->Count());
        });
}

// ---- tables, views, procedures ----

void DCItem::AddNewTable(const std::shared_ptr<TabItem>& oTabItem, bool IsShowMsg) {
    ObjectOps::Frame(
        *this, "AddNewTable", IsShowMsg,
        [&] {
            const xpTabType t = oTabItem ? oTabItem->TabType : xpTabType_Table;
            const auto db = oTabItem ? oTabItem->Parent() : nullptr;
            const std::string name = db ? db->DBName() : std::string();
            if (t == xpTabType_View) return T("_AddNewView", "新建视图") + "[" + name + "]";
            if (t == xpTabType_SP) return T("_AddNewSP", "新建存储过程") + "[" + name + "]";
            return T("_AddNewTab", "新建用户表") + "[" + name + "]";
        },
        [&] {
            if (!oTabItem) Raise91();
            const auto db = oTabItem->Parent();
            if (!db) Raise91();
            const xpTabType type = oTabItem->TabType;
            if (!IsObjectKind(type)) pax::RaiseRunError(5, "Invalid procedure call or argument");
            kelvo::SqlParams params;
            const auto how =
                kelvo::DialectOf(DBSType()).NewObject(type, db->DBName(), oTabItem->DBUser, oTabItem->TabName, params);
            if (!how) ObjectOps::NotForSystem(*this);
            const std::string script = oTabItem->NewScriptValue;
            const std::string entry = ObjectOps::ListEntry(script);

            // The list the new object joins is read first when it never was.
            std::shared_ptr<TabItems> list = db->TabList(type);
            if (!list || !list->Expanded()) {
                GetTables(db, type, false, true);
                if (OptStatus() != 0) Stop(OptString());
                m_Err.SetFunctionName("AddNewTable");
                if (!db->TabList(type)) db->NewItems();
                list = db->TabList(type);
            }

            // The script, then the read that finds the new object.
            pendingPreSQL_ += entry;
            ObjectOps::InDatabase(*this, db->DBName());
            const ListKind k = KindOf(type);
            std::string owner, found;
            int32_t id = 0;
            pax::paxDate cr = kNoObjectDate, ref = kNoObjectDate;
            {
                auto rs = ObjectOps::SendPending(*this, ObjectOps::Statement(*this, how->statement, params));
                if (rs->IsEOF()) ObjectOps::NotFound(how->shownName);
                owner = how->fixedOwner ? std::string(how->fixedOwner) : FieldText(*rs, how->owner);
                found = FieldText(*rs, how->name);
                if (how->id.Given()) id = Number(FieldText(*rs, how->id));
                if (how->crDate.Given()) cr = ParseCatalogDate(FieldText(*rs, how->crDate));
                if (how->refDate.Given()) ref = ParseCatalogDate(FieldText(*rs, how->refDate));
            }

            // The new member; one already listed under the same key (a name
            // that differs only in letter case) takes the new values.
            const std::string key = (owner.empty() ? std::string("-") : owner) + "." + found;
            std::shared_ptr<TabItem> member = list->TryItem(key);
            if (member) {
                member->ID = id;
                member->CrDate = cr;
                member->RefDate = ref;
            } else {
                member = list->Add(owner, found, type, "", 0, id, cr, ref, db);
            }
            list->SetExpanded(true);
            member->ScriptValue = script;
            oTabItem->ScriptValue = script;

            // The tree, when the folder of this kind is shown: the owner's
            // node (made when it is new) and the folder count one more.
            if (!parent_) return;
            DBApp& app = *parent_;
            const std::string folderKey = app.GetTreeViewKey(k.folder, xpDBConnType_Kelvo, this, db.get());
            if (ObjectOps::NodeText(*this, folderKey).empty()) return;
            const std::string ownerKey = ObjectOps::OwnerKey(*this, k.owner, *db, member->DBUser);
            if (ObjectOps::NodeText(*this, ownerKey).empty())
                app.RaiseFrmMainTvLeftNodesAdd(folderKey, xpTRC_tvwChild, ownerKey, member->DBUser, "User1", "<Null>");
            ObjectOps::AddToCount(*this, ownerKey, 1);
            app.RaiseFrmMainTvLeftNodesAdd(
                ownerKey, xpTRC_tvwChild, app.GetTreeViewKey(k.object, xpDBConnType_Kelvo, this, db.get(), member.get()),
                type == xpTabType_SP ? member->SPName() : member->TabName, k.picture, "<Null>");
            ObjectOps::AddToCount(*this, folderKey, 1);
        });
}

void DCItem::SaveTableText(const std::shared_ptr<TabItem>& oTabItem) {
    RunOpt("SaveTableText", [&] {
        if (!oTabItem) Raise91();
        TabItem& t = *oTabItem;
        if (t.NewScriptValue == t.ScriptValue) return;
        if (t.TabType != xpTabType_View && t.TabType != xpTabType_SP) return;
        const auto db = t.Parent();
        if (!db) Raise91();
        const bool view = t.TabType == xpTabType_View;
        const std::string& text = t.NewScriptValue;
        const std::string name2 = t.TabName2();
        kelvo::SqlParams params;
        const auto how =
            kelvo::DialectOf(DBSType()).SaveObjectText(t.TabType, db->DBName(), t.DBUser, t.TabName, name2, text, params);

        std::string sql, list;
        const bool trans = IsUseTran;
        const std::string* restore = nullptr;
        using Way = kelvo::Dialect::ObjectTextSave::Way;
        if (how.way == Way::DropAndCreate) {
            // Dropped and made again: the old text must be there to put
            // the object back.
            if (pax::TrimWhite(t.ScriptValue).empty()) ObjectOps::NothingToRestore();
            list = ObjectOps::ListEntry(std::string("drop ") + (view ? "view " : "procedure ") + name2) +
                   ObjectOps::ListEntry(text);
            restore = &t.ScriptValue;
            sql = ObjectOps::Statement(*this, how.findStatement, params);
        } else if (how.way == Way::Replace) {
            sql = how.replaceSQL;
        } else {
            ObjectOps::NotForSystem(*this);
        }
        ObjectOps::InDatabase(*this, db->DBName());
        auto rs = ObjectOps::SendSave(*this, sql, list, trans, restore);
        t.ScriptValue = text;
        // Made again, the object has a new id.
        if (!rs->IsEOF() && HasField(*rs, "id")) t.ID = Number(FieldText(*rs, "id"));
        t.NewScriptValue.clear();
    });
}

void DCItem::DropTable(const std::shared_ptr<TabItem>& oTabItem, bool IsShowMsg) {
    ObjectOps::Frame(
        *this, "DropTable", IsShowMsg,
        [&] {
            if (!oTabItem) return std::string();
            if (oTabItem->TabType == xpTabType_View)
                return T("_DropView", "删除视图") + "[" + oTabItem->FullTabName() + "]";
            if (oTabItem->TabType == xpTabType_SP)
                return T("_DropSP", "删除存储过程") + "[" + oTabItem->FullSPName() + "]";
            return T("_DropTab", "删除用户表") + "[" + oTabItem->FullTabName() + "]";
        },
        [&] {
            if (!oTabItem) Raise91();
            const auto db = oTabItem->Parent();
            if (!db) Raise91();
            const xpTabType type = oTabItem->TabType;
            if (!IsObjectKind(type)) pax::RaiseRunError(5, "Invalid procedure call or argument");
            const kelvo::Dialect& d = kelvo::DialectOf(DBSType());
            if (type == xpTabType_SP && !d.DropsProcedures()) ObjectOps::NotForSystem(*this);
            // A system without quote characters can only name plain names.
            if (!d.CanQuote() && !d.IsPlainIdentifier(oTabItem->TabName))
                Stop(T("_NameNotWritable", "这个名称无法在该数据库系统的语句中写出") + "[" + oTabItem->TabName + "]");
            const ListKind k = KindOf(type);
            ObjectOps::InDatabase(*this, db->DBName());
            ObjectOps::Send(*this, std::string("drop ") + k.word + " " + oTabItem->TabName2(), "", false);

            const std::string key = oTabItem->Key();
            if (const auto list = db->TabList(type); list && list->TryItem(key)) list->Remove(key);

            // The object's node goes; its owner keeps its node, with one less.
            if (!parent_) return;
            DBApp& app = *parent_;
            app.RaiseFrmMainDelTVLeftNodes(
                app.GetTreeViewKey(k.object, xpDBConnType_Kelvo, this, db.get(), oTabItem.get()), true);
            ObjectOps::AddToCount(*this, ObjectOps::OwnerKey(*this, k.owner, *db, oTabItem->DBUser), -1);
            ObjectOps::AddToCount(*this, app.GetTreeViewKey(k.folder, xpDBConnType_Kelvo, this, db.get()), -1);
        });
}

// ---- triggers ----

void DCItem::AddNewTrigger(const std::shared_ptr<TriItem>& oTriItem, bool IsShowMsg) {
    ObjectOps::Frame(
        *this, "AddNewTrigger", IsShowMsg,
        [&] {
            const auto t = oTriItem ? oTriItem->Parent() : nullptr;
            return T("_AddNewTrigger", "新建触发器") + "[" + (t ? t->FullTabName() : std::string()) + "]";
        },
        [&] {
            if (!oTriItem) Raise91();
            const auto table = oTriItem->Parent();
            if (!table) Raise91();
            const auto db = table->Parent();
            if (!db) Raise91();
            const kelvo::Dialect& d = kelvo::DialectOf(DBSType());
            if (!d.MakesTriggers()) ObjectOps::NotForSystem(*this);
            const std::string text = oTriItem->NewTriggerText;
            const std::string entry = ObjectOps::ListEntry(text);

            // The table's triggers are read first when they never were.
            if (!table->TriItems() || !table->TriItems()->Expanded()) {
                GetTableInf(table, false, true, xpTreeViewKeyType_TabTriggers);
                if (OptStatus() != 0) Stop(OptString());
                m_Err.SetFunctionName("AddNewTrigger");
                table->NewItems();
            }

            pendingPreSQL_ += entry;
            ObjectOps::InDatabase(*this, db->DBName());
            const std::string& trig = oTriItem->TriggerName;
            std::string name, id, owner, status;
            bool ins = false, upd = false, del = false;
            pax::paxDate cr = kNoObjectDate, ref = kNoObjectDate;
            {
                kelvo::SqlParams params;
                const auto how = d.NewTrigger(db->DBName(), table->TabName, table->ID, trig, params);
                auto rs = ObjectOps::SendPending(*this, ObjectOps::Statement(*this, "new_trigger", params));
                if (rs->IsEOF()) ObjectOps::NotFound(trig);
                name = FieldText(*rs, how.name);
                id = FieldText(*rs, how.id);
                owner = FieldText(*rs, how.owner);
                status = FieldText(*rs, how.status);
                if (how.crDate.Given()) cr = ParseCatalogDate(FieldText(*rs, how.crDate));
                if (how.refDate.Given()) ref = ParseCatalogDate(FieldText(*rs, how.refDate));
                const auto events = d.TriggerEvents(FieldText(*rs, how.event));
                ins = events.insert;
                upd = events.update;
                del = events.remove;
            }

            const auto& list = table->TriItems();
            std::shared_ptr<TriItem> member = list->TryItem(name);
            if (member)
                member->FillProperties(id, name, ins, del, upd, cr, ref, text, status, owner, table);
            else
                member = list->Add(id, name, ins, del, upd, cr, ref, text, status, owner, table);
            list->SetExpanded(true);
            member->TriggerText = text;
            oTriItem->TriggerText = text;

            if (!parent_) return;
            const std::string folderKey =
                ObjectOps::TriggerKey(*this, xpTreeViewKeyType_TabTriggers, *db, *table, nullptr);
            if (ObjectOps::NodeText(*this, folderKey).empty()) return;
            ObjectOps::AddToCount(*this, folderKey, 1);
            parent_->RaiseFrmMainTvLeftNodesAdd(
                folderKey, xpTRC_tvwChild,
                ObjectOps::TriggerKey(*this, xpTreeViewKeyType_TabTrigger, *db, *table, member.get()),
                member->TriggerName, "Trigger", "<Null>");
        });
}

void DCItem::SaveTriText(const std::shared_ptr<TriItem>& oTriItem) {
    RunOpt("SaveTriText", [&] {
        if (!oTriItem) Raise91();
        TriItem& g = *oTriItem;
        if (g.NewTriggerText == g.TriggerText) return;
        const auto table = g.Parent();
        if (!table) Raise91();
        const auto db = table->Parent();
        if (!db) Raise91();
        if (!kelvo::DialectOf(DBSType()).MakesTriggers()) ObjectOps::NotForSystem(*this);
        // Dropped and made again: the old text must be there to put the
        // trigger back. A transaction only as the connection asks for one:
        // a database that keeps no log (Informix without logging) refuses
        // any, and the old text restores the trigger when the new one fails.
        if (pax::TrimWhite(g.TriggerText).empty()) ObjectOps::NothingToRestore();
        const std::string list = ObjectOps::ListEntry("drop trigger " + g.FullTriName());
        const bool trans = IsUseTran;
        ObjectOps::InDatabase(*this, db->DBName());
        ObjectOps::SendSave(*this, g.NewTriggerText, list, trans, &g.TriggerText);
        g.TriggerText = g.NewTriggerText;
        g.NewTriggerText.clear();
    });
}

void DCItem::DropTrigger(const std::shared_ptr<TriItem>& oTriItem, bool IsShowMsg) {
    ObjectOps::Frame(
        *this, "DropTrigger", IsShowMsg,
        [&] { return T("_DelTrigger", "删除触发器") + "[" + (oTriItem ? oTriItem->FullTriName() : std::string()) + "]"; },
        [&] {
            if (!oTriItem) Raise91();
            const auto table = oTriItem->Parent();
            if (!table) Raise91();
            const auto db = table->Parent();
            if (!db) Raise91();
            if (!kelvo::DialectOf(DBSType()).DropsTriggers()) ObjectOps::NotForSystem(*this);
            ObjectOps::InDatabase(*this, db->DBName());
            ObjectOps::Send(*this, "drop trigger " + oTriItem->TriggerName2(), "", false);
            const auto& list = table->TriItems();
            if (list && list->TryItem(oTriItem->TriggerName)) list->Remove(oTriItem->TriggerName);

            if (!parent_) return;
            parent_->RaiseFrmMainDelTVLeftNodes(
                ObjectOps::TriggerKey(*this, xpTreeViewKeyType_TabTrigger, *db, *table, oTriItem.get()), true);
            const std::string folderKey =
                ObjectOps::TriggerKey(*this, xpTreeViewKeyType_TabTriggers, *db, *table, nullptr);
            if (!ObjectOps::NodeText(*this, folderKey).empty())
                parent_->RaiseFrmMainTvLeftChgChildrenText(folderKey, list ? list->Count() : 0);
        });
}

// ---- names typed by the user ----

void DCItem::AutoAddLeftRight(std::string& ObjName) const {
    const std::string_view ls = LeftSign, rs = RightSign;
    if (ls.empty() || rs.empty()) return;
    if (StartsWith(ObjName, ls)) {
        const std::string_view rest = std::string_view(ObjName).substr(ls.size());
        // Quoted already, or opened and not closed: the text after the
        // opening quote is read as quoted text.
        if (EndsWith(rest, rs) && Unquoted(rest.substr(0, rest.size() - rs.size()), rs)) return;
        if (Unquoted(rest, rs)) {
            ObjName.append(rs);
            return;
        }
    }
    // Anything else is a bare name: quoted whole, a closing quote inside
    // doubled, so that "abc]" stays the name it is.
    ObjName = kelvo::QuoteIdentifier(ObjName, ls, rs);
}

void DCItem::AutoClearLeftRight(std::string& ObjName) const {
    if (ObjName.size() < 2) return;
    auto strip = [&ObjName](std::string_view ls, std::string_view rs) {
        if (ls.empty() || rs.empty() || ObjName.size() < ls.size() + rs.size()) return false;
        if (!StartsWith(ObjName, ls) || !EndsWith(ObjName, rs)) return false;
        std::string inner = ObjName.substr(ls.size(), ObjName.size() - ls.size() - rs.size());
        // A closing quote written twice inside stands for one.
        if (auto u = Unquoted(inner, rs)) inner = std::move(*u);
        ObjName = std::move(inner);
        return true;
    };
    if (!strip(LeftSign, RightSign)) strip(LeftSign1, RightSign1);
}
