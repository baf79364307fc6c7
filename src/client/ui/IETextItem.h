// A text box with a completion list, like a browser's address bar: while
// the user types, the entries that begin with the typed text drop down
// below the box. Serves the URL box of the connection dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "UiControls.h"
#include "paxErr.h"

namespace kelvo::ui {
// The entries that complete Typed: those whose first characters equal it
// (letter case counts) or, for URLs, whose part after "scheme://" does.
// Typed is trimmed first; an empty text matches every entry.
std::vector<std::string> CompletionMatches(const std::vector<std::string>& entries, const std::string& Typed,
                                           bool IsUrl);
// The text a URL box keeps when it is left: trimmed, with "http://" in
// front unless it starts with ftp://, http:// or https://.
std::string LeaveUrlText(const std::string& text);
}  // namespace kelvo::ui

class IETextItem : public pax::paxOptResult, private UiTextBoxEvents, private UiListBoxEvents {
public:
    IETextItem();
    ~IETextItem() override;
    IETextItem(const IETextItem&) = delete;
    IETextItem& operator=(const IETextItem&) = delete;

    bool IsUrl = false;
    // Height of the dropped list in twips (15 twips to a pixel).
    int32_t ListBoxHeight = 1000;

    void BindControl(UiTextBox* oTextBox, UiListBox* oListBox);
    void ClearList();
    void AddList(const std::string& ListName);
    const std::vector<std::string>& Entries() const noexcept { return entries_; }

private:
    void txt_Change() override;
    void txt_KeyUp(int16_t& KeyCode, int16_t Shift) override;
    void txt_GotFocus() override;
    void txt_LostFocus() override;
    void txt_DblClick() override;
    void lst_KeyUp(int16_t& KeyCode, int16_t Shift) override;
    void lst_MouseMove(int16_t Button, int16_t Shift, float X, float Y) override;
    void lst_MouseUp(int16_t Button, int16_t Shift, float X, float Y) override;
    void lst_GotFocus() override;
    void lst_LostFocus() override;

    bool TxtGuarded() const { return !txt_ || txt_->Tag() == kSeeMeExit; }
    bool LstGuarded() const { return !lst_ || lst_->Tag() == kSeeMeExit; }
    void ShowList(bool onChange);
    void Accept();
    void SetBoxText(const std::string& text);

    UiTextBox* txt_ = nullptr;
    UiListBox* lst_ = nullptr;
    std::vector<std::string> entries_;
    bool downEntry_ = false;
    bool caretToEnd_ = false;
    bool shown_ = false;
    int32_t topIndex_ = 0;
};
