/*
 * Keeps a database catalogue in memory: a DBItem holds lists of TabItems for tables, system
 * tables, views and procedures, plus users, roles, rules and defaults, and each TabItem holds its
 * columns, indexes, foreign keys, triggers and checks. Names are formatted by the kelvo::Dialect
 * chosen from the table's driver, using the quote signs copied from the connection. Reads and
 * refreshes go to the RecordsConnection reached through the parent links, and each record hands
 * itself over as a shared pointer, which is why every Add method here creates its record with
 * make_shared. A ColItem keeps a current value and a new value, and the form of each decides
 * whether its text means NULL. Remarks are decoded on reading and encoded by SetRemark.
 */
#include "KelvoRecords.h"

#include <algorithm>

#include "KelvoClassify.h"
#include "KelvoNames.h"
#include "KelvoSettings.h"
#include "WebRecordset.h"
#include "dialect/KelvoDialect.h"
#include "paxRunError.h"

namespace {

// The dialect and quote characters that the names of a table's columns and
// triggers are written with. A column or trigger without table has no
// system and no signs. The signs point into t, which the caller holds.
struct TableNames {
    const kelvo::Dialect& d;
    kelvo::NameSigns s;
};

TableNames NamesOf(const std::shared_ptr<TabItem>& t) {
    if (!t) return {kelvo::DialectOf(xpDBSType_Unknow), {}};
    return {t->SQLDialect(), t->SQLNameSigns()};
}

// The bodies run by RunOpt call this when the connection or the table they need is missing.
void Raise91() { pax::RaiseRunError(91, "Object variable or With block variable not set"); }

}  // namespace

// ===================== ColItem =====================

// NULL is kept as the grid's "<Null>", which means NULL in every form: a
// Value assigned afterwards as a grid's text keeps its meaning.
void ColItem::SetValueExact(const std::string& text, bool isNull) {
    Value = isNull ? std::string("<Null>") : text;
    valueText_ = Value;
    valueForm_ = isNull ? Form::Null : Form::Text;
}

void ColItem::SetNewValueExact(const std::string& text, bool isNull) {
    newValue_ = isNull ? std::string("<Null>") : text;
    newForm_ = isNull ? Form::Null : Form::Text;
}

void ColItem::SetNewValueUnset() {
    newValue_.clear();
    newForm_ = Form::Unset;
}

// The form decides, not the text: a Text value "<Null>" is literal text, while a Grid value
// "<Null>" means NULL.
bool ColItem::ValueIsNull() const {
    switch (ValueForm()) {
    case Form::Null: return true;
    case Form::Grid: return Value == "<Null>";
    default: return false;
    }
}

// A new value from the grid also counts as NULL when it reads "NULL", which is what NewRow puts
// in. An exact Text "NULL" stays text.
bool ColItem::NewValueIsNull() const {
    switch (newForm_) {
    case Form::Null: return true;
    case Form::Grid: return newValue_ == "<Null>" || newValue_ == "NULL";
    default: return false;
    }
}

// An empty grid cell counts as left out, the same as never being set. An empty Text value is a
// real empty string and is not left out.
bool ColItem::NewValueLeftOut() const {
    return newForm_ == Form::Unset || (newForm_ == Form::Grid && newValue_.empty());
}

bool ColItem::NewValueChanged() const {
    if (newForm_ == Form::Unset) return false;
    // A cell as it was shown: the window's grid holds the texts it read.
    if (newForm_ == Form::Grid && newValue_ == Value) return false;
    // When either side is NULL, the value changed only if exactly one side is. For example, a
    // Null-form Value against the grid text "NULL" is no change, even though the two texts differ.
    const bool n = NewValueIsNull(), v = ValueIsNull();
    if (n || v) return n != v;
    return newValue_ != Value;
}

// Exact forms carry their form over to the value. A grid text becomes Value with Form::Grid, so
// "<Null>" there still reads as NULL.
void ColItem::CopyNewToValue() {
    if (newForm_ == Form::Text || newForm_ == Form::Null) {
        SetValueExact(newValue_, newForm_ == Form::Null);
    } else {
        Value = newValue_;
        valueForm_ = Form::Grid;
    }
}

// A grid Value goes back through SetNewValue, so an identity column's parenthesised value is
// stripped again. Other forms copy both the text and the form.
void ColItem::CopyValueToNew() {
    const Form f = ValueForm();
    if (f == Form::Grid) {
        SetNewValue(Value);
    } else {
        newValue_ = Value;
        newForm_ = f;
    }
}

