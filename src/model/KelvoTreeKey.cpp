/*
 * Encodes tree-view node keys as runs of delimited segments and reads them back. BuildTreeViewKey
 * chooses, by key type, which records of TVKeyRecords give a name, and passes each name through
 * KeyWriter, which wraps it with TVKeySegment. TVKeySegments splits such a key into its unescaped
 * values, and TVKeyNumber turns a segment holding a number into an int32_t. Every key built starts
 * with the key type and the connection type as decimal segments, then names from the connection
 * downward.
 */
#include "KelvoTreeKey.h"

#include "DCItem.h"
#include "KelvoItems.h"
#include "KelvoRecords.h"
#include "paxText.h"

namespace {

// Each segment is kOpen, then the escaped value, then kClose. Every '~' of a value is written as
// "~0", so an escaped value can hold neither marker, and the first kClose after a kOpen always
// ends the segment.
constexpr std::string_view kOpen = "~!";
constexpr std::string_view kClose = "!~/";

// Appends segments in order; after the first absent record nothing more is
// appended.
class KeyWriter {
public:
    // Plain values never stop the writer; they are dropped only once a record has been found
    // missing.
    void Add(std::string_view value) {
        if (!stopped_) key_ += TVKeySegment(value);
    }
    // field is called only on a present record. The first null record stops the writer for good,
    // so the key of a node whose parent record is missing ends at the last present ancestor
    // instead of holding a gap.
    template <class R, class F>
    void Add(const R* record, F&& field) {
        if (stopped_) return;
        if (!record) {
            stopped_ = true;
            return;
        }
        key_ += TVKeySegment(field(*record));
    }
    // Appends an opening marker with no value and no close; TVKeySegments finds no kClose after it
    // and so returns no segment for it.
    void AddBareOpen() {
        if (!stopped_) key_ += kOpen;
    }
    // Moves the built string out, leaving the writer's string in a moved-from state.
    std::string Take() { return std::move(key_); }

private:
    std::string key_;
    bool stopped_ = false;
};

// T of a key: the procedure name for a stored procedure, else TabName.
std::string ObjectName(const TabItem& t) { return t.TabType == xpTabType_SP ? t.SPName() : t.TabName; }

}  // namespace

// Example: "a~!b" becomes "~!a~0!b!~/". The reserve covers the five marker characters plus one;
// each further '~' adds one character, for which the string grows.
std::string TVKeySegment(std::string_view value) {
    std::string s;
    s.reserve(value.size() + 6);
    s += kOpen;
    for (char c : value) {
        if (c == '~')
            s += "~0";
        else
            s += c;
    }
    s += kClose;
    return s;
}

// Reverses TVKeySegment: "~!a~0!b!~/" yields {"a~!b"}. Text between segments is skipped, and
// scanning stops at the first kOpen with no later kClose, so an empty key gives an empty list and
// a trailing bare kOpen adds nothing.
std::vector<std::string> TVKeySegments(std::string_view key) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    for (;;) {
        std::size_t b = key.find(kOpen, pos);
        if (b == std::string_view::npos) break;
        std::size_t vb = b + kOpen.size();
        std::size_t e = key.find(kClose, vb);
        if (e == std::string_view::npos) break;
        std::string v;
        v.reserve(e - vb);
        for (std::size_t i = vb; i < e; ++i) {
            v += key[i];
            // A "~0" pair becomes one '~' by skipping the '0'; a '~' not followed by '0' inside
            // the segment is kept as it is.
            if (key[i] == '~' && i + 1 < e && key[i + 1] == '0') ++i;
        }
        out.push_back(std::move(v));
        pos = e + kClose.size();
    }
    return out;
}

// Gives 0 for text that is not numeric and for any exception the conversion throws, so a malformed
// segment reads as 0.
int32_t TVKeyNumber(std::string_view value) {
    try {
        return pax::IsNumericText(value) ? pax::ZoCLng(value) : 0;
    } catch (...) {
        return 0;
    }
}

