#include "DCItem.h"

#include "KelvoMainText.h"
#include "KelvoSettings.h"

DCItem::DCItem() : paxOptResult("DCItem") { m_Err.SetLogFileName(KelvoSettings().LogFilePath); }

DCItem::~DCItem() = default;

void DCItem::SetSignsFromDBSType() {
    switch (DBSType()) {
    case xpDBSType_SQLServer:
    case xpDBSType_Access:
        LeftSign = "[", RightSign = "]";
        LeftSign1 = RightSign1 = "\"";
        break;
    case xpDBSType_Oracle:
    case xpDBSType_Informix:
        LeftSign = RightSign = "\"";
        LeftSign1.clear(), RightSign1.clear();
        break;
    case xpDBSType_MySQL:
        LeftSign = RightSign = "`";
        LeftSign1.clear(), RightSign1.clear();
        break;
    default:
        LeftSign.clear(), RightSign.clear(), LeftSign1.clear(), RightSign1.clear();
        break;
    }
}

const std::shared_ptr<DBItems>& DCItem::KelvoItems() {
    if (!kelvoItems_) kelvoItems_ = std::make_shared<DBItems>();
    return kelvoItems_;
}

const std::shared_ptr<::MonItems>& DCItem::MonItems() {
    if (!monItems_) monItems_ = std::make_shared<::MonItems>();
    return monItems_;
}

void DCItem::NotAvailable(const char* operation) {
    Fail(std::string(operation) + ": " +
         KelvoMainText("Main", "__NotAvailable", "this operation is not available in this version"));
}

// The catalogue readers, the row operations and the statement writer fill
// these in; until then each reports that it is not available.
void DCItem::GetTables(const std::shared_ptr<DBItem>&, xpTabType, bool, bool) {
    RunOpt("GetTables", [] { NotAvailable("GetTables"); });
}
void DCItem::GetDBUsers(const std::shared_ptr<DBItem>&, bool, bool) {
    RunOpt("GetDBUsers", [] { NotAvailable("GetDBUsers"); });
}
void DCItem::GetDBRoles(const std::shared_ptr<DBItem>&, bool, bool) {
    RunOpt("GetDBRoles", [] { NotAvailable("GetDBRoles"); });
}
void DCItem::GetRulesAndDefaults(const std::shared_ptr<DBItem>&, bool, bool, bool) {
    RunOpt("GetRulesAndDefaults", [] { NotAvailable("GetRulesAndDefaults"); });
}
void DCItem::GetTableInf(const std::shared_ptr<TabItem>&, bool, bool, xpTreeViewKeyType) {
    RunOpt("GetTableInf", [] { NotAvailable("GetTableInf"); });
}
int32_t DCItem::GetTabRows(const std::shared_ptr<TabItem>& oTabItem) {
    if (oTabItem) oTabItem->Rows = -1;
    RunOpt("GetTabRows", [] { NotAvailable("GetTabRows"); });
    return -1;
}
std::string DCItem::GetSQL(const std::shared_ptr<TabItem>&, xpWhatSQL, const std::string&, const std::string&,
                           const std::string&) {
    return RunOpt("GetSQL", []() -> std::string { NotAvailable("GetSQL"); });
}
std::string DCItem::ChkColsValueForInsert(const std::shared_ptr<TabItem>&) {
    return RunOpt("ChkColsValueForInsert", []() -> std::string { NotAvailable("ChkColsValueForInsert"); });
}

std::shared_ptr<DCItem> DCItems::AddDCItem(const std::shared_ptr<DCItem>& oDCItem) {
    if (!oDCItem) pax::RaiseRunError(91, "Object variable or With block variable not set");
    return Store(oDCItem->DBConnName, oDCItem);
}