void ColItem::SetNewValue(const std::string& v) {
    newValue_ = v;
    newForm_ = Form::Grid;
    if (!isIdentity_) return;
    // A cell that shows an automatic value in parentheses yields the bare
    // value. Without a closing parenthesis the value is kept as typed.
    std::size_t b = v.find('(');
    if (b == std::string::npos) return;
    std::size_t e = v.find(')', b + 1);
    if (e == std::string::npos) return;
    // For example, "auto (42)" gives b=5 and e=8, so the new value is "42". "(42" has no ")" and
    // stays as typed.
    newValue_ = v.substr(b + 1, e - b - 1);
}

// Without a parent table, the dialect for system 0 formats the value.
std::string ColItem::AppValue() const {
    const auto t = Parent();
    return kelvo::DialectOf(t ? t->DBSType() : 0).ColumnAppValue(*this);
}

std::string ColItem::TabName() const {
    const auto t = Parent();
    return t ? t->FullTabName() : std::string();
}

// Remarks are held in stored form. Remark and OldRemark decode it, and SetRemark keeps the
// previous stored text as the old remark before it encodes the new one.
std::string ColItem::Remark() const { return pax::DecodeRemark(remark_); }
void ColItem::SetRemark(const std::string& v) {
    oldRemark_ = remark_;
    remark_ = pax::EncodeRemark(v);
}
std::string ColItem::OldRemark() const { return pax::DecodeRemark(oldRemark_); }

xpAdoDataTypeType ColItem::DataTypeType() const {
    const auto t = Parent();
    return kelvo::DialectOf(t ? t->DBSType() : 0).DataTypeType(dataTypeID_);
}

std::string ColItem::ColName1() const {
    // The table is held in a local so that it outlives n, whose signs point into it.
    const auto t = Parent();
    const TableNames n = NamesOf(t);
    return n.d.ColName1(colName_, n.s);
}

std::shared_ptr<ColItem> ColItems::Add(const std::string& ColName, const std::string& DataType, int32_t DataLen,
                                       int32_t Precision, int32_t NumericScale, bool IsNull,
                                       const std::string& DefaValue, const std::string& Remark, bool IsIdentity,
                                       const std::shared_ptr<TabItem>& Parent) {
    auto c = std::make_shared<ColItem>();
    c->colName_ = ColName;
    c->dataTypeID_ = DataType;
    // The length is kept as text.
    c->dataLen_ = std::to_string(DataLen);
    c->precision_ = Precision;
    c->numericScale_ = NumericScale;
    c->isNull_ = IsNull;
    c->defaValue_ = DefaValue;
    // The remark is taken as already stored and is not encoded again. AddCopy relies on this when
    // it passes the source's stored remark.
    c->remark_ = Remark;
    c->isIdentity_ = IsIdentity;
    c->parent_ = Parent;
    // The dialect of the parent's system adds its own column attributes before the column is
    // stored under its name. Without a parent, system 0 is used.
    kelvo::DialectOf(Parent ? Parent->DBSType() : 0).AddColumnAttrs(*c);
    return Store(ColName, std::move(c));
}

// ---- table details ----
std::shared_ptr<ColItem> ColItems::AddCopy(const ColItem& From, const std::string& DefaValue, bool IsIdentity,
                                           const std::shared_ptr<TabItem>& Parent) {
    int32_t len = 0;
    // A length that does not convert becomes 0 here. The exact source text is put back after Add.
    try {
        len = pax::ZoCLng(From.dataLen_);
    } catch (...) {
    }
    auto c = Add(From.colName_, From.dataTypeID_, len, From.precision_, From.numericScale_, From.isNull_, DefaValue,
                 From.remark_, IsIdentity, Parent);
    // Add wrote to_string(len), so this keeps a length that did not convert as its own text
    // instead of "0".
    c->dataLen_ = From.dataLen_;
    c->dataTypeName_ = From.dataTypeName_;
    c->isLong_ = From.isLong_;
    c->oldRemark_ = From.oldRemark_;
    c->RemID = From.RemID;
    // The extra attributes by value: the copy has forms of its own.
    auto copy = [](const std::shared_ptr<SubStr>& from, const std::shared_ptr<SubStr>& to) {
        if (!from || !to) return;
        // Only names present in the source are written. Fields that the dialect gave the copy and
        // the source lacks keep their values.
        for (const auto& item : from->SubStrItems()) SetSubStrField(*to, item->Name(), item->StrValue());
    };
    copy(From.ssMSSQL, c->ssMSSQL);
    copy(From.ssMySQL, c->ssMySQL);
    copy(From.ssInformix, c->ssInformix);
    return c;
}
// ---- end table details ----

// ===================== IdxItem =====================

bool IdxItem::IsUnique() const noexcept {
    // Foreign keys and plain indexes are not unique. IsHasKey relies on this test.
    return IdxType == xpIdxType_PrimaryKey || IdxType == xpIdxType_TableConstraints ||
           IdxType == xpIdxType_UniqueIndex;
}

