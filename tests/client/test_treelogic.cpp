// The tree's decisions by tables: what a selected node reads and when,
// what a refresh re-reads, the folders of a fresh connection per database
// system, the delete questions, new object names, remarks file names, the
// nodes a store reload keeps, the changed-script answers and the pop-up
// items per node.
#include <gtest/gtest.h>

#include <algorithm>

#include "TreeLogic.h"

using namespace kelvo::tree;

namespace {

// True when s occurs anywhere in v; it says nothing about order, which is checked separately at
// the end of the pop-up test.
bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

}  // namespace

// Each row pins one node kind to the read ClickLoad plans and to its What argument; the message
// after each EXPECT names the kind that failed.
TEST(TreeLogic, WhatASelectedNodeReads) {
    struct Row {
        int32_t K;
        ClickRead read;
        int32_t what;
    };
    // In this table What is nonzero only for DBRefresh rows, and there kinds 3 to 6 give 1 to 4,
    // so What equals K minus 2; every other read carries 0.
    const Row rows[] = {
        {0, ClickRead::None, 0},        {27, ClickRead::None, 0},      {1, ClickRead::None, 0},
        {2, ClickRead::None, 0},        {30, ClickRead::None, 0},      {3, ClickRead::DBRefresh, 1},
        {4, ClickRead::DBRefresh, 2},   {5, ClickRead::DBRefresh, 3},  {6, ClickRead::DBRefresh, 4},
        {7, ClickRead::TabRefresh, 0},  {8, ClickRead::TabRefresh, 0}, {9, ClickRead::TabRefresh, 0},
        {10, ClickRead::TabRefresh, 0}, {12, ClickRead::None, 0},      {28, ClickRead::SrvLogins, 0},
        {29, ClickRead::DBUsers, 0},    {34, ClickRead::DBRoles, 0},   {36, ClickRead::Rules, 0},
        {37, ClickRead::Defaults, 0},   {42, ClickRead::DBRoleInf, 0}, {46, ClickRead::SrvRoles, 0},
        {47, ClickRead::SrvRoleInf, 0}, {74, ClickRead::RemoteSrvs, 0}, {90, ClickRead::None, 0},
    };
    for (const Row& r : rows) {
        const ClickPlan p = ClickLoad(r.K);
        EXPECT_EQ(p.Read, r.read) << r.K;
        EXPECT_EQ(p.What, r.what) << r.K;
    }
    // Read once: again only when the node lost its children.
    const ClickPlan tables = ClickLoad(4);
    EXPECT_TRUE(ClickReads(tables, true, false));
    EXPECT_TRUE(ClickReads(tables, false, false));
    EXPECT_TRUE(ClickReads(tables, true, true));
    EXPECT_FALSE(ClickReads(tables, false, true));
    // Kind 2's plan has Read None, so it reads nothing even with the pair that makes kind 4 read.
    EXPECT_FALSE(ClickReads(ClickLoad(2), true, false));
    // Everything below a connection opens it first; the root and groups do not.
    EXPECT_FALSE(ClickNeedsConnection(0));
    EXPECT_FALSE(ClickNeedsConnection(27));
    EXPECT_TRUE(ClickNeedsConnection(1));
    EXPECT_TRUE(ClickNeedsConnection(12));
}

// RefreshLoad differs from ClickLoad: kinds 2 and 30, which read nothing on a click, re-read DB
// and Databases here, and kind 2 carries What 0 while 3, 4 and 6 keep the K minus 2 pattern.
TEST(TreeLogic, WhatARefreshReReads) {
    struct Row {
        int32_t K;
        RefreshRead read;
        int32_t what;
    };
    // Kinds 12, 15, 38, 53 and 88 all share TableInf; 0, 27, 11 and 90 re-read nothing.
    const Row rows[] = {
        {1, RefreshRead::Conn, 0},       {2, RefreshRead::DB, 0},          {3, RefreshRead::DB, 1},
        {4, RefreshRead::DB, 2},         {6, RefreshRead::DB, 4},          {7, RefreshRead::Tab, 0},
        {10, RefreshRead::Tab, 0},       {12, RefreshRead::TableInf, 0},   {15, RefreshRead::TableInf, 0},
        {38, RefreshRead::TableInf, 0},  {53, RefreshRead::TableInf, 0},   {88, RefreshRead::TableInf, 0},
        {28, RefreshRead::SrvLogins, 0}, {29, RefreshRead::DBUsers, 0},    {30, RefreshRead::Databases, 0},
        {34, RefreshRead::DBRoles, 0},   {36, RefreshRead::Rules, 0},      {37, RefreshRead::Defaults, 0},
        {42, RefreshRead::DBRoleInf, 0}, {46, RefreshRead::SrvRoles, 0},   {47, RefreshRead::SrvRoleInf, 0},
        {0, RefreshRead::None, 0},       {27, RefreshRead::None, 0},       {11, RefreshRead::None, 0},
        {90, RefreshRead::None, 0},
    };
    for (const Row& r : rows) {
        const RefreshPlan p = RefreshLoad(r.K);
        EXPECT_EQ(p.Read, r.read) << r.K;
        EXPECT_EQ(p.What, r.what) << r.K;
    }
}

