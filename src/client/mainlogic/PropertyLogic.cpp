/*
 * Builds what the object-properties and browse-conditions dialogs show and store, working from the
 * application's current tree selection. SelectNode makes a node current through a temporary event
 * proxy, and CurrentTarget then gathers the records for that node's kind into a PropertyTarget.
 * PrepareProperties loads what is still unread, and PropertyRows turns the target into label and
 * value rows using the connection's dialect. SaveRemark writes an edited remark back through the
 * connection. The browse helpers build the Where, OrderBy and Limit strings that
 * ApplyBrowseConditions stores on a table object.
 */
#include "PropertyLogic.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "DBApp.h"
#include "DBAppEvents.h"
#include "SubStr.h"
#include "dialect/KelvoDialect.h"
#include "paxText.h"

namespace kelvo::props {

namespace {

// True when k equals any listed value; an empty list gives false.
bool In(int32_t k, std::initializer_list<int32_t> l) { return std::find(l.begin(), l.end(), k) != l.end(); }

std::string Num(int64_t n) { return std::to_string(n); }

template <class C>
int32_t CountOf(const std::shared_ptr<C>& c) {
    // A null collection counts as 0, so callers can format counts without checking for null first.
    return c ? c->Count() : 0;
}

// Strips only trailing blanks, tabs, CRs and LFs; leading whitespace is kept. For example, "abc
// \r\n" becomes "abc".
std::string RTrim(const std::string& s) {
    std::size_t e = s.size();
    while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(0, e);
}

// Hands the node's key to GetTVKeyInf and passes every other event on to
// the host, so that selecting a node here reads as a click in the tree.
class KeyHost final : public DBAppEvents {
public:
    // The host may be null; every forwarding method below then does nothing, except
    // EventConnKelvo.
    KeyHost(DBAppEvents* host, std::string key) : host_(host), key_(std::move(key)) {}

