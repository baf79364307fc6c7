// The modal boxes the object model and the window ask for, as Qt dialogs:
// a message box described by the platform's style flags (button set, icon,
// preselected button) that answers the platform's button codes, and an
// input box. What the flags mean lives in FrmMainLogic (DecodeMsgBoxFlags
// and its neighbours); this only shows them.
#pragma once

#include <cstdint>
#include <string>

class QWidget;

namespace kelvo::frame {

// Shows the box modally over parent; the pressed button's code (1 OK,
// 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No). Closing the box
// answers what Escape would.
int32_t ShowMsgBox(QWidget* parent, const std::string& Prompt, int32_t Buttons, const std::string& Title);
// The text typed, or the empty text when the box was cancelled.
std::string ShowInputBox(QWidget* parent, const std::string& Prompt, const std::string& Title,
                         const std::string& Default);

}  // namespace kelvo::frame