std::string IdxItem::Remark() const { return pax::DecodeRemark(remark_); }
void IdxItem::SetRemark(const std::string& v) {
    oldRemark_ = remark_;
    remark_ = pax::EncodeRemark(v);
}
std::string IdxItem::OldRemark() const { return pax::DecodeRemark(oldRemark_); }

// One column name per line, each ended with CRLF, so any non-empty result ends with "\r\n".
// ColumnList1 does the same with the dialect-formatted names.
std::string IdxItem::ColumnList() const {
    std::string s;
    if (ColItems)
        for (const auto& c : *ColItems) s += c->ColName() + "\r\n";
    return s;
}

std::string IdxItem::ColumnList1() const {
    std::string s;
    if (ColItems)
        for (const auto& c : *ColItems) s += c->ColName1() + "\r\n";
    return s;
}

std::shared_ptr<IdxItem> IdxItems::Add(const std::string& IndexName, bool IsClustered, xpIdxType IdxType,
                                       bool IsDesc, const std::string& Remark) {
    auto i = std::make_shared<IdxItem>();
    i->IndexName = IndexName;
    i->IsClustered = IsClustered;
    i->IdxType = IdxType;
    i->IsDesc = IsDesc;
    i->remark_ = Remark;
    // owner_ is the table that TabItem set through SetOwner. An index added before that gets
    // whatever owner_ held at the time.
    i->parent_ = owner_;
    return Store(IndexName, std::move(i));
}

// ===================== FKItem =====================

std::shared_ptr<FKItem> FKItems::Add(const std::string& FKName, const std::string& FKDBName,
                                     const std::string& FKDBUser, const std::string& FKTabName,
                                     const std::shared_ptr<IdxItem>& FKeyItem, const std::string& PKDBName,
                                     const std::string& PKDBUser, const std::string& PKTabName,
                                     const std::shared_ptr<IdxItem>& PUKeyItem) {
    auto f = std::make_shared<FKItem>();
    f->FKName = FKName;
    f->FKDBName = FKDBName;
    f->FKDBUser = FKDBUser;
    f->FKTabName = FKTabName;
    f->FKeyItem = FKeyItem;
    f->PKDBName = PKDBName;
    f->PKDBUser = PKDBUser;
    f->PKTabName = PKTabName;
    f->PUKeyItem = PUKeyItem;
    // Foreign keys are keyed by their name.
    return Store(FKName, std::move(f));
}

// ===================== TriItem =====================

std::string TriItem::TriggerName2() const {
    const auto t = Parent();
    const TableNames n = NamesOf(t);
    return n.d.TriggerName2(Owner, TriggerName, n.s);
}

std::string TriItem::FullTriName() const {
    const auto t = Parent();
    const TableNames n = NamesOf(t);
    return n.d.FullTriName(Owner, TriggerName, n.s);
}

void TriItem::FillProperties(const std::string& ID, const std::string& triggerName, bool forInsert, bool forDelete,
                             bool forUpdate, const pax::paxDate& crDate, const pax::paxDate& refDate,
                             const std::string& triggerText, const std::string& status, const std::string& owner,
                             const std::shared_ptr<TabItem>& parent) {
    id_ = ID;
    TriggerName = triggerName;
    ForInsert = forInsert;
    ForDelete = forDelete;
    ForUpdate = forUpdate;
    CrDate = crDate;
    RefDate = refDate;
    TriggerText = triggerText;
    Status = status;
    Owner = owner;
    parent_ = parent;
}

std::shared_ptr<TriItem> TriItems::Add(const std::string& ID, const std::string& TriggerName, bool ForInsert,
                                       bool ForDelete, bool ForUpdate, const pax::paxDate& CrDate,
                                       const pax::paxDate& RefDate, const std::string& TriggerText,
                                       const std::string& Status, const std::string& Owner,
                                       const std::shared_ptr<TabItem>& Parent) {
    auto t = std::make_shared<TriItem>();
    t->FillProperties(ID, TriggerName, ForInsert, ForDelete, ForUpdate, CrDate, RefDate, TriggerText, Status, Owner,
                      Parent);
    // Triggers are keyed by their name, not by their ID.
    return Store(TriggerName, std::move(t));
}

// ===================== RuleItem =====================

