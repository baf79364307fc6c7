// The application object's events as the main window handles them.
#include <QComboBox>
#include <QLabel>
#include <QTextEdit>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include "QtControls.h"
#include "QtKeyedTree.h"
#include "frmMain.h"
#include "frmSplash.h"
#include "paxText.h"

using namespace kelvo::frame;
using kelvo::qt::FromQ;
using kelvo::qt::ToQ;

namespace {

std::string BoolText(bool v) { return v ? "True" : "False"; }

bool IsTrue(const std::string& v) {
    try {
        return pax::ZoCBool(pax::Trim(v));
    } catch (...) {
        return false;
    }
}

std::string ToCrLf(const QString& s) {
    QString t = s;
    t.replace(QChar(0x2029), QLatin1Char('\n'));
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return pax::ReplaceAll(FromQ(t), "\n", "\r\n");
}

}  // namespace

void frmMain::HandlerFailed(const char* name, const std::string& detail, bool showInDebug) {
    if (showInDebug && settings_.SysBool("IsDebug")) MsgBox(detail + "\r\n" + OptString(), 16, name);
}

void frmMain::EventFrmMainSayMessage(xpMsgType& MsgType, std::string& MsgText, bool& IsCrlf, bool& IsTime,
                                     bool& IsShowMsg) {
    RunOpt("DBApp_EventFrmMainSayMessage", [&] { SayMessage(MsgType, MsgText, IsCrlf, IsTime, IsShowMsg); });
}

void frmMain::EventFrmMainSayLetRunStatus(xpRunStatus& lRunStatus, std::string& OtherInf, std::string& OtherInf1) {
    RunOpt("DBApp_EventFrmMainSayLetRunStatus", [&] { SayLetRunStatus(lRunStatus, OtherInf, OtherInf1); });
}

void frmMain::EventFrmMainSayUseTime(xpSayUseTime& Opt) {
    RunOpt("DBApp_EventFrmMainSayUseTime", [&] { SayUseTime(Opt); });
}

void frmMain::EventFrmMainDisableMenu(xpMenu& lMenu) {
    RunOpt("DBApp_EventFrmMainDisableMenu", [&] { DisableMenu(lMenu, false); });
}

void frmMain::EventFrmSplashShowStep() {
    RunOpt("DBApp_EventFrmSplashShowStep", [&] { SplashStep(0); });
}

void frmMain::EventMsgBox(std::string& Prompt, int32_t& Buttons, std::string& Title, int32_t& MsgBoxRes) {
    RunOpt("DBApp_EventMsgBox", [&] { MsgBoxRes = MsgBox(Prompt, Buttons, Title); });
}

void frmMain::EventInputBox(std::string& Prompt, std::string& Title, std::string& Default, int32_t& XPos,
                            int32_t& YPos, std::string& InputBoxRes) {
    // A position is not asked for: the box stands over the window.
    (void)XPos, (void)YPos;
    RunOpt("DBApp_EventInputBox", [&] { InputBoxRes = InputBox(Prompt, Title, Default); });
}

void frmMain::EventDoSort(std::string& Value) {
    RunOpt("DBApp_EventDoSort", [&] { Value = SortItems(Value); });
}

void frmMain::EventFrmMainOptMenuForTvLeft(bool& IsShowRightMenu) {
    RunOpt("DBApp_EventFrmMainOptMenuForTvLeft", [&] { OptMenuForTvLeft(IsShowRightMenu); });
}

// ---- values ----

