// The message box of the small editing windows: prompt, buttons and icon
// as 0 OK, 4 Yes/No, +16 error, +32 question, +48 warning, +64
// information, +256 second button default; title. Returns 6 for Yes, 7
// for No, 1 for OK.
#pragma once

#include <string>

class QWidget;

int KelvoMsgBox(QWidget* parent, const std::string& prompt, int buttons, const std::string& title);
