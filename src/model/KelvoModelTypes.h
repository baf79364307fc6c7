// Enumerations of the object model: tree node kinds, record kinds and the
// codes the application object's events carry. Each is defined here once.
#pragma once

#include <cstdint>

// Kind of a tree node; the first segment of its key.
enum xpTreeViewKeyType : int32_t {
    // Unknow is -1, below every real kind, all of which are 0 or above.
    xpTreeViewKeyType_Unknow = -1,
    xpTreeViewKeyType_Root = 0,
    xpTreeViewKeyType_DBConn = 1,
    xpTreeViewKeyType_DB = 2,
    xpTreeViewKeyType_SysTables = 3,
    xpTreeViewKeyType_Tables = 4,
    xpTreeViewKeyType_Views = 5,
    xpTreeViewKeyType_SPs = 6,
    xpTreeViewKeyType_SysTable = 7,
    xpTreeViewKeyType_Table = 8,
    xpTreeViewKeyType_View = 9,
    xpTreeViewKeyType_SP = 10,
    xpTreeViewKeyType_SysTabCol = 11,
    xpTreeViewKeyType_TabCols = 12,
    xpTreeViewKeyType_TabIdxs = 13,
    xpTreeViewKeyType_TabFKs = 14,
    xpTreeViewKeyType_TabKeyByRefFKs = 15,
    xpTreeViewKeyType_ViewCol = 16,
    xpTreeViewKeyType_SPPara = 17,
    xpTreeViewKeyType_TabIdx = 18,
    xpTreeViewKeyType_TabFKRefPK = 19,
    // 20 and 22 to 25 are not used. Because a node's key carries this number, changing a value
    // changes the keys of those nodes.
    xpTreeViewKeyType_TabIdxCol = 21,
    xpTreeViewKeyType_TabCol = 26,
    xpTreeViewKeyType_Group = 27,
    xpTreeViewKeyType_Logines = 28,
    xpTreeViewKeyType_DBUsers = 29,
    xpTreeViewKeyType_DBs = 30,
    xpTreeViewKeyType_Manager = 31,
    xpTreeViewKeyType_Monitor = 32,
    xpTreeViewKeyType_MonItem = 33,
    xpTreeViewKeyType_Roles = 34,
    xpTreeViewKeyType_Login = 35,
    xpTreeViewKeyType_Rules = 36,
    xpTreeViewKeyType_Defaults = 37,
    xpTreeViewKeyType_TabTriggers = 38,
    xpTreeViewKeyType_TabTrigger = 39,
    xpTreeViewKeyType_TabCustQrys = 40,
    xpTreeViewKeyType_DBUser = 41,
    xpTreeViewKeyType_Role = 42,
    xpTreeViewKeyType_Rule = 43,
    xpTreeViewKeyType_Default = 44,
    xpTreeViewKeyType_TabCustQry = 45,
    xpTreeViewKeyType_SrvRoles = 46,
    xpTreeViewKeyType_SrvRole = 47,
    xpTreeViewKeyType_SrvRoleMems = 48,
    xpTreeViewKeyType_SrvRolePremis = 49,
    xpTreeViewKeyType_SrvRoleMem = 50,
    xpTreeViewKeyType_SrvRolePremi = 51,
    // 52 is not used, and 55 and 60 are skipped further down.
    xpTreeViewKeyType_SysTabCols = 53,
    xpTreeViewKeyType_SysTabIdxs = 54,
    xpTreeViewKeyType_SysTabIdx = 56,
    xpTreeViewKeyType_SysTabIdxCol = 57,
    xpTreeViewKeyType_SysTabKeys = 58,
    xpTreeViewKeyType_TabKeys = 59,
    xpTreeViewKeyType_SysTabKey = 61,
    xpTreeViewKeyType_SysTabKeyCol = 62,
    xpTreeViewKeyType_TabChecks = 63,
    xpTreeViewKeyType_SysTabTrigger = 64,
    xpTreeViewKeyType_TabKey = 65,
    xpTreeViewKeyType_TabFK = 66,
    xpTreeViewKeyType_TabCheck = 67,
    xpTreeViewKeyType_TabKeyCols = 68,
    xpTreeViewKeyType_TabFKCols = 69,
    xpTreeViewKeyType_TabKeyByRefFK = 70,
    xpTreeViewKeyType_TabFKCol = 71,
    xpTreeViewKeyType_TabFKRefPKCol = 72,
    xpTreeViewKeyType_TabKeyByRefFKCol = 73,
    xpTreeViewKeyType_RemoteSrvs = 74,
    xpTreeViewKeyType_RemoteSrv = 75,
    xpTreeViewKeyType_SrvDevices = 76,
    xpTreeViewKeyType_SrvDevice = 77,
    xpTreeViewKeyType_Seqs = 78,
    // Seq has the same value 78 as Seqs, so a switch can hold a case for only one of the two
    // names, and the number in a key can't tell them apart.
    xpTreeViewKeyType_Seq = 78,
    xpTreeViewKeyType_Functions = 79,
    xpTreeViewKeyType_Function = 80,
    xpTreeViewKeyType_SysTableUser = 81,
    xpTreeViewKeyType_TableUser = 82,
    xpTreeViewKeyType_ViewUser = 83,
    xpTreeViewKeyType_SPUser = 84,
    xpTreeViewKeyType_FunctionUser = 85,
    xpTreeViewKeyType_DBUserDTs = 86,
    xpTreeViewKeyType_DBUserDT = 87,
    xpTreeViewKeyType_SysTabTriggers = 88,
    xpTreeViewKeyType_TabKeyCol = 89,
    xpTreeViewKeyType_DataTypes = 90,
    xpTreeViewKeyType_DataType = 91,
    xpTreeViewKeyType_RoleMems = 92,
    xpTreeViewKeyType_RoleMem = 93,
};

