/*
 * Gives a text box a drop-down completion list: CompletionMatches filters the stored entries by
 * what was typed, and IETextItem moves the matches between the bound text box and list box as
 * keys, clicks, mouse moves and focus changes arrive. Each event handler runs its work through
 * RunOpt and changes controls under a TagGuard. The handlers share shown_, downEntry_ (the list
 * was entered with the Down key), caretToEnd_ and topIndex_. BindControl must come first, since
 * every handler needs the bound controls.
 */
#include "IETextItem.h"

#include <algorithm>
#include <cmath>

#include "paxFile.h"
#include "paxText.h"

namespace kelvo::ui {

namespace {
bool StartsWith(std::string_view s, std::string_view head) {
    return s.size() >= head.size() && s.compare(0, head.size(), head) == 0;
}
}  // namespace

std::vector<std::string> CompletionMatches(const std::vector<std::string>& entries, const std::string& Typed,
                                           bool IsUrl) {
    const std::string t = pax::Trim(Typed);
    std::vector<std::string> out;
    for (const std::string& e : entries) {
        bool hit = StartsWith(e, t);
        if (!hit && IsUrl) {
            const std::string scheme = pax::LCase(pax::GetURLPart(e, xpURLPart_Protocol));
            const std::string trimmed = pax::Trim(e);
            if (!scheme.empty() && trimmed.size() >= scheme.size() + 3)
                hit = StartsWith(std::string_view(trimmed).substr(scheme.size() + 3), t);
        }
        if (hit) out.push_back(e);
    }
    return out;
}

std::string LeaveUrlText(const std::string& text) {
    std::string t = pax::Trim(text);
    if (pax::GetURLPart(t, xpURLPart_Protocol).empty()) t = "http://" + t;
    return t;
}

}  // namespace kelvo::ui

using namespace kelvo::ui;

namespace {
// The controls' own events are ignored while the wrapper changes them.
class TagGuard {
public:
    // For a null control, set_ is cleared so the destructor restores nothing.
    template <class C>
    explicit TagGuard(C* c) : set_([c](const std::string& t) { c->SetTag(t); }) {
        if (c) {
            old_ = c->Tag();
            c->SetTag(kSeeMeExit);
        } else {
            set_ = nullptr;
        }
    }
    ~TagGuard() {
        if (set_) set_(old_);
    }
    TagGuard(const TagGuard&) = delete;
    TagGuard& operator=(const TagGuard&) = delete;

private:
    std::function<void(const std::string&)> set_;
    std::string old_;
};
}  // namespace

IETextItem::IETextItem() : pax::paxOptResult("IETextItem") {}

// The controls stop calling back into this object once it is gone.
IETextItem::~IETextItem() {
    if (txt_) txt_->SetEvents(nullptr);
    if (lst_) lst_->SetEvents(nullptr);
}

// The old controls are detached before the new ones are attached, and the list starts hidden with
// the shared state reset.
void IETextItem::BindControl(UiTextBox* oTextBox, UiListBox* oListBox) {
    RunOpt("BindControl", [&] {
        if (txt_) txt_->SetEvents(nullptr);
        if (lst_) lst_->SetEvents(nullptr);
        txt_ = oTextBox;
        lst_ = oListBox;
        if (txt_) txt_->SetEvents(this);
        if (lst_) {
            lst_->SetEvents(this);
            lst_->SetVisible(false);
        }
        shown_ = false;
        downEntry_ = false;
    });
}

void IETextItem::ClearList() { entries_.clear(); }

void IETextItem::AddList(const std::string& ListName) { entries_.push_back(ListName); }

// Equal text is not written again, so no change event follows it.
void IETextItem::SetBoxText(const std::string& text) {
    if (!txt_ || txt_->Text() == text) return;
    TagGuard g(txt_);
    txt_->SetText(text);
}

void IETextItem::ShowList(bool onChange) {
    if (!txt_ || !lst_) return;
    const std::string text = txt_->Text();
    // On a change, text that already equals an entry hides the list; a double-click (onChange
    // false) still lists every match.
    if (onChange && std::find(entries_.begin(), entries_.end(), text) != entries_.end()) {
        lst_->SetVisible(false);
        return;
    }
    const std::vector<std::string> hits = CompletionMatches(entries_, text, IsUrl);
    TagGuard g(lst_);
    lst_->Clear();
    for (const std::string& h : hits) lst_->AddItem(h);
    if (hits.empty()) {
        lst_->SetVisible(false);
        return;
    }
    // The list opens just below the box at the box's width, with a height of at least 1.
    lst_->Move(txt_->Left(), txt_->Top() + txt_->Height(), txt_->Width(), std::max(ListBoxHeight / 15, 1));
    lst_->SetVisible(true);
    lst_->SetTopIndex(0);
    lst_->SetListIndex(0);
    topIndex_ = 0;
    shown_ = true;
}

void IETextItem::Accept() {
    if (!txt_ || !lst_) return;
    TagGuard g(lst_);
    const bool visible = lst_->Visible();
    // A hidden list counts as having no selection.
    const int32_t idx = visible ? lst_->ListIndex() : -1;
    const int32_t count = visible ? lst_->ListCount() : 0;
    downEntry_ = false;
    if (idx >= 0) {
        SetBoxText(lst_->List(idx));
        caretToEnd_ = true;
        txt_->SetFocus();
        lst_->SetVisible(false);
    }
    // The focus moves on when nothing was chosen or the list held at most one entry; otherwise it
    // stays in the box with the caret at the end.
    if (idx < 0 || count <= 1) txt_->FocusNext();
}