std::shared_ptr<RuleItem> RuleItems::Add(const std::string& ID, const std::string& DBUser,
                                         const std::string& RuleName, const std::string& RuleText,
                                         const std::string& BindUDTList, const std::string& BindColList,
                                         const pax::paxDate& CrDate, const pax::paxDate& RefDate, bool IsDefault,
                                         bool IsCheck, const std::shared_ptr<TabItem>& Parent) {
    auto r = std::make_shared<RuleItem>();
    r->id_ = ID;
    r->DBUser = DBUser;
    r->RuleName = RuleName;
    r->RuleText = RuleText;
    r->BindUDTList = BindUDTList;
    r->BindColList = BindColList;
    r->CrDate = CrDate;
    r->RefDate = RefDate;
    r->IsDefault = IsDefault;
    r->IsCheck = IsCheck;
    r->parent_ = Parent;
    // The key is read before r is moved into Store, because r is empty after the move.
    const std::string key = r->Key();
    return Store(key, std::move(r));
}

// ===================== TabItem =====================

TabItem::TabItem() { NewItems(); }

// A list that is handed in is re-owned by this table. A null list stays null.
void TabItem::SetIdxItems(std::shared_ptr<::IdxItems> v) {
    idxItems_ = std::move(v);
    if (idxItems_) idxItems_->SetOwner(weak_from_this());
}

// Creates only the lists that are still missing, so calling it again keeps loaded items but
// re-points the index list's owner. When it runs from the constructor, weak_from_this is still
// empty, so the owner is empty until FillProperties calls this again.
void TabItem::NewItems() {
    if (!colItems_) colItems_ = std::make_shared<::ColItems>();
    if (!idxItems_) idxItems_ = std::make_shared<::IdxItems>();
    // The owner is known once the record is held by a shared pointer.
    idxItems_->SetOwner(weak_from_this());
    if (!custQryItems_) custQryItems_ = std::make_shared<::CustQryItems>();
    if (!fkItems_) fkItems_ = std::make_shared<::FKItems>();
    if (!refFKItems_) refFKItems_ = std::make_shared<::FKItems>();
    if (!triItems_) triItems_ = std::make_shared<::TriItems>();
    if (!checkItems_) checkItems_ = std::make_shared<::RuleItems>();
}

std::string TabItem::Remark() const { return pax::DecodeRemark(remark_); }
void TabItem::SetRemark(const std::string& v) {
    oldRemark_ = remark_;
    remark_ = pax::EncodeRemark(v);
}
std::string TabItem::OldRemark() const { return pax::DecodeRemark(oldRemark_); }

// Driver is copied from the connection by FillProperties.
int32_t TabItem::DBSType() const { return pax::GetDBSType(Driver); }

const kelvo::Dialect& TabItem::SQLDialect() const { return kelvo::DialectOf(DBSType()); }

kelvo::NameSigns TabItem::SQLNameSigns() const { return {LeftSign, RightSign, IsLeftRight}; }

std::string TabItem::DBNameOfParent() const {
    const auto p = Parent();
    return p ? p->DBName() : std::string();
}

std::shared_ptr<RecordsConnection> TabItem::Connection() const {
    const auto p = Parent();
    return p ? p->Connection() : nullptr;
}

std::string TabItem::TabName1() const {
    // The database name comes from the parent and is empty without one. How the three parts are
    // quoted and joined is the dialect's choice.
    const std::string d = DBNameOfParent();
    return SQLDialect().TabName1({d, DBUser, TabName}, SQLNameSigns());
}

std::string TabItem::TabName2() const {
    const std::string d = DBNameOfParent();
    return SQLDialect().TabName2({d, DBUser, TabName}, SQLNameSigns());
}

std::string TabItem::SPName() const { return SQLDialect().SPName(TabName); }

std::string TabItem::FullTabName() const {
    const std::string d = DBNameOfParent();
    return SQLDialect().FullTabName({d, DBUser, TabName}, SQLNameSigns());
}

// Built from SPName, the dialect's procedure name for this table, not from TabName.
std::string TabItem::FullSPName() const {
    const std::string d = DBNameOfParent();
    const std::string sp = SPName();
    return SQLDialect().FullSPName({d, DBUser, sp}, SQLNameSigns());
}

// Counts primary keys and table constraints. Unique indexes are not counted here.
int32_t TabItem::Keys() const {
    int32_t n = 0;
    if (idxItems_)
        for (const auto& i : *idxItems_)
            if (i->IdxType == xpIdxType_PrimaryKey || i->IdxType == xpIdxType_TableConstraints) ++n;
    return n;
}

// Counts primary keys, table constraints and foreign keys. Unique indexes and plain indexes are
// left out.
int32_t TabItem::Indexes() const {
    int32_t n = 0;
    if (idxItems_)
        for (const auto& i : *idxItems_)
            if (i->IdxType == xpIdxType_PrimaryKey || i->IdxType == xpIdxType_TableConstraints ||
                i->IdxType == xpIdxType_ForeignKey)
                ++n;
    return n;
}