// Kind of connection a tree node belongs to; the second key segment.
enum xpDBConnType : int32_t {
    // Kelvo and ODBC have the same numbers as in xpConnType; DBA exists only in this enum.
    xpDBConnType_Kelvo = 1,
    xpDBConnType_ODBC = 2,
    xpDBConnType_DBA = 3,
};

// Kind of a connection definition or driver template.
enum xpConnType : int32_t {
    xpConnType_Kelvo = 1,
    xpConnType_ODBC = 2,
};

enum xpTabType : int32_t {
    // Numbered from 1, so a zero-initialised value matches none of the names.
    xpTabType_Table = 1,
    xpTabType_View = 2,
    xpTabType_SP = 3,
    xpTabType_SysTable = 4,
};

enum xpIdxType : int32_t {
    // Numbered from 1 to 6; a zero value is no index kind.
    xpIdxType_PrimaryKey = 1,
    xpIdxType_Index = 2,
    xpIdxType_TableConstraints = 3,
    xpIdxType_FullText = 4,
    xpIdxType_UniqueIndex = 5,
    xpIdxType_ForeignKey = 6,
};

// Value class of a column's type.
enum xpAdoDataTypeType : int32_t {
    // Starts at 0, unlike most enums here, so a zero-initialised value reads as Number.
    xpAdoDataTypeType_Number = 0,
    xpAdoDataTypeType_Char = 1,
    xpAdoDataTypeType_Date = 2,
    xpAdoDataTypeType_Bin = 3,
    xpAdoDataTypeType_Other = 4,
    xpAdoDataTypeType_Money = 5,
    xpAdoDataTypeType_Logic = 6,
};

enum xpWhatDBRefresh : int32_t {
    // 0 means everything; each other value names one kind of object to refresh.
    xpWhatDBRefresh_All = 0,
    xpWhatDBRefresh_SysTables = 1,
    xpWhatDBRefresh_Tables = 2,
    xpWhatDBRefresh_Views = 3,
    xpWhatDBRefresh_SPs = 4,
    xpWhatDBRefresh_SrvLogins = 5,
    xpWhatDBRefresh_DBUsers = 6,
    xpWhatDBRefresh_Roles = 7,
    xpWhatDBRefresh_Rules = 8,
    xpWhatDBRefresh_Defaults = 9,
    xpWhatDBRefresh_Seqs = 10,
    xpWhatDBRefresh_DBUserDTs = 11,
    xpWhatDBRefresh_RemoteSrvs = 12,
};

enum xpRoleType : int32_t {
    // Server is 1 and DB is 2; RoleItem defaults to DB.
    xpRoleType_Server = 1,
    xpRoleType_DB = 2,
};

enum xpMemType : int32_t {
    // RoleMem (3) is MemberItem's default.
    xpMemType_SrvRoleMem = 1,
    xpMemType_SrvRolePerim = 2,
    xpMemType_RoleMem = 3,
};

enum xpDeviceType : int32_t {
    xpDeviceType_Unknow = 0,
    xpDeviceType_File = 1,
    // This value carries the xpDataType_ prefix although it belongs to xpDeviceType, and code must
    // use it under that name.
    xpDataType_PhysicsDisk = 2,
};

// Origin of a data type (DTItem.DTType).
enum xpDataType : int32_t {
    // Unknow (0) is DTItem's default for DTType.
    xpDataType_Unknow = 0,
    xpDataType_System = 1,
    xpDataType_User = 2,
};

enum xpCustQryType : int32_t {
    // The only query kind, and CustQryItem's default.
    xpCustQryType_NoPara = 1,
};

