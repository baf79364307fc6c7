/*
 * Shows a modal message box whose icon, buttons and default button come from the decoded platform
 * flags, and returns the platform code of the button pressed. It also shows a one-line text input
 * box.
 */
#include "FrmDialogs.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <map>

#include "FrmMainLogic.h"
#include "KelvoMsgBox.h"
#include "QtControls.h"
#include "paxText.h"

using kelvo::qt::FromQ;
using kelvo::qt::ToQ;

namespace kelvo::frame {

int32_t ShowMsgBox(QWidget* parent, const std::string& Prompt, int32_t Buttons, const std::string& Title) {
    const MsgBoxSpec spec = DecodeMsgBoxFlags(Buttons);
    QMessageBox box(parent);
    box.setWindowTitle(ToQ(Title));
    // Prompts use CRLF line ends, and the Qt text wants bare LF.
    box.setText(ToQ(pax::ReplaceAll(Prompt, "\r\n", "\n")));
    box.setIcon(spec.Icon == 16   ? QMessageBox::Critical
                : spec.Icon == 32 ? QMessageBox::Question
                : spec.Icon == 48 ? QMessageBox::Warning
                : spec.Icon == 64 ? QMessageBox::Information
                                  : QMessageBox::NoIcon);
    // The buttons are added in the order MsgBoxButtonCodes lists them. DefaultIndex is a position
    // in that list, not a button code.
    const auto codes = MsgBoxButtonCodes(spec.ButtonSet);
    // Maps each added Qt button back to the platform code it stands for.
    std::map<QAbstractButton*, int32_t> code;
    QAbstractButton* escape = nullptr;
    const int32_t escCode = MsgBoxEscapeCode(spec.ButtonSet);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        QMessageBox::StandardButton sb = QMessageBox::Ok;
        switch (codes[i]) {
        case 1: sb = QMessageBox::Ok; break;
        case 2: sb = QMessageBox::Cancel; break;
        case 3: sb = QMessageBox::Abort; break;
        case 4: sb = QMessageBox::Retry; break;
        case 5: sb = QMessageBox::Ignore; break;
        case 6: sb = QMessageBox::Yes; break;
        case 7: sb = QMessageBox::No; break;
        }
        QAbstractButton* b = box.addButton(sb);
        code[b] = codes[i];
        if (static_cast<int32_t>(i) == spec.DefaultIndex) box.setDefaultButton(static_cast<QPushButton*>(b));
        if (codes[i] == escCode) escape = b;
    }
    box.setEscapeButton(escape);
    box.exec();
    KelvoReactivate(parent);
    // clickedButton is not in the map when the box is closed another way, so the answer is then
    // escCode.
    auto it = code.find(box.clickedButton());
    return it == code.end() ? escCode : it->second;
}

std::string ShowInputBox(QWidget* parent, const std::string& Prompt, const std::string& Title,
                         const std::string& Default) {
    bool ok = false;
    const QString t = QInputDialog::getText(parent, ToQ(Title), ToQ(pax::ReplaceAll(Prompt, "\r\n", "\n")),
                                            QLineEdit::Normal, ToQ(Default), &ok);
    // A cancelled box and an empty confirmed entry both give the empty text.
    return ok ? FromQ(t) : std::string();
}

}  // namespace kelvo::frame