TEST(TreeLogic, FoldersOfAFreshConnectionFollowTheDatabaseSystem) {
    // Collects the kinds in the order ConnectionFolders returns them, so each comparison checks
    // both which folders appear and their order.
    auto kinds = [](int32_t dbs) {
        std::vector<int32_t> k;
        for (const FixedNode& n : ConnectionFolders(dbs)) k.push_back(n.K);
        return k;
    };
    // Every system here starts with 30, 31, 90 and then takes a leading part of 28, 46, 74 of a
    // different length.
    EXPECT_EQ(kinds(1), (std::vector<int32_t>{30, 31, 90, 28, 46, 74}));  // SQL Server
    EXPECT_EQ(kinds(2), (std::vector<int32_t>{30, 31, 90}));              // Oracle
    EXPECT_EQ(kinds(3), (std::vector<int32_t>{30, 31, 90, 28, 46}));      // Informix
    EXPECT_EQ(kinds(4), (std::vector<int32_t>{30, 31, 90, 28, 46, 74}));  // Sybase
    EXPECT_EQ(kinds(5), (std::vector<int32_t>{30, 31, 90}));              // Access
    EXPECT_EQ(kinds(9), (std::vector<int32_t>{30, 31, 90, 28}));          // MySQL
    // For system 9, f[0] is kind 30, f[1] kind 31 and f[3] kind 28; f[3] having ParentType 31 puts
    // that folder under the second folder, not under the connection kind 1 that f[0] hangs from.
    const auto f = ConnectionFolders(9);
    EXPECT_EQ(f[0].ParentType, 1);
    EXPECT_STREQ(f[0].TextDefault, "数据库");
    EXPECT_STREQ(f[1].Image, "Manager");
    EXPECT_STREQ(f[1].SelectedImage, "");
    EXPECT_EQ(f[3].ParentType, 31);
    EXPECT_STREQ(f[3].TextDefault, "登录");
}

TEST(TreeLogic, DeleteQuestionsAndTheirTitles) {
    struct Row {
        int32_t K;
        const char* key;
        const char* text;
        DeleteTitle title;
        DeleteAction action;
    };
    const Row rows[] = {
        {1, "_IsDelKelvoConn", "您是否要删除当前数据库连接？", DeleteTitle::ConnName, DeleteAction::DelWebDCItem},
        {9, "_IsDelView", "您是否要删除当前视图？", DeleteTitle::FullTabName, DeleteAction::DropTable},
        {10, "_IsDelSP", "您是否要删除当前存储过程？", DeleteTitle::FullSPName, DeleteAction::DropTable},
        {27, "_IsDelGroup", "您是否要删除当前组？", DeleteTitle::GroupName, DeleteAction::DelGroup},
        // The trigger's own name, not its table's procedure name.
        {39, "_IsDelTrigger", "您是否要删除当前触发器？", DeleteTitle::TriggerName, DeleteAction::DropTrigger},
    };
    for (const Row& r : rows) {
        const auto q = DeleteQuestionOf(r.K);
        // ASSERT rather than EXPECT, so the q-> reads below never run on an empty result.
        ASSERT_TRUE(q) << r.K;
        EXPECT_STREQ(q->Key, r.key);
        EXPECT_STREQ(q->Default, r.text);
        EXPECT_EQ(q->Title, r.title) << r.K;
        EXPECT_EQ(q->Action, r.action) << r.K;
    }
    // Kinds with no delete question give an empty result; 8 and 38 have other entries in this file
    // but no question here.
    for (int32_t K : {0, 2, 8, 11, 30, 38}) EXPECT_FALSE(DeleteQuestionOf(K)) << K;
    // Yes/No, warning, No preselected.
    EXPECT_EQ(kDeleteBoxFlags, 4 + 48 + 256);
}