// Returns the first primary key in list order, or null if there is none.
std::shared_ptr<IdxItem> TabItem::PrimaryKey() const {
    if (idxItems_)
        for (const auto& i : *idxItems_)
            if (i->IdxType == xpIdxType_PrimaryKey) return i;
    return nullptr;
}

// Gives the 1-based position of the first identity column, or 0 when there is none. For example,
// columns a and b, with b the identity, give 2.
int32_t TabItem::IdentityColIndex() const {
    int32_t n = 0;
    if (colItems_)
        for (const auto& c : *colItems_) {
            ++n;
            if (c->IsIdentity()) return n;
        }
    return 0;
}

// True for a primary key, a table constraint or a unique index.
bool TabItem::IsHasKey() const {
    if (PrimaryKey()) return true;
    if (idxItems_)
        for (const auto& i : *idxItems_)
            if (i->IsUnique()) return true;
    return false;
}

void TabItem::NewRow() {
    if (colItems_)
        for (const auto& c : *colItems_) c->SetNewValue("NULL");
}

// IsNewToOld true copies the new values into Value; false copies Value into the new values.
void TabItem::CopyValues(bool IsNewToOld) {
    if (!colItems_) return;
    for (const auto& c : *colItems_) {
        if (IsNewToOld)
            c->CopyNewToValue();
        else
            c->CopyValueToNew();
    }
}

void TabItem::CommitNewValues() {
    if (!colItems_) return;
    for (const auto& c : *colItems_) {
        // A NULL written is the row's NULL, whatever text stood for it.
        if (!c->NewValueLeftOut() && c->NewValueIsNull())
            c->SetValueExact(std::string(), true);
        else
            c->CopyNewToValue();
        // Afterwards every new value is an empty grid text, which NewValueLeftOut reports as left
        // out until the next row is set.
        c->SetNewValue(std::string());
    }
}

void TabItem::SetBrowseValueForms(WebRecordset& rs) const {
    if (!colItems_) return;
    const kelvo::Dialect& d = SQLDialect();
    int32_t i = 0;
    for (const auto& c : *colItems_) {
        // Columns and recordset fields are matched by position. The loop stops at the first
        // missing field, and a column type that the dialect gives no form for leaves its field
        // unchanged.
        const auto f = rs.Fields().Item(i++);
        if (!f) break;
        if (const auto form = d.BrowseValueForm(c->DataTypeID())) f->SetValueForm(form);
    }
}

// Each of these getters clears the vector first, then fills it in column order.
void TabItem::GetColNameValues(std::vector<std::string>& Values) const {
    Values.clear();
    if (colItems_)
        for (const auto& c : *colItems_) Values.push_back(c->ColName1());
}

void TabItem::GetValues(std::vector<std::string>& Values) const {
    Values.clear();
    if (colItems_)
        for (const auto& c : *colItems_) Values.push_back(c->Value);
}

void TabItem::GetNewValues(std::vector<std::string>& NewValues) const {
    NewValues.clear();
    if (colItems_)
        for (const auto& c : *colItems_) NewValues.push_back(c->NewValue());
}

// Values are matched to columns by position. Extra values are ignored, and columns past the end of
// the vector keep their current new value.
void TabItem::SetNewValues(const std::vector<std::string>& NewValues) {
    if (!colItems_) return;
    std::size_t i = 0;
    for (const auto& c : *colItems_) {
        if (i >= NewValues.size()) break;
        c->SetNewValue(NewValues[i++]);
    }
}

std::string TabItem::FieldListXml() const {
    // The recordset reads a description up to the next ">" and a value up to
    // the next double quote: names and types go out escaped, and it decodes
    // them again.
    std::string s = "<Fields>";
    if (colItems_)
        for (const auto& c : *colItems_) {
            // For example, a column id of type int with length 4 gives <Field Name="id" Type="int"
            // DefinedSize="4" >.
            s += "<Field Name=\"" + pax::XmlEscapeAttr(c->ColName()) + "\" Type=\"" +
                 pax::XmlEscapeAttr(c->DataTypeName()) + "\" DefinedSize=\"" + pax::XmlEscapeAttr(c->DataLen()) +
                 "\" >";
        }
    s += "</Fields>";
    return s;
}

// The requests below go to the connection with this record; a record that
// is not held by a shared pointer cannot be handed on and is treated like
// one without connection.
int32_t TabItem::GetRows() {
    const auto conn = Connection();
    const auto me = weak_from_this().lock();
    if (!conn || !me) {
        // The -1 is also left in Rows, not only returned.
        Rows = -1;
        return -1;
    }
    return conn->GetTabRows(me);
}

void TabItem::Refresh(bool IsReload) {
    const auto p = Parent();
    const auto me = weak_from_this().lock();
    // The refresh runs through the parent database's RefreshTab, so any failure lands in the
    // database's status, not here.
    if (p && me) p->RefreshTab(me, IsReload);
}