std::string frmMain::GetValue(const std::string& GetWhat, const std::string& Key) {
    if (GetWhat == "IsBusy") return BoolText(isBusy_);
    if (GetWhat == "RunIsCancel") return BoolText(runIsCancel_);
    if (GetWhat == "RtbCmd_SelText") return ToCrLf(rtbCmd_->textCursor().selectedText());
    if (GetWhat == "RtbCmd_Text") return ToCrLf(rtbCmd_->toPlainText());
    // The statement-change check of the command window: nothing is kept
    // there yet that could have changed, so the run goes on.
    if (GetWhat == "ChkSQLChange") return BoolText(true);
    if (GetWhat == "SbBottom_Panels_Text") {
        QLabel* p = Panel(Key);
        if (!p) pax::RaiseRunError(35601, "Element not found");
        return FromQ(p->text());
    }
    if (GetWhat == "SbBottom_Panels_Visible") {
        QLabel* p = Panel(Key);
        if (!p) pax::RaiseRunError(35601, "Element not found");
        return BoolText(!p->isHidden());
    }
    if (GetWhat == "TvLeft_Nodes_Text") return tvLeft_->NodeText(Key);
    if (GetWhat == "TvLeft_SelectedItem_Key") return tvLeft_->SelectedKey();
    return {};
}

void frmMain::SetValue(const std::string& SetWhat, const std::string& Value, const std::string& Key) {
    auto mustPanel = [&]() {
        QLabel* p = Panel(Key);
        if (!p) pax::RaiseRunError(35601, "Element not found");
        return p;
    };
    auto mustNode = [&](const std::string& k) {
        if (!tvLeft_->Node(k)) pax::RaiseRunError(35601, "Element not found");
    };
    if (SetWhat == "SbBottom_Panels_Text") {
        mustPanel()->setText(ToQ(Value));
    } else if (SetWhat == "SbBottom_Panels_Visible") {
        mustPanel()->setVisible(IsTrue(Value));
    } else if (SetWhat == "TvLeft_Nodes_Text") {
        tvLeft_->SetNodeText(Key, Value);
    } else if (SetWhat == "TvLeft_Nodes_Expanded") {
        mustNode(Key);
        tvLeft_->SetNodeExpanded(Key, IsTrue(Value));
    } else if (SetWhat == "TvLeft_Nodes_Image") {
        mustNode(Key);
        tvLeft_->SetNodeImage(Key, Value);
    } else if (SetWhat == "TvLeft_Nodes_SelectedImage") {
        mustNode(Key);
        tvLeft_->SetNodeSelectedImage(Key, Value);
    } else if (SetWhat == "TbTop_Buttons_Enabled") {
        QAction* b = Button(Key);
        if (!b) pax::RaiseRunError(35601, "Element not found");
        b->setEnabled(IsTrue(Value));
    } else if (SetWhat == "TvLeft_SelectedItem_Key") {
        const std::string sel = tvLeft_->SelectedKey();
        if (sel.empty()) pax::RaiseRunError(91, "Object variable or With block variable not set");
        if (!tvLeft_->SetNodeKey(sel, Value)) pax::RaiseRunError(35602, "Key is not unique in collection");
    } else if (SetWhat == "TvLeft_SelectedItem_Text") {
        const std::string sel = tvLeft_->SelectedKey();
        if (sel.empty()) pax::RaiseRunError(91, "Object variable or With block variable not set");
        tvLeft_->SetNodeText(sel, Value);
    } else if (SetWhat == "TvLeft_Nodes_KeyChange") {
        mustNode(Key);
        tvLeft_->SetTag("~SeeMeExit~");
        tvLeft_->SelectNode(Key);
        tvLeft_->SetTag("");
        if (!tvLeft_->SetNodeKey(Key, Value)) pax::RaiseRunError(35602, "Key is not unique in collection");
    } else if (SetWhat == "CloseKelvo") {
        closeWithoutAsking_ = IsTrue(Value);
        isBusy_ = false;
        // The coordinator's request is answered first; the window closes
        // when the exchange has returned.
        QTimer::singleShot(0, this, [this] {
            isBusy_ = false;
            close();
        });
    }
}

