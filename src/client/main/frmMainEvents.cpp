// The application object's events as the main window handles them: each
// runs under the handler convention and goes to the pane it is about.
#include <QAction>
#include <QLabel>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include "CmdPane.h"
#include "CommandBar.h"
#include "DCItem.h"
#include "QtControls.h"
#include "TreePane.h"
#include "frmMain.h"
#include "paxRunError.h"
#include "paxText.h"

using namespace kelvo::frame;
using kelvo::qt::FromQ;
using kelvo::qt::ToQ;

namespace {

using pax::BoolText;

bool IsTrue(const std::string& v) {
    try {
        return pax::ZoCBool(pax::Trim(v));
    } catch (...) {
        return false;
    }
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
    std::string value;
    if (tree_->GetValue(GetWhat, Key, value)) return value;
    if (GetWhat == "IsBusy") return BoolText(isBusy_);
    if (GetWhat == "RunIsCancel") return BoolText(runIsCancel_);
    if (GetWhat == "RtbCmd_SelText") return cmd_->SelText();
    if (GetWhat == "RtbCmd_Text") return cmd_->Text();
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
    return {};
}

void frmMain::SetValue(const std::string& SetWhat, const std::string& Value, const std::string& Key) {
    if (tree_->SetValue(SetWhat, Value, Key)) return;
    auto mustPanel = [&]() {
        QLabel* p = Panel(Key);
        if (!p) pax::RaiseRunError(35601, "Element not found");
        return p;
    };
    if (SetWhat == "SbBottom_Panels_Text") {
        mustPanel()->setText(ToQ(Value));
        // Set for itself (the selected object's text), not by a step.
        stepPanels_.erase(FromQ(mustPanel()->property("panelKey").toString()));
    } else if (SetWhat == "SbBottom_Panels_Visible") {
        mustPanel()->setVisible(IsTrue(Value));
    } else if (SetWhat == "TbTop_Buttons_Enabled") {
        // Through the command bar, so that a button whose command is not
        // built yet stays off.
        if (!Button(Key)) pax::RaiseRunError(35601, "Element not found");
        bar_->SetButtonEnabled(Key, IsTrue(Value));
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
    RunOpt("DBApp_EventFrmMainTvLeftNodesAdd",
           [&] { tree_->NodesAdd(Repltive, Relationship, Key, Text, Image, SelectedImage); });
    if (OptStatus() != 0 && settings_.SysBool("IsDebug"))
        MsgBox(Key + "\r\nRepltive=" + Repltive + "\r\n" + OptString(), 16, "DBApp_EventFrmMainTvLeftNodesAdd");
}

void frmMain::EventFrmMainTvLeftChgChildrenText(std::string& Key, int32_t& Children) {
    RunOpt("DBApp_EventFrmMainTvLeftChgChildrenText", [&] { tree_->ChgChildrenText(Key, Children); });
}

void frmMain::EventFrmMainDelTVLeftNodes(std::string& Key, bool& IncludeKeyNode) {
    RunOpt("DBApp_EventFrmMainDelTVLeftNodes", [&] { tree_->DelNodes(Key, IncludeKeyNode); });
}

void frmMain::EventLoadWebDCItemsOK() {
    RunOpt("DBApp_EventLoadWebDCItemsOK", [&] { tree_->ShowStore(); });
    if (OptStatus() != 0) MsgBox(OptString(), 16, "frmMain.DBApp_EventLoadWebDCItemsOK");
}

void frmMain::EventAddNewWebDCItem(DCItem& oWebDCItem) {
    RunOpt("DBApp_EventAddNewWebDCItem", [&] { tree_->AddConnection(oWebDCItem); });
}

void frmMain::EventDelWebDCItem(std::string& DBConnName) {
    RunOpt("DBApp_EventDelWebDCItem", [&] { RemoveCmdTab(DBConnName); });
}

void frmMain::EventDisConnKelvo(std::string& Key, std::string& DBConnName) {
    RunOpt("DBApp_EventDisConnKelvo", [&] {
        // What the editor shows of the connection stays with its script.
        if (auto e = EditorConn(); e && e->DBConnName == DBConnName) {
            StoreEditorScript();
            if (cmd_->Editor()->document()->isModified()) e->CurrSQLFileItem->IsChgText = true;
        }
        tree_->ShowDisconnected(Key);
        // Nothing read through a closed connection stays on screen: its
        // subtree goes (the next connect reads it again) and so does a
        // result or table of it in the grid.
        tree_->DelNodes(Key, false);
        if (rightGridDCName_ == DBConnName) ClearGrid();
        RemoveCmdTab(DBConnName);
    });
}

// ---- the right-hand side (filled by the command window) ----

void frmMain::EventFrmMainShowRightDBConnInf(bool& IsSetFocus) {
    RunOpt("DBApp_EventFrmMainShowRightDBConnInf", [&] { ShowRightDBConnInf(IsSetFocus); });
}

void frmMain::EventFrmMainSetCurrRightView(xpRightView& CurrRightView) {
    RunOpt("DBApp_EventFrmMainSetCurrRightView", [&] { SetCurrRightView(CurrRightView); });
}

void frmMain::EventFrmMainOptTsCmdClick() {
    RunOpt("DBApp_EventFrmMainOptTsCmdClick", [&] {
        ArrangeWindowNow();
        OptTsCmdClick();
    });
}