void TabItem::EnsureDetails() {
    // Details are requested only while Expanded is false. This method does not set Expanded
    // itself.
    if (Expanded) return;
    const auto conn = Connection();
    const auto me = weak_from_this().lock();
    if (conn && me) conn->GetTableInf(me, false, true, xpTreeViewKeyType_Unknow);
}

std::string TabItem::GetSQL(xpWhatSQL WhatSQL, const std::string& AppData1, const std::string& AppData2,
                            const std::string& AppData3) {
    const auto conn = Connection();
    const auto me = weak_from_this().lock();
    // Returns an empty string when there is no connection or no shared owner to pass.
    return conn && me ? conn->GetSQL(me, WhatSQL, AppData1, AppData2, AppData3) : std::string();
}

std::string TabItem::ChkColsValueForInsert() {
    const auto conn = Connection();
    const auto me = weak_from_this().lock();
    return conn && me ? conn->ChkColsValueForInsert(me) : std::string();
}

void TabItem::FillProperties(const std::string& dbUser, const std::string& tabName, xpTabType tabType,
                             const std::string& remark, int32_t remID, int32_t id, const pax::paxDate& crDate,
                             const pax::paxDate& refDate, const std::shared_ptr<DBItem>& parent) {
    // An empty owner becomes "-", so TabItems::Add counts such tables under "<->".
    DBUser = dbUser.empty() ? "-" : dbUser;
    TabName = tabName;
    TabType = tabType;
    remark_ = remark;
    RemID = remID;
    ID = id;
    CrDate = crDate;
    RefDate = refDate;
    parent_ = parent;
    // Refilling a record drops its earlier Where and OrderBy.
    Where.clear();
    OrderBy.clear();
    // The connection's quote characters and driver travel with the record.
    if (const auto conn = parent ? parent->Connection() : nullptr) conn->CopyNameSigns(LeftSign, RightSign, Driver);
    // For a record made by TabItems::Add, the record is already held by a shared pointer here, so
    // the index list gets this table as its owner.
    NewItems();
}

std::shared_ptr<TabItem> TabItems::Add(const std::string& DBUser, const std::string& TabName, xpTabType TabType,
                                       const std::string& Remark, int32_t RemID, int32_t ID,
                                       const pax::paxDate& CrDate, const pax::paxDate& RefDate,
                                       const std::shared_ptr<DBItem>& Parent) {
    auto t = std::make_shared<TabItem>();
    t->FillProperties(DBUser, TabName, TabType, Remark, RemID, ID, CrDate, RefDate, Parent);
    // Checked before Store, so the first table added to an empty list resets both owner lists.
    const bool wasEmpty = Count() == 0;
    // The key and the owner are read before t is moved into Store.
    const std::string key = t->Key();
    const std::string owner = t->DBUser;
    const auto& stored = Store(key, std::move(t));
    if (wasEmpty) {
        UserTablesList.clear();
        UserList.clear();
    }
    // "<owner>count</owner>": the owner's entry moves to the end with the
    // count one higher.
    const std::string open = "<" + owner + ">", close = "</" + owner + ">";
    int32_t count = 0;
    // For example, "<u1>2</u1><u2>1</u2>" plus another u1 table becomes "<u2>1</u2><u1>3</u1>":
    // the old entry is erased from "<u1>" through "</u1>" and a new one is appended.
    if (std::size_t b = UserTablesList.find(open); b != std::string::npos) {
        std::size_t vb = b + open.size();
        std::size_t e = UserTablesList.find(close, vb);
        // An opening tag without its closing tag is left in place, and a new entry with count 1 is
        // appended.
        if (e != std::string::npos) {
            try {
                count = pax::ZoCLng(std::string_view(UserTablesList).substr(vb, e - vb));
            } catch (...) {
                // A count that does not convert starts again from 0, so the new entry reads 1.
                count = 0;
            }
            UserTablesList.erase(b, e + close.size() - b);
        }
    }
    UserTablesList += open + std::to_string(count + 1) + close;
    // UserList holds each owner once, in the order first seen. GetSortUserList sorts it.
    if (UserList.find(open) == std::string::npos) UserList += open;
    return stored;
}

// Reads every "<name>" pair, sorts the names by byte order and rewrites the list. An unclosed "<"
// ends the scan, and the text after it is dropped.
void TabItems::GetSortUserList() {
    std::vector<std::string> owners;
    std::size_t pos = 0;
    for (;;) {
        std::size_t b = UserList.find('<', pos);
        if (b == std::string::npos) break;
        std::size_t e = UserList.find('>', b + 1);
        if (e == std::string::npos) break;
        owners.push_back(UserList.substr(b + 1, e - b - 1));
        pos = e + 1;
    }
    std::sort(owners.begin(), owners.end());
    std::string s;
    for (const auto& o : owners) s += "<" + o + ">";
    UserList = s;
}