    void EventFrmMainGetValue(std::string& GetWhat, std::string& Value, std::string& Key) override {
        // This is the only request answered locally: GetTVKeyInf reads the selected key through
        // it, so it sees key_ instead of the tree's real selection.
        if (GetWhat == "TvLeft_SelectedItem_Key") {
            Value = key_;
            return;
        }
        if (host_) host_->EventFrmMainGetValue(GetWhat, Value, Key);
    }
    void EventFrmMainSayMessage(xpMsgType& a, std::string& b, bool& c, bool& d, bool& e) override {
        if (host_) host_->EventFrmMainSayMessage(a, b, c, d, e);
    }
    void EventFrmMainSayLetRunStatus(xpRunStatus& a, std::string& b, std::string& c) override {
        if (host_) host_->EventFrmMainSayLetRunStatus(a, b, c);
    }
    void EventFrmMainSayUseTime(xpSayUseTime& a) override {
        if (host_) host_->EventFrmMainSayUseTime(a);
    }
    void EventFrmMainOptMenuForTvLeft(bool& a) override {
        if (host_) host_->EventFrmMainOptMenuForTvLeft(a);
    }
    void EventFrmMainShowRightDBConnInf(bool& a) override {
        if (host_) host_->EventFrmMainShowRightDBConnInf(a);
    }
    void EventFrmMainSetValue(std::string& a, std::string& b, std::string& c) override {
        if (host_) host_->EventFrmMainSetValue(a, b, c);
    }
    void EventDelWebDCItem(std::string& a) override {
        if (host_) host_->EventDelWebDCItem(a);
    }
    void EventFrmMainDelTVLeftNodes(std::string& a, bool& b) override {
        if (host_) host_->EventFrmMainDelTVLeftNodes(a, b);
    }
    void EventLoadWebDCItemsOK() override {
        if (host_) host_->EventLoadWebDCItemsOK();
    }
    void EventKelvoConnRename() override {
        if (host_) host_->EventKelvoConnRename();
    }
    void EventDoSort(std::string& a) override {
        if (host_) host_->EventDoSort(a);
    }
    void EventFrmSplashShowStep() override {
        if (host_) host_->EventFrmSplashShowStep();
    }
    // Unlike the other events, with no host this falls back to the base class's own handling
    // instead of dropping the call.
    void EventConnKelvo(DCItem& a, int32_t& b, bool& c, bool& d, bool& e, std::string& f) override {
        if (host_)
            host_->EventConnKelvo(a, b, c, d, e, f);
        else
            DBAppEvents::EventConnKelvo(a, b, c, d, e, f);
    }
    void EventAddNewWebDCItem(DCItem& a) override {
        if (host_) host_->EventAddNewWebDCItem(a);
    }
    void EventFrmMainSetCurrRightView(xpRightView& a) override {
        if (host_) host_->EventFrmMainSetCurrRightView(a);
    }
    void EventDisConnKelvo(std::string& a, std::string& b) override {
        if (host_) host_->EventDisConnKelvo(a, b);
    }
    void EventFrmMainOptTsCmdClick() override {
        if (host_) host_->EventFrmMainOptTsCmdClick();
    }
    void EventFrmMainTvLeftNodesAdd(std::string& a, xpTreeRelationshipConstants& b, std::string& c, std::string& d,
                                    std::string& e, std::string& f) override {
        if (host_) host_->EventFrmMainTvLeftNodesAdd(a, b, c, d, e, f);
    }
    void EventFrmMainTvLeftChgChildrenText(std::string& a, int32_t& b) override {
        if (host_) host_->EventFrmMainTvLeftChgChildrenText(a, b);
    }
    void EventFrmMainDisableMenu(xpMenu& a) override {
        if (host_) host_->EventFrmMainDisableMenu(a);
    }
    void EventMsgBox(std::string& a, int32_t& b, std::string& c, int32_t& d) override {
        if (host_) host_->EventMsgBox(a, b, c, d);
    }
    void EventInputBox(std::string& a, std::string& b, std::string& c, int32_t& d, int32_t& e,
                       std::string& f) override {
        if (host_) host_->EventInputBox(a, b, c, d, e, f);
    }

private:
    DBAppEvents* host_;
    std::string key_;
};

// The system of a record's connection.
int32_t SysOf(const PropertyTarget& t) {
    // The connection's system wins over the table's; 0 when the record has neither.
    if (t.Conn) return t.Conn->DBSType();
    if (t.Tab) return t.Tab->DBSType();
    return 0;
}

bool IsTableKind(int32_t k) {
    return In(k, {xpTreeViewKeyType_SysTable, xpTreeViewKeyType_Table, xpTreeViewKeyType_View, xpTreeViewKeyType_SP});
}
bool IsColumnKind(int32_t k) {
    return In(k, {xpTreeViewKeyType_SysTabCol, xpTreeViewKeyType_ViewCol, xpTreeViewKeyType_SPPara,
                  xpTreeViewKeyType_TabCol});
}
bool IsIndexKind(int32_t k) {
    return In(k, {xpTreeViewKeyType_TabIdx, xpTreeViewKeyType_SysTabIdx, xpTreeViewKeyType_SysTabKey,
                  xpTreeViewKeyType_TabKey});
}

// A table's dates and counts are shown only while its database read fine;
// a record without a database counts as fine.
bool DBFine(const PropertyTarget& t) {
    // Uses the record's own database, or else the database that owns its table.
    auto db = t.DB ? t.DB : (t.Tab ? t.Tab->Parent() : nullptr);
    return !db || db->OptStatus() == 0;
}

// Element rows of an extra-attribute record: the label is the dictionary
// text of the element's language key (its remark by default), the value
// right-trimmed. Keep says which elements are listed.
void AddElements(std::vector<PropRow>& rows, const std::shared_ptr<SubStr>& ss, const TextFn& T,
                 const std::function<bool(const std::string&)>& Keep) {
    if (!ss) return;
    for (const auto& item : ss->SubStrItems()) {
        // Null items and names that Keep rejects are skipped, so the rows follow the collection's
        // order minus those items.
        if (!item || !Keep(item->Name())) continue;
        // Label order: no language key uses the remark; otherwise the dictionary text for the key,
        // with the remark as its default. If that is still empty, the element name is used below.
        const std::string label = item->LangKey().empty() ? item->Remark() : T(item->LangKey(), item->Remark());
        rows.push_back({label.empty() ? item->Name() : label, RTrim(item->StrValue())});
    }
}

}  // namespace

// ---- the object of a node ----

std::string SelectNode(DBApp& app, const std::string& NodeKey) {
    // The host's listener is saved so it can be put back. The proxy lives on this stack frame, so
    // the application must never keep pointing at it after return.
    DBAppEvents* host = app.Listener();
    KeyHost proxy(host, NodeKey);
    app.SetListener(&proxy);
    std::string r;
    try {
        r = app.GetTVKeyInf();
    } catch (...) {
        // The listener is restored before rethrowing; otherwise the application would keep a
        // pointer to the destroyed proxy.
        app.SetListener(host);
        throw;
    }
    app.SetListener(host);
    return r;
}

PropertyTarget CurrentTarget(const DBApp& app) {
    PropertyTarget t;
    t.KeyType = app.CurrTVKeyType();
    // Connection and database are always read; the other records are read only for the node kinds
    // that use them, and the rest stay null.
    t.Conn = app.CurrWebDCItem();
    t.DB = app.CurrKelvoItem();
    const int32_t k = t.KeyType;
    // Table, column, index, trigger and foreign-key nodes all carry their owning table, so
    // property rows can name it and remarks can be saved against it.
    if (IsTableKind(k) || IsColumnKind(k) || IsIndexKind(k) ||
        In(k, {xpTreeViewKeyType_TabTrigger, xpTreeViewKeyType_SysTabTrigger, xpTreeViewKeyType_TabFK}))
        t.Tab = app.CurrKelvoTabItem();
    if (IsColumnKind(k)) t.Col = app.CurrKelvoColItem();
    if (IsIndexKind(k)) t.Idx = app.CurrKelvoIdxItem();
    if (In(k, {xpTreeViewKeyType_Login, xpTreeViewKeyType_DBUser})) t.User = app.CurrDBUserItem();
    if (In(k, {xpTreeViewKeyType_TabTrigger, xpTreeViewKeyType_SysTabTrigger})) t.Tri = app.CurrTriItem();
    if (In(k, {xpTreeViewKeyType_SrvRoleMem, xpTreeViewKeyType_SrvRolePremi})) t.Member = app.CurrMemberItem();
    if (k == xpTreeViewKeyType_TabFK) t.FK = app.CurrKelvoFKItem();
    return t;
}

// Maps a node kind to the remark type used by GetRemInf and SaveRemInf; 0 means the kind has no
// remark, and IsEditRemark, PrepareProperties and SaveRemark treat it that way.
int32_t RemarkTypeOf(int32_t KeyType) {
    switch (KeyType) {
    case 2: return xpRemType_DB;
    case 8: return xpRemType_Table;
    case 9: return xpRemType_View;
    case 10: return xpRemType_SP;
    case 16:
    case 17:
    case 26: return xpRemType_Column;
    default: return 0;
    }
}

// Several node kinds share one caption, for example 18 and 56 both give the index text. Unlisted
// kinds give an empty string so the caller can hide the line.
std::string ObjectTypeText(int32_t KeyType, const TextFn& T) {
    switch (KeyType) {
    case 2: return T("_DB", "数据库");
    case 7: return T("_SysTable", "系统表");
    case 8: return T("_Table", "用户表");
    case 9: return T("_View", "视图");
    case 10: return T("_SP", "存储过程");
    case 11:
    case 16:
    case 26: return T("_Column", "列");
    case 17: return T("_SPPara", "存储过程参数");
    case 18:
    case 56: return T("_Index", "索引");
    case 35: return T("_Login", "登录");
    case 39:
    case 64: return T("_Trigger", "触发器");
    case 41: return T("_DBUser1", "数据库用户");
    case 42: return T("_Role", "角色");
    case 44: return T("_Default", "默认值");
    case 47: return T("_SrvRole", "服务器角色");
    case 61:
    case 65: return T("_Key", "键");
    case 66: return T("_TabFK", "外键");
    case 67: return T("_TabCheck", "Check约束");
    case 75: return T("_RemoteSrv", "远程服务器");
    case 78: return T("_Seq", "序列");
    case 80: return T("_Function", "函数");
    default: return {};
    }
}

std::string ObjectNameText(const PropertyTarget& t) {
    const int32_t k = t.KeyType;
    if (k == xpTreeViewKeyType_DB) return t.DB ? t.DB->DBName() : std::string();
    if (IsTableKind(k)) {
        if (!t.Tab) return {};
        // A stored-procedure record uses its full procedure name; table and view records use the
        // full table name.
        return t.Tab->TabType == xpTabType_SP ? t.Tab->FullSPName() : t.Tab->FullTabName();
    }
    if (IsColumnKind(k)) return t.Col ? t.Col->ColName() : std::string();
    if (IsIndexKind(k)) return t.Idx ? t.Idx->IndexName : std::string();
    if (In(k, {xpTreeViewKeyType_Login, xpTreeViewKeyType_DBUser})) return t.User ? t.User->UserName : std::string();
    if (In(k, {xpTreeViewKeyType_TabTrigger, xpTreeViewKeyType_SysTabTrigger}))
        return t.Tri ? t.Tri->FullTriName() : std::string();
    if (In(k, {xpTreeViewKeyType_SrvRoleMem, xpTreeViewKeyType_SrvRolePremi}))
        return t.Member ? t.Member->MemName : std::string();
    if (k == xpTreeViewKeyType_TabFK) return t.FK ? t.FK->FKName : std::string();
    return {};
}

// Only database, table-like and column kinds carry a remark; every other kind, or a null record,
// gives an empty string.
std::string ObjectRemarkText(const PropertyTarget& t) {
    const int32_t k = t.KeyType;
    if (k == xpTreeViewKeyType_DB) return t.DB ? t.DB->Remark() : std::string();
    if (IsTableKind(k)) return t.Tab ? t.Tab->Remark() : std::string();
    if (IsColumnKind(k)) return t.Col ? t.Col->Remark() : std::string();
    return {};
}

// Editing needs both a remark kind and a connection that has IsUseRemDB set; a null connection
// disables it.
bool IsEditRemark(const PropertyTarget& t) { return RemarkTypeOf(t.KeyType) != 0 && t.Conn && t.Conn->IsUseRemDB; }

void PrepareProperties(PropertyTarget& t) {
    const int32_t k = t.KeyType;
    // A database or table that is not expanded has not been read yet, so it is refreshed first;
    // without this its dates and counts would be missing from the rows.
    if (k == xpTreeViewKeyType_DB && t.DB && !t.DB->Expanded) t.DB->Refresh(xpWhatDBRefresh_All, false, true);
    if (IsTableKind(k) && t.Tab && !t.Tab->Expanded) t.Tab->Refresh(false);
    const int32_t rem = RemarkTypeOf(k);
    // No remark is fetched for kinds without a remark type or when there is no connection.
    if (!rem || !t.Conn) return;
    if (rem == xpRemType_DB && t.DB)
        t.Conn->GetRemInf(xpRemType_DB, t.DB, nullptr, nullptr, false, true);
    else if (rem == xpRemType_Column && t.Col)
        t.Conn->GetRemInf(xpRemType_Column, nullptr, nullptr, t.Col, false, true);
    else if (t.Tab && rem != xpRemType_Column && rem != xpRemType_DB)
        t.Conn->GetRemInf(static_cast<xpRemType>(rem), nullptr, t.Tab, nullptr, false, true);
}

// ---- the rows ----

std::string DateText(const pax::paxDate& d) {
    // Years before 1900, and exactly 1900-01-01 00:00:00, count as "no date". For example,
    // 1899-12-30 and 1900-01-01 00:00:00 give an empty string, while 1900-01-01 00:00:01 is
    // formatted.
    if (d.Year < 1900 || (d.Year == 1900 && d.Month == 1 && d.Day == 1 && d.Hour == 0 && d.Minute == 0 &&
                          d.Second == 0))
        return {};
    return d.ToString();
}

std::vector<PropRow> PropertyRows(const PropertyTarget& t, const TextFn& T, bool CountRows) {
    std::vector<PropRow> rows;
    const int32_t k = t.KeyType;
    const int32_t sys = SysOf(t);
    auto add = [&](const char* key, const char* def, const std::string& value) { rows.push_back({T(key, def), value}); };
    // Dates that DateText blanks out are left out entirely, so no empty date row appears.
    auto addDate = [&](const char* key, const char* def, const pax::paxDate& d) {
        const std::string s = DateText(d);
        if (!s.empty()) add(key, def, s);
    };
    const kelvo::Dialect& dialect = kelvo::DialectOf(sys);
    // The dialect's traits decide which optional rows this database system shows, such as owner,
    // object counts, users, roles, column defaults and identity.
    const kelvo::Dialect::PropertyTraits shows = dialect.Properties();

    if (k == xpTreeViewKeyType_DB) {
        // A database whose last operation failed shows no rows at all, not partial ones.
        if (!t.DB || t.DB->OptStatus() != 0) return rows;
        const DBItem& db = *t.DB;
        addDate("_CrDate", "创建时间", db.CrDate);
        if (shows.dbOwner) add("_Owner", "属主", db.Owner);
        // System tables are counted only when the connection also includes system objects.
        if (shows.objectCounts && t.Conn && t.Conn->IsIncludeSysObj)
            add("_SysTables", "系统表", Num(CountOf(db.SysTables())));
        add("_Tables", "用户表", Num(CountOf(db.Tables())));
        if (shows.objectCounts) {
            add("_Views", "视图", Num(CountOf(db.Views())));
            add("_Sps", "存储过程", Num(CountOf(db.SPs())));
        }
        if (shows.dbUsers) add("_DBUsers", "数据库用户", Num(CountOf(db.DBUsers())));
        if (shows.dbRoles) {
            add("_Roles", "角色", Num(CountOf(db.DBRoles())));
            add("_Rules", "规则", Num(CountOf(db.DBRules())));
            add("_Defaults", "默认值", Num(CountOf(db.DBDefaults())));
        }
        return rows;
    }

    if (IsTableKind(k)) {
        if (!t.Tab || !DBFine(t)) return rows;
        TabItem& tab = *t.Tab;
        const bool isSP = tab.TabType == xpTabType_SP;
        const bool isTable = tab.TabType == xpTabType_Table || tab.TabType == xpTabType_SysTable;
        addDate("_CrDate", "创建时间", tab.CrDate);
        addDate("_RefDate", "更新时间", tab.RefDate);
        if (!isSP) {
            // Rows below 0 means the table has not been counted yet. It is counted only when
            // CountRows allows it; otherwise the negative number is shown as it is.
            if (tab.Rows < 0 && CountRows) tab.GetRows();
            add("_Rows", "行", Num(tab.Rows));
        }
        add("_Cols", "列", Num(CountOf(tab.ColItems())));
        if (isTable) {
            add("_KeysAndIdxs", "键和索引", Num(CountOf(tab.IdxItems())));
            add("_IsHasKey", "是否有键", pax::BoolText(tab.IsHasKey()));
            if (shows.objectCounts) {
                add("_FKItems", "外键", Num(CountOf(tab.FKItems())));
                add("_TriItems", "触发器", Num(CountOf(tab.TriItems())));
                add("_CheckItems", "约束", Num(CountOf(tab.CheckItems())));
            }
        }
        return rows;
    }

    if (IsColumnKind(k)) {
        // Here it is the connection's status, not the database's, that suppresses the rows.
        if (!t.Col || (t.Conn && t.Conn->OptStatus() != 0)) return rows;
        const ColItem& c = *t.Col;
        // Prefers the column's own parent and falls back to the target's table, which can be null.
        const auto tab = c.Parent() ? c.Parent() : t.Tab;
        // With no table at all, the kind defaults to a plain table, so the default, identity and
        // nullability rows are still shown.
        const xpTabType tt = tab ? tab->TabType : xpTabType_Table;
        if (tab) {
            switch (tt) {
            case xpTabType_SP: add("_SP", "存储过程", tab->FullSPName()); break;
            case xpTabType_SysTable: add("_SysTable", "系统表", tab->FullTabName()); break;
            case xpTabType_View: add("_View", "视图", tab->FullTabName()); break;
            default: add("_Table", "表", tab->FullTabName()); break;
            }
        }
        add("_DataType", "数据类型", c.DataTypeName());
        if (tt == xpTabType_Table || tt == xpTabType_SysTable) {
            if (shows.columnDefault) add("_DefaValue", "默认值", c.DefaValue());
            if (shows.columnIdentity) add("_IsIdentity", "是否自动增长", pax::BoolText(c.IsIdentity()));
            add("_IsNull", "允许空", pax::BoolText(c.IsNull()));
            // Extra attribute rows appear only when the dialect provides a filter; the false
            // argument marks this as a column, not a login.
            if (const auto a = dialect.ColumnAttrRows(c); a.shown)
                AddElements(rows, a.form, T, [&a](const std::string& n) { return a.shown(n, false); });
        }
        return rows;
    }

    if (IsIndexKind(k)) {
        if (!t.Idx) return rows;
        const IdxItem& x = *t.Idx;
        std::string type;
        switch (x.IdxType) {
        case xpIdxType_PrimaryKey: type = T("_PKey", "主键"); break;
        case xpIdxType_Index: type = T("_Index", "索引"); break;
        case xpIdxType_TableConstraints: type = T("_Constraints", "约束"); break;
        case xpIdxType_FullText: type = T("_FullTextIdx", "全文索引"); break;
        case xpIdxType_UniqueIndex: type = T("_UniqueIndex", "唯一索引"); break;
        default: break;
        }
        add("_IdxType", "索引类型", type);
        add("_IsClustered", "是否簇式", pax::BoolText(x.IsClustered));
        add("_IsUnique", "是否唯一", pax::BoolText(x.IsUnique()));
        add("_Cols", "列", Num(CountOf(x.ColItems)));
        return rows;
    }

    if (In(k, {xpTreeViewKeyType_Login, xpTreeViewKeyType_DBUser})) {
        if (!t.User) return rows;
        const DBUserItem& u = *t.User;
        const bool isLogin = k == xpTreeViewKeyType_Login;
        // The same element list serves logins and database users; the filter gets isLogin so the
        // dialect can show different elements for each.
        if (const auto a = dialect.UserAttrRows(u); a.shown)
            AddElements(rows, a.form, T, [&a, isLogin](const std::string& n) { return a.shown(n, isLogin); });
        return rows;
    }

    if (In(k, {xpTreeViewKeyType_TabTrigger, xpTreeViewKeyType_SysTabTrigger})) {
        if (!t.Tri) return rows;
        addDate("_CrDate", "创建时间", t.Tri->CrDate);
        // The FOR lines use fixed labels and bypass the dictionary.
        rows.push_back({"FOR DELETE", pax::BoolText(t.Tri->ForDelete)});
        rows.push_back({"FOR INSERT", pax::BoolText(t.Tri->ForInsert)});
        rows.push_back({"FOR UPDATE", pax::BoolText(t.Tri->ForUpdate)});
        return rows;
    }

    if (In(k, {xpTreeViewKeyType_SrvRoleMem, xpTreeViewKeyType_SrvRolePremi})) {
        if (!t.Member) return rows;
        rows.push_back({"ID", t.Member->ID});
        std::string type;
        // Any other member type gives an empty type value.
        if (t.Member->MemType == xpMemType_SrvRoleMem)
            type = T("_Role", "角色");
        else if (t.Member->MemType == xpMemType_SrvRolePerim)
            type = T("_Permissions", "权限");
        add("_Type", "类型", type);
        return rows;
    }

    if (k == xpTreeViewKeyType_TabFK) {
        if (!t.FK) return rows;
        const FKItem& f = *t.FK;
        // A foreign key without a key item counts 0 columns.
        add("_Cols", "列", Num(f.FKeyItem ? CountOf(f.FKeyItem->ColItems) : 0));
        // Shown as owner.table, for example "dbo" and "Orders" give "dbo.Orders"; empty parts
        // still keep the dot.
        add("_RefTab", "引用表", f.FKDBUser + "." + f.FKTabName);
        add("_ByRefTab", "被引用表", f.PKDBUser + "." + f.PKTabName);
        add("_PKey", "主键", f.PUKeyItem ? f.PUKeyItem->IndexName : std::string());
        return rows;
    }
    return rows;
}

std::string PropertyCopyText(const std::string& NameTitle, const std::string& ValueTitle,
                             const std::vector<PropRow>& Rows) {
    auto cell = [](const std::string& s) {
        // CRLF is replaced first so that it becomes one blank, not two. Then tabs become four
        // blanks and any lone CR or LF becomes a blank. For example, "a\r\nb\tc" becomes "a b
        // c".
        std::string out = pax::ReplaceAll(s, "\r\n", " ");
        out = pax::ReplaceAll(out, "\t", "    ");
        for (char& ch : out)
            if (ch == '\r' || ch == '\n') ch = ' ';
        return out;
    };
    // The title row comes first, and every line, including the last, ends in CR LF.
    std::string text = cell(NameTitle) + "\t" + cell(ValueTitle) + "\r\n";
    for (const auto& r : Rows) text += cell(r.Name) + "\t" + cell(r.Value) + "\r\n";
    return text;
}

int32_t SaveRemark(const PropertyTarget& t, const std::string& Typed, std::string& Error) {
    Error.clear();
    const int32_t rem = RemarkTypeOf(t.KeyType);
    // Kinds without a remark return 0 and store nothing, so the caller treats them as saved.
    if (!rem) return 0;
    if (!t.Conn) {
        Error = "No connection";
        return -1;
    }
    // Surrounding whitespace is trimmed before saving; an all-blank entry saves an empty remark.
    const std::string remark = pax::TrimWhite(Typed);
    DCItem& c = *t.Conn;
    switch (rem) {
    case xpRemType_DB: c.SaveRemInf(xpRemType_DB, remark, t.DB, nullptr, nullptr, true, false, true); break;
    case xpRemType_Column: {
        // The column of the current table object by the name shown.
        std::shared_ptr<ColItem> col;
        // The column is looked up by name in the current table's column collection, so the save
        // goes to the table's own instance. If that lookup finds nothing, the target's column
        // record is used.
        if (t.Tab && t.Tab->ColItems() && t.Col) col = t.Tab->ColItems()->TryItem(t.Col->ColName());
        if (!col) col = t.Col;
        c.SaveRemInf(xpRemType_Column, remark, nullptr, nullptr, col, true, false, true);
        break;
    }
    default:
        c.SaveRemInf(static_cast<xpRemType>(rem), remark, nullptr, t.Tab, nullptr, true, false, true);
        break;
    }
    // Success is judged by the connection's status after the save; a nonzero status is returned
    // as-is, with the connection's OptString as the message.
    if (c.OptStatus() != 0) {
        Error = c.OptString();
        return c.OptStatus();
    }
    return 0;
}

// ---- browse conditions ----

LimitInfo BrowseLimitOf(int32_t DBSType) {
    const kelvo::Dialect::LimitWord w = kelvo::DialectOf(DBSType).BrowseLimitWord();
    // A dialect with an empty limit keyword has no browse limit, so the default LimitInfo leaves
    // the box hidden.
    if (!*w.word) return {};
    return {true, w.word, w.example};
}

// Column names in collection order, separated by " , ". For example, columns A and B give "A , B";
// a table with no column collection gives an empty string.
std::string BrowseSelectList(const TabItem& Tab) {
    std::string s;
    if (!Tab.ColItems()) return s;
    for (const auto& c : *Tab.ColItems()) {
        if (!s.empty()) s += " , ";
        s += c->ColName();
    }
    return s;
}

std::string BrowseCondition(const std::string& Typed) { return BrowseConditionText(Typed); }

std::string BrowseLimitText(int32_t DBSType, bool Checked, const std::string& Typed) {
    const LimitInfo l = BrowseLimitOf(DBSType);
    // The limit is empty unless the system has one and the box is checked; typed text is ignored
    // otherwise.
    if (!l.Visible || !Checked) return {};
    std::string word = l.Caption;
    for (char& ch : word) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // For example, caption "TOP" and typed " 100 " give " top 100 ". The padding blanks keep it
    // apart from the SQL placed around it.
    return " " + word + " " + pax::TrimWhite(Typed) + " ";
}

// All three fields are overwritten on each call, so an empty entry clears any earlier Where,
// OrderBy or Limit.
void ApplyBrowseConditions(TabItem& Tab, int32_t DBSType, const std::string& Where, const std::string& OrderBy,
                           bool LimitChecked, const std::string& Limit) {
    Tab.Where = BrowseCondition(Where);
    Tab.OrderBy = BrowseCondition(OrderBy);
    Tab.Limit = BrowseLimitText(DBSType, LimitChecked, Limit);
}

}  // namespace kelvo::props
