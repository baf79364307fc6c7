/*
 * Wraps a tree control by registering itself as the control's event receiver, detaching from any
 * previously bound tree first and in the destructor. Expand and collapse only set public flags,
 * with the collapsed key kept, which the owner reads; UseNowCollapseNode clears only the collapse
 * ones. Ctrl+C/V key-ups and mouse-ups are passed to the events object, and every event is ignored
 * while no tree is bound or its tag is kSeeMeExit.
 */
#include "ZoTreeViewItem.h"

namespace kelvo::ui {

std::string ChildCountText(const std::string& Text, const std::string& Children, const std::string& LeftSign,
                           const std::string& RightSign) {
    std::string rest = Text;
    // A group is looked for only when both signs are non-empty and the text ends in RightSign with
    // room for both signs.
    const bool closes = !LeftSign.empty() && !RightSign.empty() && rest.size() >= LeftSign.size() + RightSign.size() &&
                        rest.compare(rest.size() - RightSign.size(), RightSign.size(), RightSign) == 0;
    if (closes) {
        const std::size_t inner = rest.size() - RightSign.size();
        // The search starts at the last place LeftSign could begin before the right sign: for
        // "Orders(12)" inner is 9 and open is 6.
        const std::size_t open = rest.rfind(LeftSign, inner - LeftSign.size());
        // At least one character must lie between the signs, so "a()" keeps its brackets and gets
        // the count appended.
        if (open != std::string::npos && open + LeftSign.size() < inner) {
            bool digits = true;
            for (std::size_t i = open + LeftSign.size(); i < inner; ++i)
                if (rest[i] < '0' || rest[i] > '9') digits = false;
            // Only an all-digit group is cut: with Children "15", "Orders(12)" becomes
            // "Orders(15)" and "f(x)" becomes "f(x)(15)".
            if (digits) rest.resize(open);
        }
    }
    return rest + LeftSign + Children + RightSign;
}

}  // namespace kelvo::ui

ZoTreeViewItem::ZoTreeViewItem() : pax::paxOptResult("ZoTreeViewItem") {}

ZoTreeViewItem::~ZoTreeViewItem() {
    if (tv_) tv_->SetEvents(nullptr);
}

void ZoTreeViewItem::BindControl(UiTreeView* oTreeView) {
    RunOpt("BindControl", [&] {
        if (tv_) tv_->SetEvents(nullptr);
        tv_ = oTreeView;
        if (tv_) tv_->SetEvents(this);
    });
}

void ZoTreeViewItem::UseNowCollapseNode() {
    IsNowCollapse = false;
    NowCollapseNodeKey.clear();
}

void ZoTreeViewItem::DelNodes(const std::string& Key, bool IncludeKeyNode) {
    // Any failure (an unknown key among them) ends the removal silently.
    try {
        if (!tv_) return;
        while (tv_->Children(Key) > 0) tv_->RemoveNode(tv_->FirstChildKey(Key));
        if (IncludeKeyNode) tv_->RemoveNode(Key);
    } catch (...) {
    }
}

void ZoTreeViewItem::ChgChildrenText(const std::string& Key, const std::string& Children,
                                     const std::string& LeftSign, const std::string& RightSign) {
    RunOpt("ChgChildrenText", [&] {
        try {
            if (!tv_) Fail("No tree bound");
            tv_->SetNodeText(Key, kelvo::ui::ChildCountText(tv_->NodeText(Key), Children, LeftSign, RightSign));
        } catch (const std::exception& e) {
            if (ShowError) ShowError(std::string(e.what()) + "\r\n" + Key, "ChgChildrenText");
            // Rethrown after the message so that RunOpt still receives the failure.
            throw;
        }
    });
}

void ZoTreeViewItem::tv_Expand(const std::string&) {
    if (Guarded()) return;
    IsNowExpand = true;
}

void ZoTreeViewItem::tv_Collapse(const std::string& Key) {
    if (Guarded()) return;
    IsNowCollapse = true;
    NowCollapseNodeKey = Key;
}

void ZoTreeViewItem::tv_KeyUp(int16_t& KeyCode, int16_t Shift) {
    if (Guarded() || !events_ || !(Shift & ctlShift_Ctrl)) return;
    if (KeyCode == ctlKey_C) events_->CopyCells();
    else if (KeyCode == ctlKey_V) events_->PasteCells();
}

void ZoTreeViewItem::tv_MouseUp(int16_t Button, int16_t Shift, float X, float Y) {
    if (Guarded() || !events_) return;
    // Any button value with the right-button bit set goes to RighClick; every other one goes to
    // LeftClick.
    if (Button & ctlButton_Right) events_->RighClick(Button, Shift, X, Y);
    else events_->LeftClick(Button, Shift, X, Y);
}