// ===================== DBItem =====================

DBItem::DBItem() : paxOptResult("DBItem") { NewItems(); }

// Creates only the lists that are missing, so repeated calls keep loaded items.
void DBItem::NewItems() {
    if (!sysTables_) sysTables_ = std::make_shared<TabItems>();
    if (!tables_) tables_ = std::make_shared<TabItems>();
    if (!views_) views_ = std::make_shared<TabItems>();
    if (!sps_) sps_ = std::make_shared<TabItems>();
    if (!dbUsers_) dbUsers_ = std::make_shared<::DBUserItems>();
    if (!dbRoles_) dbRoles_ = std::make_shared<::RoleItems>();
    if (!dbRules_) dbRules_ = std::make_shared<::RuleItems>();
    if (!dbDefaults_) dbDefaults_ = std::make_shared<::RuleItems>();
}

std::string DBItem::Remark() const { return pax::DecodeRemark(remark_); }
void DBItem::SetRemark(const std::string& v) {
    oldRemark_ = remark_;
    remark_ = pax::EncodeRemark(v);
}
std::string DBItem::OldRemark() const { return pax::DecodeRemark(oldRemark_); }

// A name with a drive letter, such as "C:\data\shop.db", gives "shop.db". Any other name is
// returned whole.
std::string DBItem::ShortDBName() const {
    if (dbName_.size() >= 3 && dbName_.compare(1, 2, ":\\") == 0) {
        std::size_t p = dbName_.find_last_of("\\/");
        return dbName_.substr(p + 1);
    }
    return dbName_;
}

void DBItem::FillProperties(const std::string& dbName, int32_t remID, bool isDefaultDB, const std::string& remark,
                            const pax::paxDate& crDate, const std::string& owner,
                            const std::shared_ptr<RecordsConnection>& parent) {
    dbName_ = dbName;
    RemID = remID;
    IsDefaultDB = isDefaultDB;
    // The remark is taken as already stored, not encoded.
    remark_ = remark;
    CrDate = crDate;
    Owner = owner;
    parent_ = parent;
}

void DBItem::Refresh(xpWhatDBRefresh WhatRefresh, bool IsReload, bool IsRefLeftTree) {
    const auto conn = Connection();
    // The log path is taken from the current settings on every call.
    m_Err.SetLogFileName(KelvoSettings().LogFilePath);
    RunOpt("Refresh", [&] {
        if (!conn) Raise91();
        // Needs this database to be held by a shared pointer, because each Get call receives it as
        // the owner to fill.
        auto me = shared_from_this();
        // The first part that failed, for the single parts too.
        bool failed = false;
        std::string firstFailure;
        auto note = [&] {
            // Only the first failing status text is kept. The status is read after each call, so a
            // later success cannot clear an earlier failure.
            if (conn->ConnOptStatus() != 0 && !failed) failed = true, firstFailure = conn->ConnOptString();
        };
        switch (WhatRefresh) {
        case xpWhatDBRefresh_All: {
            // The parts the system has, in a fixed order; the database counts
            // as loaded only when every one of them was read.
            const kelvo::Dialect& d = kelvo::DialectOf(conn->DBSType());
            bool ok = true;
            auto step = [&] {
                note();
                // ok stays false once any part fails, so Expanded is set only when every part that
                // was read returned status 0.
                ok = ok && conn->ConnOptStatus() == 0;
            };
            if (d.RefreshAllReads(xpWhatDBRefresh_Tables)) {
                conn->GetTables(me, xpTabType_Table, IsReload, IsRefLeftTree);
                step();
            }
            // System tables are read only when the connection includes system objects. A skipped
            // part leaves ok as it was.
            if (d.RefreshAllReads(xpWhatDBRefresh_SysTables) && conn->IncludesSysObjects()) {
                conn->GetTables(me, xpTabType_SysTable, IsReload, IsRefLeftTree);
                step();
            }
            if (d.RefreshAllReads(xpWhatDBRefresh_Views)) {
                conn->GetTables(me, xpTabType_View, IsReload, IsRefLeftTree);
                step();
            }
            if (d.RefreshAllReads(xpWhatDBRefresh_SPs)) {
                conn->GetTables(me, xpTabType_SP, IsReload, IsRefLeftTree);
                step();
            }
            if (d.RefreshAllReads(xpWhatDBRefresh_DBUsers)) {
                conn->GetDBUsers(me, IsReload, IsRefLeftTree);
                step();
            }
            if (d.RefreshAllReads(xpWhatDBRefresh_Roles)) {
                conn->GetDBRoles(me, IsReload, IsRefLeftTree);
                step();
            }
            if (d.RefreshAllReads(xpWhatDBRefresh_Rules)) {
                conn->GetRulesAndDefaults(me, true, IsReload, IsRefLeftTree);
                step();
            }
            if (d.RefreshAllReads(xpWhatDBRefresh_Defaults)) {
                conn->GetRulesAndDefaults(me, false, IsReload, IsRefLeftTree);
                step();
            }
            // Refreshing a single part never sets Expanded.
            if (ok) Expanded = true;
            break;
        }
        case xpWhatDBRefresh_SysTables:
            conn->GetTables(me, xpTabType_SysTable, IsReload, IsRefLeftTree);
            note();
            break;
        case xpWhatDBRefresh_Tables:
            conn->GetTables(me, xpTabType_Table, IsReload, IsRefLeftTree);
            note();
            break;
        case xpWhatDBRefresh_Views:
            conn->GetTables(me, xpTabType_View, IsReload, IsRefLeftTree);
            note();
            break;
        case xpWhatDBRefresh_SPs:
            conn->GetTables(me, xpTabType_SP, IsReload, IsRefLeftTree);
            note();
            break;
        case xpWhatDBRefresh_DBUsers:
            conn->GetDBUsers(me, IsReload, IsRefLeftTree);
            note();
            break;
        case xpWhatDBRefresh_Roles:
            conn->GetDBRoles(me, IsReload, IsRefLeftTree);
            note();
            break;
        case xpWhatDBRefresh_Rules:
            conn->GetRulesAndDefaults(me, true, IsReload, IsRefLeftTree);
            note();
            break;
        case xpWhatDBRefresh_Defaults:
            conn->GetRulesAndDefaults(me, false, IsReload, IsRefLeftTree);
            note();
            break;
        default:
            break;
        }
        // A part that could not be read fails the refresh: its caller shows
        // the failure, not "done".
        if (failed) Fail(firstFailure);
        conn->SayDBRefreshDone(dbName_);
    });
    // Any failure left in this item's status after the body is reported through the connection,
    // when there is one.
    if (OptStatus() != 0 && conn) conn->SayDBRefreshFailed(OptString());
}