void frmMain::EventFrmMainGetValue(std::string& GetWhat, std::string& Value, std::string& Key) {
    RunOpt("DBApp_EventFrmMainGetValue", [&] { Value = GetValue(GetWhat, Key); });
    if (OptStatus() != 0) HandlerFailed("DBApp_EventFrmMainGetValue", Key, true);
}

void frmMain::EventFrmMainSetValue(std::string& SetWhat, std::string& Value, std::string& Key) {
    RunOpt("DBApp_EventFrmMainSetValue", [&] { SetValue(SetWhat, Value, Key); });
    if (OptStatus() != 0) HandlerFailed("DBApp_EventFrmMainSetValue", Key, true);
}

// ---- the tree ----

void frmMain::EventFrmMainTvLeftNodesAdd(std::string& Repltive, xpTreeRelationshipConstants& Relationship,
                                         std::string& Key, std::string& Text, std::string& Image,
                                         std::string& SelectedImage) {
    RunOpt("DBApp_EventFrmMainTvLeftNodesAdd", [&] {
        if (!Repltive.empty() && !tvLeft_->Node(Repltive)) pax::RaiseRunError(35601, "Element not found");
        if (tvLeft_->Node(Key)) pax::RaiseRunError(35602, "Key is not unique in collection");
        tvLeft_->SetTag("~SeeMeExit~");
        const bool ok = tvLeft_->AddNode(Repltive, Relationship, Key, Text, Image, SelectedImage);
        tvLeft_->SetTag("");
        if (!ok) pax::RaiseRunError(35603, "Invalid key");
    });
    if (OptStatus() != 0 && settings_.SysBool("IsDebug"))
        MsgBox(Key + "\r\nRepltive=" + Repltive + "\r\n" + OptString(), 16, "DBApp_EventFrmMainTvLeftNodesAdd");
}

void frmMain::EventFrmMainTvLeftChgChildrenText(std::string& Key, int32_t& Children) {
    RunOpt("DBApp_EventFrmMainTvLeftChgChildrenText",
           [&] { tv_.ChgChildrenText(Key, std::to_string(Children), "(", ")"); });
}

void frmMain::EventFrmMainDelTVLeftNodes(std::string& Key, bool& IncludeKeyNode) {
    RunOpt("DBApp_EventFrmMainDelTVLeftNodes", [&] {
        if (!tvLeft_->Node(Key)) return;
        tvLeft_->SetTag("~SeeMeExit~");
        tv_.DelNodes(Key, IncludeKeyNode);
        tvLeft_->SetTag("");
    });
}