// Returns kTVKeyError for a key type the switch does not handle. The lambdas name the levels: C
// connection, D database, O owner, T object name (the procedure name for a stored procedure), K
// column, X index, F foreign key.
std::string BuildTreeViewKey(int32_t KeyType, int32_t DBConnType, const TVKeyRecords& r) {
    KeyWriter w;
    // These two segments are written even when every record pointer is null.
    w.Add(std::to_string(KeyType));
    w.Add(std::to_string(DBConnType));
    auto C = [&] { w.Add(r.oDCItem, [](const DCItem& c) { return c.DBConnName; }); };
    auto D = [&] { w.Add(r.oDBItem, [](const DBItem& d) { return d.DBName(); }); };
    auto O = [&] { w.Add(r.oTabItem, [](const TabItem& t) { return t.DBUser; }); };
    auto T = [&] { w.Add(r.oTabItem, [](const TabItem& t) { return ObjectName(t); }); };
    auto TabName = [&] { w.Add(r.oTabItem, [](const TabItem& t) { return t.TabName; }); };
    auto K = [&] { w.Add(r.oColItem, [](const ColItem& c) { return c.ColName(); }); };
    auto X = [&] { w.Add(r.oIdxItem, [](const IdxItem& i) { return i.IndexName; }); };
    auto F = [&] { w.Add(r.oFKItem, [](const FKItem& f) { return f.FKName; }); };
    auto User = [&] { w.Add(r.oDBUserItem, [](const DBUserItem& u) { return u.UserName; }); };
    auto Role = [&] { w.Add(r.oRoleItem, [](const RoleItem& x) { return x.RoleName; }); };
    auto Mem = [&] { w.Add(r.oMemberItem, [](const MemberItem& m) { return m.MemName; }); };

    switch (KeyType) {
    // A root key holds only the key type and connection type segments.
    case xpTreeViewKeyType_Root:
        break;
    case xpTreeViewKeyType_Group:
        w.Add(r.oGroupItem, [](const GroupItem& g) { return g.GroupName; });
        break;
    case xpTreeViewKeyType_DBConn:
    case xpTreeViewKeyType_Logines:
    case xpTreeViewKeyType_DBs:
    case xpTreeViewKeyType_Manager:
    case xpTreeViewKeyType_Monitor:
    case xpTreeViewKeyType_SrvRoles:
    case xpTreeViewKeyType_RemoteSrvs:
    case xpTreeViewKeyType_SrvDevices:
    case xpTreeViewKeyType_DataTypes:
        C();
        break;
    case xpTreeViewKeyType_MonItem:
        C();
        w.Add(r.oMonItem, [](const MonItem& m) { return m.ID(); });
        break;
    case xpTreeViewKeyType_Login:
        C();
        User();
        break;
    case xpTreeViewKeyType_SrvRole:
    case xpTreeViewKeyType_SrvRoleMems:
    case xpTreeViewKeyType_SrvRolePremis:
        C();
        Role();
        // The bare open is added only when both the connection and the role segments were written,
        // so only then do these keys end in an unterminated "~!".
        if (r.oDCItem && r.oRoleItem) w.AddBareOpen();
        break;
    case xpTreeViewKeyType_SrvRoleMem:
    case xpTreeViewKeyType_SrvRolePremi:
        C();
        Role();
        Mem();
        break;
    case xpTreeViewKeyType_DataType:
        C();
        w.Add(r.oDTItem, [](const DTItem& t) { return t.DBTypeName(); });
        break;
    case xpTreeViewKeyType_RemoteSrv:
        C();
        w.Add(r.oSrvItem, [](const SrvItem& s) { return s.SrvName; });
        break;
    case xpTreeViewKeyType_DB:
    case xpTreeViewKeyType_SysTables:
    case xpTreeViewKeyType_Tables:
    case xpTreeViewKeyType_Views:
    case xpTreeViewKeyType_SPs:
    case xpTreeViewKeyType_DBUsers:
    case xpTreeViewKeyType_Roles:
    case xpTreeViewKeyType_Rules:
    case xpTreeViewKeyType_Defaults:
        C();
        D();
        break;
    case xpTreeViewKeyType_SysTableUser:
    case xpTreeViewKeyType_TableUser:
    case xpTreeViewKeyType_ViewUser:
    case xpTreeViewKeyType_SPUser:
    case xpTreeViewKeyType_FunctionUser:
    case xpTreeViewKeyType_DBUser:
        C();
        D();
        User();
        break;
    // These object-level keys use T, so a stored procedure is keyed by its procedure name; the
    // column, index, key, foreign-key, trigger and check keys below use TabName instead.
    case xpTreeViewKeyType_SysTable:
    case xpTreeViewKeyType_Table:
    case xpTreeViewKeyType_View:
    case xpTreeViewKeyType_SP:
    case xpTreeViewKeyType_TabCols:
    case xpTreeViewKeyType_TabIdxs:
    case xpTreeViewKeyType_TabFKs:
    case xpTreeViewKeyType_TabTriggers:
    case xpTreeViewKeyType_TabCustQrys:
    case xpTreeViewKeyType_SysTabCols:
    case xpTreeViewKeyType_SysTabIdxs:
    case xpTreeViewKeyType_SysTabKeys:
    case xpTreeViewKeyType_TabKeys:
    case xpTreeViewKeyType_TabChecks:
    case xpTreeViewKeyType_SysTabTriggers:
        C();
        D();
        O();
        T();
        break;
    case xpTreeViewKeyType_Role:
    case xpTreeViewKeyType_RoleMems:
        C();
        D();
        Role();
        break;
    case xpTreeViewKeyType_RoleMem:
        C();
        D();
        Role();
        Mem();
        break;
    case xpTreeViewKeyType_Rule:
    case xpTreeViewKeyType_Default:
        C();
        D();
        // Both segments come from the same record, so a missing rule record ends the key after the
        // database name.
        w.Add(r.oRuleItem, [](const RuleItem& x) { return x.DBUser; });
        w.Add(r.oRuleItem, [](const RuleItem& x) { return x.RuleName; });
        break;
    case xpTreeViewKeyType_SysTabCol:
    case xpTreeViewKeyType_ViewCol:
    case xpTreeViewKeyType_SPPara:
    case xpTreeViewKeyType_TabCol:
        C();
        D();
        O();
        TabName();
        K();
        break;
    case xpTreeViewKeyType_TabTrigger:
        C();
        D();
        O();
        TabName();
        w.Add(r.oTriItem, [](const TriItem& t) { return t.TriggerName; });
        break;
    case xpTreeViewKeyType_TabCustQry:
        C();
        D();
        O();
        TabName();
        w.Add(r.oCustQryItem, [](const CustQryItem& q) { return q.CustQryName; });
        break;
    case xpTreeViewKeyType_TabCheck:
        C();
        D();
        O();
        TabName();
        w.Add(r.oRuleItem, [](const RuleItem& x) { return x.RuleName; });
        break;
    case xpTreeViewKeyType_TabKeyByRefFKs:
    case xpTreeViewKeyType_TabIdx:
    case xpTreeViewKeyType_SysTabIdx:
    case xpTreeViewKeyType_SysTabKey:
    case xpTreeViewKeyType_TabKey:
    case xpTreeViewKeyType_TabKeyCols:
        C();
        D();
        O();
        TabName();
        X();
        break;
    case xpTreeViewKeyType_TabIdxCol:
    case xpTreeViewKeyType_SysTabIdxCol:
    case xpTreeViewKeyType_SysTabKeyCol:
    case xpTreeViewKeyType_TabKeyCol:
        C();
        D();
        O();
        TabName();
        X();
        K();
        break;
    case xpTreeViewKeyType_TabFKRefPK:
    case xpTreeViewKeyType_TabFK:
    case xpTreeViewKeyType_TabFKCols:
    case xpTreeViewKeyType_TabKeyByRefFK:
        C();
        D();
        O();
        TabName();
        F();
        break;
    // Foreign-key column keys carry the foreign key, then the index, then the column; a missing
    // index record drops the column segment as well.
    case xpTreeViewKeyType_TabFKCol:
    case xpTreeViewKeyType_TabFKRefPKCol:
    case xpTreeViewKeyType_TabKeyByRefFKCol:
        C();
        D();
        O();
        TabName();
        F();
        X();
        K();
        break;
    default:
        return std::string(kTVKeyError);
    }
    return w.Take();
}
