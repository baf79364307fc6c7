/*
 * Builds the records of the object model and the connection store and adds them to their
 * collections. Each Add makes a new record, fills in its fields and hands it to Store under a key,
 * usually the record's name. MonItems keys by ID, SQLFileItems by path, ConnItems by Key(), and
 * ConnParaItems by Key or a running number. DBUserItems and SrvItems also let the dialect of the
 * record's DBSType attach extra-attribute forms, which the dialects can build with NewAttrSubStr.
 */
#include "KelvoItems.h"

#include <iterator>

#include "KelvoClassify.h"
#include "KelvoSettings.h"
#include "dialect/KelvoDialect.h"
#include "paxRunError.h"

// Makes one item per entry of defs, left aligned with width 0. Each item's language key is "_" +
// title + "_" + name: title "Srv" with name "Port" gives "_Srv_Port". When count is 0 the form is
// returned with no items. When an item is refused, the form's status and text go to
// pax::RaiseRunError.
std::shared_ptr<SubStr> NewAttrSubStr(const std::string& title, const KelvoAttrDef* defs, std::size_t count) {
    auto s = std::make_shared<SubStr>();
    s->SetIsUseXmlString(true);
    s->SetDebugTitle(title);
    // The gateway library's TempPath is read when the form is made, so a later change of it does
    // not move this form's debug file.
    s->SetDebugFileName(KelvoSettings().TempPath + "/KelvoSSDebug.txt");
    for (std::size_t i = 0; i < count; ++i) {
        const KelvoAttrDef& d = defs[i];
        if (!s->AddItem(d.name, d.remark, 0, xpAlign_Left, d.type, "", "_" + title + "_" + d.name))
            pax::RaiseRunError(s->OptStatus(), s->OptString());
    }
    return s;
}

// Keyed by MemName, so the ID plays no part in lookups.
std::shared_ptr<MemberItem> MemberItems::Add(const std::string& ID, const std::string& MemName, xpMemType MemType) {
    auto m = std::make_shared<MemberItem>();
    m->ID = ID;
    m->MemName = MemName;
    m->MemType = MemType;
    return Store(MemName, std::move(m));
}

// id_ is private to RoleItem; this friend collection is the only place that sets it.
std::shared_ptr<RoleItem> RoleItems::Add(const std::string& ID, const std::string& RoleName,
                                         const std::string& Remark, xpRoleType RoleType, const pax::paxDate& CrDate,
                                         const pax::paxDate& RefDate) {
    auto r = std::make_shared<RoleItem>();
    r->id_ = ID;
    r->RoleName = RoleName;
    r->Remark = Remark;
    r->RoleType = RoleType;
    r->CrDate = CrDate;
    r->RefDate = RefDate;
    return Store(RoleName, std::move(r));
}

// The fields are set first so that the dialect's AddUserAttrs sees a complete record. The dialect
// is chosen by DBSType, and per the header only its one SubStr exists.
std::shared_ptr<DBUserItem> DBUserItems::Add(const std::string& ID, const std::string& UserName, int32_t DBSType,
                                             bool IsDBUser) {
    auto u = std::make_shared<DBUserItem>();
    u->ID = ID;
    u->UserName = UserName;
    u->DBSType = DBSType;
    u->IsDBUser = IsDBUser;
    kelvo::DialectOf(DBSType).AddUserAttrs(*u);
    return Store(UserName, std::move(u));
}

// As with users, the dialect chosen by DBSType adds the SQL Server forms after the fields are set.
std::shared_ptr<SrvItem> SrvItems::Add(const std::string& ID, const std::string& SrvName, int32_t DBSType) {
    auto s = std::make_shared<SrvItem>();
    s->ID = ID;
    s->SrvName = SrvName;
    s->DBSType = DBSType;
    kelvo::DialectOf(DBSType).AddServerAttrs(*s);
    return Store(SrvName, std::move(s));
}

// MaxSize is not a parameter and keeps its default of 0.
std::shared_ptr<DeviceItem> DeviceItems::Add(const std::string& ID, const std::string& DevName,
                                             const std::string& FileName, int32_t Size, int32_t UsedSize,
                                             xpDeviceType DevType) {
    auto d = std::make_shared<DeviceItem>();
    d->ID = ID;
    d->DevName = DevName;
    d->FileName = FileName;
    d->Size = Size;
    d->UsedSize = UsedSize;
    d->DevType = DevType;
    return Store(DevName, std::move(d));
}