void frmMain::EventLoadWebDCItemsOK() {
    RunOpt("DBApp_EventLoadWebDCItemsOK", [&] {
        const auto& groups = app_->KelvoGroupItems();
        const auto& conns = app_->WebDCItems();
        tvLeft_->SetTag("~SeeMeExit~");
        // 1. Groups without open connections and closed connections go;
        //    open ones keep their nodes and what was loaded below them.
        std::vector<std::string> keys;
        for (QTreeWidgetItemIterator it(tvLeft_); *it; ++it) keys.push_back(tvLeft_->KeyOf(*it));
        for (const std::string& key : keys) {
            if (!tvLeft_->Node(key)) continue;
            const int32_t type = app_->GetTVKeyType(key);
            const auto segs = TVKeySegments(key);
            const std::string name = segs.size() > 2 ? segs[2] : std::string();
            bool drop = false;
            if (type == xpTreeViewKeyType_Group) {
                auto g = groups ? groups->TryItem(name) : nullptr;
                drop = g && g->ConnectedDCItems() == 0;
            } else if (type == xpTreeViewKeyType_DBConn) {
                auto c = conns ? conns->TryItem(name) : nullptr;
                drop = c && c->Status != xpDBConnStatus_Connected;
            }
            if (drop) tvLeft_->RemoveNode(key);
        }
        // 2. and 3. Groups and connections in store order.
        const std::string root = app_->GetTreeViewKey(xpTreeViewKeyType_Root, xpDBConnType_Kelvo);
        if (groups)
            for (const auto& g : *groups) {
                TVKeyRecords r;
                r.oGroupItem = g.get();
                const std::string key = app_->GetTreeViewKey(xpTreeViewKeyType_Group, xpDBConnType_Kelvo, r);
                if (!tvLeft_->Node(key))
                    tvLeft_->AddNode(root, kelvo::qt::xpTRC_tvwChild, key, g->GroupName, "Group", "Group");
            }
        if (conns)
            for (const auto& c : *conns) {
                const std::string key = app_->GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, c.get());
                if (tvLeft_->Node(key)) continue;
                TVKeyRecords r;
                GroupItem g;
                g.GroupName = c->GroupName;
                r.oGroupItem = &g;
                const std::string groupKey = app_->GetTreeViewKey(xpTreeViewKeyType_Group, xpDBConnType_Kelvo, r);
                if (!tvLeft_->AddNode(groupKey, kelvo::qt::xpTRC_tvwChild, key, c->DBConnName, "DBConnOffline",
                                      "DBConnOffline"))
                    app_->LogLine("EventLoadWebDCItemsOK: no group node \"" + c->GroupName + "\" for " +
                                  c->DBConnName);
            }
        // 4.
        tvLeft_->SetNodeExpanded(root, true);
        tvLeft_->SetTag("");
    });
    if (OptStatus() != 0) MsgBox(OptString(), 16, "frmMain.DBApp_EventLoadWebDCItemsOK");
}

void frmMain::EventAddNewWebDCItem(DCItem& oWebDCItem) {
    RunOpt("DBApp_EventAddNewWebDCItem", [&] {
        TVKeyRecords r;
        GroupItem g;
        g.GroupName = oWebDCItem.GroupName;
        r.oGroupItem = &g;
        const std::string groupKey = app_->GetTreeViewKey(xpTreeViewKeyType_Group, xpDBConnType_Kelvo, r);
        const std::string key = app_->GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, &oWebDCItem);
        if (!tvLeft_->AddNode(groupKey, kelvo::qt::xpTRC_tvwChild, key, oWebDCItem.DBConnName, "DBConnOffline",
                              "DBConnOffline"))
            pax::RaiseRunError(35601, "Element not found");
        // Selected the way code selects: the model reads the selection
        // when the user makes one, not inside its own operation.
        tvLeft_->SetTag("~SeeMeExit~");
        tvLeft_->SelectNode(key);
        tvLeft_->SetTag("");
    });
}

void frmMain::EventDelWebDCItem(std::string& DBConnName) {
    RunOpt("DBApp_EventDelWebDCItem", [&] { RemoveCmdTab(DBConnName); });
}

void frmMain::EventDisConnKelvo(std::string& Key, std::string& DBConnName) {
    RunOpt("DBApp_EventDisConnKelvo", [&] {
        if (tvLeft_->Node(Key)) {
            tvLeft_->SetNodeImage(Key, "DBConnOffline");
            tvLeft_->SetNodeSelectedImage(Key, "DBConnOffline");
        }
        RemoveCmdTab(DBConnName);
    });
}

// ---- the right-hand side (filled by the command window) ----

void frmMain::EventFrmMainShowRightDBConnInf(bool& IsSetFocus) {
    RunOpt("DBApp_EventFrmMainShowRightDBConnInf", [&] { ShowRightView(IsSetFocus); });
}

void frmMain::EventFrmMainSetCurrRightView(xpRightView& CurrRightView) {
    RunOpt("DBApp_EventFrmMainSetCurrRightView", [&] { app_->SetCurrRight(xpCR_CurrRightView, "", CurrRightView); });
}

void frmMain::EventFrmMainOptTsCmdClick() {
    RunOpt("DBApp_EventFrmMainOptTsCmdClick", [&] { ArrangeWindowNow(); });
}