TEST(TreeLogic, NewObjectNames) {
    // Arguments are kind, database system and user: system 1 prefills "dbo." whatever the user,
    // system 3 prefills the user plus a dot, system 9 prefills nothing.
    EXPECT_EQ(NewObjectPromptOf(5, 1, "sa")->Answer, "dbo.");
    EXPECT_STREQ(NewObjectPromptOf(5, 1, "sa")->Default, "输入视图名称");
    EXPECT_EQ(NewObjectPromptOf(6, 3, "informix")->Answer, "informix.");
    EXPECT_STREQ(NewObjectPromptOf(6, 3, "informix")->Key, "_InputSPName");
    EXPECT_EQ(NewObjectPromptOf(5, 9, "kelvo")->Answer, "");
    // Kind 38 gets an empty answer even on system 1, and kind 4 gets no prompt at all.
    EXPECT_EQ(NewObjectPromptOf(38, 1, "sa")->Answer, "");
    EXPECT_STREQ(NewObjectPromptOf(38, 1, "sa")->Key, "_InputTriName");
    EXPECT_FALSE(NewObjectPromptOf(4, 1, "sa"));

    struct Row {
        int32_t K;
        const char* answer;
        NewNameResult result;
        const char* owner;
        const char* name;
    };
    // Answers split at the first dot only ("a.b.c" gives owner a, name b.c); an owner alone, with
    // or without its dot, asks again; an empty answer cancels; kind 38 never splits and keeps the
    // whole text as the name with no owner.
    const Row rows[] = {
        {5, "sales.orders", NewNameResult::Split, "sales", "orders"},
        {5, "orders", NewNameResult::Split, "dbo", "orders"},
        {6, "a.b.c", NewNameResult::Split, "a", "b.c"},
        {5, "dbo.", NewNameResult::AskAgain, "", ""},
        {5, "dbo", NewNameResult::AskAgain, "", ""},
        {6, "informix", NewNameResult::AskAgain, "", ""},
        {6, "informix.", NewNameResult::AskAgain, "", ""},
        {5, "", NewNameResult::Cancel, "", ""},
        {38, "trg.x", NewNameResult::Split, "", "trg.x"},
        {38, "", NewNameResult::Cancel, "", ""},
    };
    for (const Row& r : rows) {
        // "informix" is passed for every row, yet kind 5 with no dot still gets owner dbo, so that
        // fallback does not come from this argument.
        const NewName n = ParseNewObjectName(r.K, r.answer, "informix");
        EXPECT_EQ(n.Result, r.result) << r.answer;
        EXPECT_EQ(n.Owner, r.owner) << r.answer;
        EXPECT_EQ(n.Name, r.name) << r.answer;
    }
    // The message's second member is the default text, one for each of the three prompt kinds 5, 6
    // and 38.
    EXPECT_STREQ(EmptyNameMessage(5).second, "没有指定视图名称");
    EXPECT_STREQ(EmptyNameMessage(6).second, "没有指定存储过程名称");
    EXPECT_STREQ(EmptyNameMessage(38).second, "没有指定触发器名称");
}

TEST(TreeLogic, RemarksFileNames) {
    // Directories are dropped after either slash or backslash, then everything from the first dot
    // of the file name: "shop.v2.mdb" becomes "shop", not "shop.v2".
    EXPECT_EQ(RemarkFileBase("kelvo_demo"), "kelvo_demo");
    EXPECT_EQ(RemarkFileBase("C:\\data\\shop.mdb"), "shop");
    EXPECT_EQ(RemarkFileBase("/srv/db/shop.v2.mdb"), "shop");
    EXPECT_EQ(RemarkFileBase("销售库"), "销售库");
}