// Any other type, xpTabType_Table included, maps to the tables list. SetTabList uses the same
// mapping.
std::shared_ptr<TabItems> DBItem::TabList(xpTabType t) const {
    switch (t) {
    case xpTabType_SysTable: return sysTables_;
    case xpTabType_View: return views_;
    case xpTabType_SP: return sps_;
    default: return tables_;
    }
}

void DBItem::SetTabList(xpTabType t, std::shared_ptr<TabItems> list) {
    switch (t) {
    case xpTabType_SysTable: sysTables_ = std::move(list); break;
    case xpTabType_View: views_ = std::move(list); break;
    case xpTabType_SP: sps_ = std::move(list); break;
    default: tables_ = std::move(list); break;
    }
}

void DBItem::RefreshTab(const std::shared_ptr<TabItem>& oTabItem, bool IsReload) {
    m_Err.SetLogFileName(KelvoSettings().LogFilePath);
    RunOpt("RefreshTab", [&] {
        const auto conn = Connection();
        if (!conn || !oTabItem) Raise91();
        conn->GetTableInf(oTabItem, IsReload, true, xpTreeViewKeyType_Unknow);
        // The connection's failure is copied into this database's status, which is where
        // TabItem::Refresh leaves it.
        if (conn->ConnOptStatus() != 0) SetOpt(conn->ConnOptStatus(), conn->ConnOptString());
    });
}

std::shared_ptr<DBItem> DBItems::Add(const std::string& DBName, int32_t RemID, bool IsDefaultDB,
                                     const std::string& Remark, const pax::paxDate& CrDate, const std::string& Owner,
                                     const std::shared_ptr<RecordsConnection>& Parent) {
    auto d = std::make_shared<DBItem>();
    d->FillProperties(DBName, RemID, IsDefaultDB, Remark, CrDate, Owner, Parent);
    // Databases are keyed by their name.
    return Store(DBName, std::move(d));
}

// Trims the typed condition. If its last line holds "--" or "#", a newline is added so that text
// appended after it does not fall inside that line comment; for example, "a=1 -- x" becomes "a=1
// -- x\n".
std::string BrowseConditionText(const std::string& Typed) {
    std::string s = pax::TrimWhite(Typed);
    const std::size_t nl = s.find_last_of("\r\n");
    const std::string_view last = nl == std::string::npos ? std::string_view(s) : std::string_view(s).substr(nl + 1);
    if (last.find("--") != std::string_view::npos || last.find('#') != std::string_view::npos) s += "\n";
    return s;
}