// Keyed by ID rather than by name, so two entries may share a MonItemName.
std::shared_ptr<MonItem> MonItems::Add(const std::string& ID, const std::string& MonItemName,
                                       const std::string& MonSQLText, int32_t MonType) {
    auto m = std::make_shared<MonItem>();
    m->id_ = ID;
    m->MonItemName = MonItemName;
    m->MonSQLText = MonSQLText;
    m->MonType = MonType;
    return Store(ID, std::move(m));
}

std::shared_ptr<CustQryItem> CustQryItems::Add(const std::string& CustQryName, xpCustQryType CustQryType,
                                               const std::string& CustQryText) {
    auto q = std::make_shared<CustQryItem>();
    q->CustQryName = CustQryName;
    q->CustQryType = CustQryType;
    q->CustQryText = CustQryText;
    return Store(CustQryName, std::move(q));
}

// Keyed by DBTypeName. Every field except DTType is private and is set here through friendship, so
// a stored type can't be changed afterwards.
std::shared_ptr<DTItem> DTItems::Add(const std::string& ID, const std::string& DBTypeName,
                                     xpCREATE_PARAMS CreateParasType, int32_t MaxSize, int32_t MinSize,
                                     bool IsNullable, bool IsLong, const std::string& AppParaValue,
                                     const std::string& OtherDBTypeName, xpDataType DTType) {
    auto t = std::make_shared<DTItem>();
    t->id_ = ID;
    t->dbTypeName_ = DBTypeName;
    t->createParasType_ = CreateParasType;
    t->maxSize_ = MaxSize;
    t->minSize_ = MinSize;
    t->isNullable_ = IsNullable;
    t->isLong_ = IsLong;
    t->appParaValue_ = AppParaValue;
    t->otherDBTypeName_ = OtherDBTypeName;
    t->DTType = DTType;
    return Store(DBTypeName, std::move(t));
}

// SQLText and IsChgText are reset, so a reused record starts with no text and no unsaved change.
// IsGb18030 is left as it was.
void SQLFileItem::FillProperties(int32_t selStart, int32_t selLength, const std::string& filePath) {
    SelStart = selStart;
    SelLength = selLength;
    FilePath = filePath;
    SQLText.clear();
    IsChgText = false;
}

std::shared_ptr<SQLFileItem> SQLFileItems::Add(int32_t SelStart, int32_t SelLength, const std::string& FilePath) {
    auto f = std::make_shared<SQLFileItem>();
    f->FillProperties(SelStart, SelLength, FilePath);
    // Keyed by FilePath, so the same file opened twice meets an existing key.
    return Store(FilePath, std::move(f));
}

std::shared_ptr<GroupItem> GroupItems::Add(const std::string& GroupName) {
    auto g = std::make_shared<GroupItem>();
    g->GroupName = GroupName;
    return Store(GroupName, std::move(g));
}

std::shared_ptr<ConnParaItem> ConnParaItems::Add(const std::string& Key, const std::string& Value, bool IsInput) {
    auto p = std::make_shared<ConnParaItem>();
    p->Key = Key;
    p->Value = Value;
    p->IsInput = IsInput;
    std::string key = Key;
    // Only the collection key gets the number; the record's own Key field stays empty.
    if (key.empty()) {
        // A running number that a named member already took is skipped, so
        // an unnamed member is never refused as a duplicate.
        do {
            // Example: with a member already named "1" and nextNumber_ at 1, the loop tries "1",
            // which exists, then takes "2". nextNumber_ ends at 3. The counter is never reset.
            key = std::to_string(nextNumber_++);
        } while (Exists(key));
    }
    return Store(key, std::move(p));
}

std::shared_ptr<ConnItem> ConnItems::Add(xpConnType ConnType, const std::string& Driver, const std::string& ConnStr) {
    auto c = std::make_shared<ConnItem>();
    c->ConnType = ConnType;
    c->Driver = Driver;
    c->ConnStr = ConnStr;
    // Key() combines the type number and the driver: ODBC (2) with Driver "X" gives "2.X". The
    // same driver name under the other connection type is therefore a different key.
    const std::string key = c->Key();
    return Store(key, std::move(c));
}
