// The tree wrapper: turns the tree control's raw events into a few events
// of its own, remembers the last collapse, and removes nodes and shows
// child counts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "UiControls.h"
#include "paxErr.h"

namespace kelvo::ui {
// A node text with the child count in it: a trailing LeftSign + digits +
// RightSign group is replaced, otherwise the count is appended. Brackets
// that are part of the name ("f(x)", "a(b)c") are left alone.
std::string ChildCountText(const std::string& Text, const std::string& Children, const std::string& LeftSign,
                           const std::string& RightSign);
}  // namespace kelvo::ui

class ZoTreeViewItemEvents {
public:
    virtual ~ZoTreeViewItemEvents() = default;
    virtual void CopyCells() {}
    virtual void PasteCells() {}
    virtual void RighClick(int16_t /*Button*/, int16_t /*Shift*/, float /*X*/, float /*Y*/) {}
    virtual void LeftClick(int16_t /*Button*/, int16_t /*Shift*/, float /*X*/, float /*Y*/) {}
};

class ZoTreeViewItem : public pax::paxOptResult, private UiTreeViewEvents {
public:
    ZoTreeViewItem();
    ~ZoTreeViewItem() override;
    ZoTreeViewItem(const ZoTreeViewItem&) = delete;
    ZoTreeViewItem& operator=(const ZoTreeViewItem&) = delete;

    void SetEvents(ZoTreeViewItemEvents* events) { events_ = events; }
    // Shows a failure of ChgChildrenText (text, title); silent without one.
    std::function<void(const std::string&, const std::string&)> ShowError;

    void BindControl(UiTreeView* oTreeView);
    bool IsNowExpand = false;
    bool IsNowCollapse = false;
    std::string NowCollapseNodeKey;
    void UseNowCollapseNode();
    void DelNodes(const std::string& Key, bool IncludeKeyNode);
    void ChgChildrenText(const std::string& Key, const std::string& Children, const std::string& LeftSign,
                         const std::string& RightSign);

private:
    void tv_Expand(const std::string& Key) override;
    void tv_Collapse(const std::string& Key) override;
    void tv_KeyUp(int16_t& KeyCode, int16_t Shift) override;
    void tv_MouseUp(int16_t Button, int16_t Shift, float X, float Y) override;
    bool Guarded() const { return !tv_ || tv_->Tag() == kSeeMeExit; }

    UiTreeView* tv_ = nullptr;
    ZoTreeViewItemEvents* events_ = nullptr;
};