TEST(TreeLogic, AStoreReloadKeepsOnlyOpenNodesThatStillExist) {
    // Among these cases a group node is kept only for (true, 1); (true, 0) and (false, 2) are both
    // dropped.
    EXPECT_TRUE(StoreKeepsGroupNode(true, 1));
    EXPECT_FALSE(StoreKeepsGroupNode(true, 0));
    EXPECT_FALSE(StoreKeepsGroupNode(false, 0));
    EXPECT_FALSE(StoreKeepsGroupNode(false, 2));  // the group is gone
    // A connection node is kept only when both arguments are true.
    EXPECT_TRUE(StoreKeepsConnNode(true, true));
    EXPECT_FALSE(StoreKeepsConnNode(true, false));
    EXPECT_FALSE(StoreKeepsConnNode(false, false));
    EXPECT_FALSE(StoreKeepsConnNode(false, true));  // the connection is gone
}

TEST(TreeLogic, TheChangedScriptQuestionIsYesNo) {
    EXPECT_EQ(kScriptChangedBoxFlags, 4 + 32);  // Yes/No, Yes preselected
    // 6 saves the script and 7 drops it.
    EXPECT_EQ(ScriptChangedAnswer(6), ScriptAnswer::Save);
    EXPECT_EQ(ScriptChangedAnswer(7), ScriptAnswer::Drop);
}

TEST(TreeLogic, PopupItemsPerNode) {
    // The two connection nodes differ only in the third field: false offers reconnecting, deleting
    // and renaming; true offers disconnecting and drops delete and rename.
    PopupNode closed{1, true, false, 9};
    auto items = PopupItems(closed);
    for (const char* n : {"pmuBrowDB_ReConn", "pmuBrowDB_Delete", "pmuBrowDB_Rename", "pmuBrowDB_Property",
                          "pmuBrowDB_CopyName", "pmuBrowDB_CopyRemark", "pmuBrowDB_Inst"})
        EXPECT_TRUE(Has(items, n)) << n;
    EXPECT_FALSE(Has(items, "pmuBrowDB_DisConn"));

    PopupNode open{1, true, true, 9};
    items = PopupItems(open);
    EXPECT_TRUE(Has(items, "pmuBrowDB_DisConn"));
    EXPECT_FALSE(Has(items, "pmuBrowDB_Delete"));
    EXPECT_FALSE(Has(items, "pmuBrowDB_Rename"));

    // A kind 8 node offers no delete item even when open.
    PopupNode table{8, true, true, 9};
    items = PopupItems(table);
    for (const char* n : {"pmuBrowDB_SQL_Select", "pmuBrowDB_SQL_CreateTab", "pmuBrowDB_Brow_TabContent",
                          "pmuBrowDB_Brow_KeyIdx", "pmuBrowDB_Refresh", "pmuBrowDB_Property"})
        EXPECT_TRUE(Has(items, n)) << n;
    EXPECT_FALSE(Has(items, "pmuBrowDB_Delete"));

    // On system 1 a trigger offers Edit; switching DBSType to 9 removes it, so Edit depends on the
    // database system.
    PopupNode trigger{39, true, true, 1};
    items = PopupItems(trigger);
    EXPECT_TRUE(Has(items, "pmuBrowDB_Delete"));
    EXPECT_TRUE(Has(items, "pmuBrowDB_Edit"));
    trigger.DBSType = 9;
    EXPECT_FALSE(Has(PopupItems(trigger), "pmuBrowDB_Edit"));

    // Exporting and importing remarks are offered for kind 2 until IsSysDB is set.
    PopupNode db{2, true, true, 9, true, false};
    items = PopupItems(db);
    EXPECT_TRUE(Has(items, "pmuBrowDB_ExportRem"));
    EXPECT_TRUE(Has(items, "pmuBrowDB_ImportRem"));
    db.IsSysDB = true;
    EXPECT_FALSE(Has(PopupItems(db), "pmuBrowDB_ExportRem"));

    // Column folders: 12 has a pop-up, 53 none at all.
    EXPECT_TRUE(Has(PopupItems(PopupNode{12, true, true, 9}), "pmuBrowDB_Refresh"));
    // An empty vector means kind 53 gets no menu at all.
    EXPECT_TRUE(PopupItems(PopupNode{53, true, true, 9}).empty());
    // Items come in the menu's order.
    items = PopupItems(closed);
    // Both names were checked present above, so neither find returns end and the two positions
    // compare real menu places.
    EXPECT_LT(std::find(items.begin(), items.end(), "pmuBrowDB_ReConn") - items.begin(),
              std::find(items.begin(), items.end(), "pmuBrowDB_Property") - items.begin());
}
