// The events the application object raises to its host window, in slot
// order. Every argument is passed by reference so that the handler can hand
// values back. The model never touches a window: whatever the window must
// show, ask or change travels through these events.
//
// Values of EventFrmMainGetValue / EventFrmMainSetValue travel as text;
// booleans as "True" or "False".
#pragma once

#include <cstdint>
#include <string>

#include "KelvoModelTypes.h"

class DCItem;

class DBAppEvents {
public:
    virtual ~DBAppEvents() = default;

    // 1. A line for the message pane.
    virtual void EventFrmMainSayMessage(xpMsgType& MsgType, std::string& MsgText, bool& IsCrlf, bool& IsTime,
                                        bool& IsShowMsg) {
        (void)MsgType, (void)MsgText, (void)IsCrlf, (void)IsTime, (void)IsShowMsg;
    }
    // 2. The run status of the status bar.
    virtual void EventFrmMainSayLetRunStatus(xpRunStatus& lRunStatus, std::string& OtherInf, std::string& OtherInf1) {
        (void)lRunStatus, (void)OtherInf, (void)OtherInf1;
    }
    // 3. The elapsed-time display.
    virtual void EventFrmMainSayUseTime(xpSayUseTime& Opt) { (void)Opt; }
    // 4. The tree's menus for the selected node.
    virtual void EventFrmMainOptMenuForTvLeft(bool& IsShowRightMenu) { (void)IsShowRightMenu; }
    // 5. A result arrived; refresh the right-hand pane.
    virtual void EventFrmMainShowRightDBConnInf(bool& IsSetFocus) { (void)IsSetFocus; }
    // 6. The model reads a state of the window.
    virtual void EventFrmMainGetValue(std::string& GetWhat, std::string& Value, std::string& Key) {
        (void)GetWhat, (void)Value, (void)Key;
    }
    // 7. The model changes a state of the window.
    virtual void EventFrmMainSetValue(std::string& SetWhat, std::string& Value, std::string& Key) {
        (void)SetWhat, (void)Value, (void)Key;
    }
    // 8. A connection definition was removed in this window.
    virtual void EventDelWebDCItem(std::string& DBConnName) { (void)DBConnName; }
    // 9. The node Key loses its children (and itself when IncludeKeyNode).
    virtual void EventFrmMainDelTVLeftNodes(std::string& Key, bool& IncludeKeyNode) {
        (void)Key, (void)IncludeKeyNode;
    }
    // 10. The definitions were loaded.
    virtual void EventLoadWebDCItemsOK() {}
    // 11. Declared for the host; the model does not raise it.
    virtual void EventKelvoConnRename() {}
    // 12. Declared for the host; the model does not raise it.
    virtual void EventDoSort(std::string& Value) { (void)Value; }
    // 13. A start-up step finished.
    virtual void EventFrmSplashShowStep() {}
    // 14. A connection passes step 1 to 5 of connecting: 1 asks for the
    // login (IsExitSub: the user gave up; IsChgInf: saved data changed;
    // IsReLogin: ask again), 2 offers the gateway-script upgrade (IsReLogin
    // to retry, or a text in OptString to stop), 3 to 5 let the window show
    // the open connection. A host without a login dialog gives up at step 1.
    virtual void EventConnKelvo(DCItem& oWebDCItem, int32_t& Step, bool& IsReLogin, bool& IsChgInf, bool& IsExitSub,
                                std::string& OptString) {
        (void)oWebDCItem, (void)IsChgInf, (void)OptString;
        if (Step == 1) IsReLogin = false, IsExitSub = true;
    }
    // 15. A connection definition was added in this window.
    virtual void EventAddNewWebDCItem(DCItem& oWebDCItem) { (void)oWebDCItem; }
    // 16. The right-hand pane switches to a view.
    virtual void EventFrmMainSetCurrRightView(xpRightView& CurrRightView) { (void)CurrRightView; }
    // 17. A connection was closed; Key is its tree key.
    virtual void EventDisConnKelvo(std::string& Key, std::string& DBConnName) { (void)Key, (void)DBConnName; }
    // 18. The command-window tabs are to be re-evaluated.
    virtual void EventFrmMainOptTsCmdClick() {}
    // 19. A tree node is added relative to the node Repltive.
    virtual void EventFrmMainTvLeftNodesAdd(std::string& Repltive, xpTreeRelationshipConstants& Relationship,
                                            std::string& Key, std::string& Text, std::string& Image,
                                            std::string& SelectedImage) {
        (void)Repltive, (void)Relationship, (void)Key, (void)Text, (void)Image, (void)SelectedImage;
    }
    // 20. The child count shown in a node's text changes.
    virtual void EventFrmMainTvLeftChgChildrenText(std::string& Key, int32_t& Children) { (void)Key, (void)Children; }
    // 21. A menu group is disabled while work runs.
    virtual void EventFrmMainDisableMenu(xpMenu& lMenu) { (void)lMenu; }
    // 22. A message box; Buttons in the platform's style codes (16 error,
    // 48 warning, 64 information, with the button sets); MsgBoxRes returns
    // the button pressed.
    virtual void EventMsgBox(std::string& Prompt, int32_t& Buttons, std::string& Title, int32_t& MsgBoxRes) {
        (void)Prompt, (void)Buttons, (void)Title, (void)MsgBoxRes;
    }
    // 23. One line of text from the user.
    virtual void EventInputBox(std::string& Prompt, std::string& Title, std::string& Default, int32_t& XPos,
                               int32_t& YPos, std::string& InputBoxRes) {
        (void)Prompt, (void)Title, (void)Default, (void)XPos, (void)YPos, (void)InputBoxRes;
    }
};