// What follows a type's name in a column definition.
enum xpCREATE_PARAMS : int32_t {
    // Null (0) is DTItem's default and also the value a zero-initialised field holds.
    xpCREATE_PARAMS_Null = 0,
    xpCREATE_PARAMS_Length = 1,
    xpCREATE_PARAMS_PrecisionScale = 2,
    xpCREATE_PARAMS_OptionalLength = 3,
    xpCREATE_PARAMS_OptionalPrecisionScale = 4,
    xpCREATE_PARAMS_PrecisionOptionalScale = 5,
    xpCREATE_PARAMS_Unknow = 6,
    xpCREATE_PARAMS_Funciton = 7,
    xpCREATE_PARAMS_Enum = 8,
    xpCREATE_PARAMS_Set = 9,
};

// Statement kinds a table writes about itself.
enum xpWhatSQL : int32_t {
    // Numbered from 1 to 15 with no gaps.
    xpWhatSQL_CreateKeyAndIndex = 1,
    xpWhatSQL_CreateTable = 2,
    xpWhatSQL_DeleteTable = 3,
    xpWhatSQL_DropKeyAndIndex = 4,
    xpWhatSQL_DropTable = 5,
    xpWhatSQL_InsertTable = 6,
    xpWhatSQL_SelectTable = 7,
    xpWhatSQL_UpdateTable = 8,
    xpWhatSQL_CreateSP = 9,
    xpWhatSQL_DropSP = 10,
    xpWhatSQL_MaxIdentity = 11,
    xpWhatSQL_CreateView = 12,
    xpWhatSQL_DropView = 13,
    xpWhatSQL_CreateTrigger = 14,
    xpWhatSQL_DropTrigger = 15,
};

// ---- codes carried by the application object's events ----

enum xpMsgType : int32_t {
    // Numbered from 1; a zero value is none of the message kinds.
    xpMsgType_OK = 1,
    xpMsgType_Fail = 2,
    xpMsgType_Text = 3,
};

enum xpRunStatus : int32_t {
    // SayStatus is -1, outside the real states from Free (0) to Refreshing (8).
    xpRunStatus_SayStatus = -1,
    xpRunStatus_Free = 0,
    xpRunStatus_Running = 1,
    xpRunStatus_Cancel = 2,
    xpRunStatus_Filling = 3,
    xpRunStatus_RunSQLError = 4,
    xpRunStatus_Connecting = 5,
    xpRunStatus_ConnFail = 6,
    xpRunStatus_Error = 7,
    xpRunStatus_Refreshing = 8,
};

enum xpSayUseTime : int32_t {
    // Numbered from 1 to 3.
    xpSayUseTime_Start = 1,
    xpSayUseTime_Stop = 2,
    xpSayUseTime_SayOnly = 3,
};

// Help and TopMenu share 9; that is how the window numbers them.
enum xpMenu : int32_t {
    xpMainMenu_EditAndTbTop = 1,
    xpMainMenu_File = 2,
    xpMainMenu_Run = 3,
    xpMainMenu_View = 4,
    xpMainMenu_ScriptAndTbTop = 5,
    xpPopupMenu_BrowDB = 6,
    xpPopupMenu_QryResult = 7,
    xpMainMenu_Edit_Find = 8,
    xpMainMenu_TopMenu = 9,
    xpMainMenu_Help = 9,
    xpMainMenu_ToolBar = 10,
};

enum xpTreeRelationshipConstants : int32_t {
    // Starts at 0, unlike the other event codes here.
    xpTRC_tvwFirst = 0,
    xpTRC_tvwLast = 1,
    xpTRC_tvwNext = 2,
    xpTRC_tvwPrevious = 3,
    xpTRC_tvwChild = 4,
};

enum xpRightView : int32_t {
    // Numbered from 1 to 16 with no gaps.
    xpRightView_DBConnInf = 1,
    xpRightView_DBInf = 2,
    xpRightView_TabInf = 3,
    xpRightView_ViewInf = 4,
    xpRightView_SPInf = 5,
    xpRightView_TabColInf = 6,
    xpRightView_KeyIdxInf = 7,
    xpRightView_RefInf = 8,
    xpRightView_TabContent = 9,
    xpRightView_SQLResult = 10,
    xpRightView_ViewColInf = 11,
    xpRightView_SPPara = 12,
    xpRightView_ViewContent = 13,
    xpRightView_SysTabContent = 14,
    xpRightView_SysTabColInf = 15,
    xpRightView_TabTriInf = 16,
};

enum xpCurrRight : int32_t {
    // Numbered from 1 to 4.
    xpCR_CurrRightWebDCItemKey = 1,
    xpCR_CurrRightKelvoItemKey = 2,
    xpCR_CurrRightKelvoTabItemKey = 3,
    xpCR_CurrRightView = 4,
};
