// The message box of the small editing windows: prompt, buttons and icon
// as 0 OK, 4 Yes/No, +16 error, +32 question, +48 warning, +64
// information, +256 second button default; title. Returns 6 for Yes, 7
// for No, 1 for OK.
#pragma once

#include <string>

class QWidget;

int KelvoMsgBox(QWidget* parent, const std::string& prompt, int buttons, const std::string& title);

// The window a box stood over takes the keyboard again once the box is
// gone. Without that (no window manager to hand it back, or one that does
// not), a field that keeps the focus after a refused value gets no focus
// events: leaving it would not check the next value typed.
void KelvoReactivate(QWidget* parent);