void IETextItem::txt_Change() {
    if (TxtGuarded()) return;
    RunOpt("txt_Change", [&] { ShowList(true); });
}

void IETextItem::txt_DblClick() {
    if (TxtGuarded()) return;
    RunOpt("txt_DblClick", [&] { ShowList(false); });
}

void IETextItem::txt_KeyUp(int16_t& KeyCode, int16_t /*Shift*/) {
    if (TxtGuarded() || !lst_) return;
    RunOpt("txt_KeyUp", [&] {
        if (!shown_) ShowList(false);
        // Down opens the list for the keyboard; lst_GotFocus then moves the selection from the
        // first entry to the second.
        if (KeyCode == ctlKey_Down && lst_->Visible()) {
            downEntry_ = true;
            lst_->SetFocus();
        } else if (KeyCode == ctlKey_Return) {
            if (lst_->Visible()) {
                const int32_t idx = lst_->ListIndex();
                if (idx >= 0 && !pax::Trim(lst_->List(idx)).empty()) {
                    SetBoxText(lst_->List(idx));
                    txt_->SetSel(txt_->TextLength(), 0);
                }
            }
            Accept();
        }
    });
}

void IETextItem::txt_GotFocus() {
    if (TxtGuarded()) return;
    // After Accept the caret goes to the end; any other entry into the box selects all of its
    // text.
    if (caretToEnd_) {
        caretToEnd_ = false;
        txt_->SetSel(txt_->TextLength(), 0);
    } else {
        txt_->SetSel(0, txt_->TextLength());
    }
}

void IETextItem::txt_LostFocus() {
    if (TxtGuarded()) return;
    RunOpt("txt_LostFocus", [&] {
        std::string t = pax::Trim(txt_->Text());
        // A URL box gets its scheme filled in as the focus leaves it.
        if (IsUrl) t = LeaveUrlText(t);
        SetBoxText(t);
        // A click into the list moves the focus there first; the list must
        // stay for the click to land on it.
        if (lst_ && !downEntry_ && !lst_->HasFocus()) {
            TagGuard g(lst_);
            lst_->SetVisible(false);
        }
    });
}

void IETextItem::lst_KeyUp(int16_t& KeyCode, int16_t /*Shift*/) {
    if (LstGuarded()) return;
    if (KeyCode == ctlKey_Return || KeyCode == ctlKey_Space) RunOpt("lst_KeyUp", [&] { Accept(); });
}

void IETextItem::lst_MouseUp(int16_t /*Button*/, int16_t /*Shift*/, float /*X*/, float /*Y*/) {
    if (LstGuarded() || !lst_->Visible()) return;
    RunOpt("lst_MouseUp", [&] { Accept(); });
}

void IETextItem::lst_MouseMove(int16_t /*Button*/, int16_t /*Shift*/, float /*X*/, float Y) {
    if (LstGuarded() || !lst_->Visible()) return;
    RunOpt("lst_MouseMove", [&] {
        const int32_t count = lst_->ListCount();
        const int32_t ih = lst_->ItemHeight();
        if (count <= 0 || ih <= 0) return;
        // Visible rows: height 150 with 15-pixel items gives 10. A pointer within half an item of
        // the top or bottom edge scrolls one row, but only while rows remain in that direction.
        const int32_t rows = std::max(1, static_cast<int32_t>(std::lround(static_cast<double>(lst_->Height()) / ih)));
        topIndex_ = lst_->TopIndex();
        if (Y < ih / 2.0 && topIndex_ > 0) --topIndex_;
        else if (Y > lst_->Height() - ih / 2.0 && topIndex_ + rows < count) ++topIndex_;
        TagGuard g(lst_);
        lst_->SetTopIndex(topIndex_);
        // The row under the pointer: top 3 and Y 40 give 3 + floor(40/15) = 5, held within the
        // list.
        const int32_t idx = std::clamp(topIndex_ + static_cast<int32_t>(std::floor(Y / ih)), 0, count - 1);
        if (idx != lst_->ListIndex()) lst_->SetListIndex(idx);
        SetBoxText(lst_->List(idx));
    });
}

void IETextItem::lst_GotFocus() {
    if (LstGuarded()) return;
    RunOpt("lst_GotFocus", [&] {
        // Entered with Down and more than one entry: advance one row, never past the last; any
        // other entry into the list takes the current row at once.
        if (downEntry_ && lst_->ListCount() > 1) {
            TagGuard g(lst_);
            lst_->SetListIndex(std::min(lst_->ListIndex() + 1, lst_->ListCount() - 1));
        } else {
            Accept();
        }
    });
}

void IETextItem::lst_LostFocus() {
    if (LstGuarded() || !lst_->Visible()) return;
    RunOpt("lst_LostFocus", [&] {
        // The user put the focus somewhere else: take the entry, but leave
        // the focus where it went.
        TagGuard g(lst_);
        const int32_t idx = lst_->ListIndex();
        if (idx >= 0) SetBoxText(lst_->List(idx));
        lst_->SetVisible(false);
        downEntry_ = false;
    });
}
