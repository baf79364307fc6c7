/*
 * Adapts Qt widgets to the control interface the editing code uses: a line edit, a combo box and a
 * list widget. Each is placed in the coordinates of a chosen parent and reports its key, focus and
 * mouse events to an events_ sink as txt_, cbo_ and lst_ calls. Event filters installed in each
 * constructor do the forwarding, translating Qt keys, modifiers and buttons into ctl codes through
 * KeyCode, ShiftBits and ButtonBits. Focus changes caused by window activation or pop-ups are not
 * reported. Strings convert as UTF-8.
 */
#include "QtControls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>

namespace kelvo::qt {

// Qt stacks override cursors, so nested BusyPointers each push one wait cursor and pop it when
// they leave scope.
BusyPointer::BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyPointer::~BusyPointer() { QApplication::restoreOverrideCursor(); }


// A key with no ctl code gives 0, which every caller below treats as nothing to report.
int16_t KeyCode(const QKeyEvent* e) {
    const int k = e->key();
    switch (k) {
    case Qt::Key_Backspace:
        return ctlKey_Back;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return ctlKey_Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ctlKey_Return;
    case Qt::Key_Escape:
        return ctlKey_Escape;
    case Qt::Key_Space:
        return ctlKey_Space;
    case Qt::Key_PageUp:
        return ctlKey_PageUp;
    case Qt::Key_PageDown:
        return ctlKey_PageDown;
    case Qt::Key_End:
        return ctlKey_End;
    case Qt::Key_Home:
        return ctlKey_Home;
    case Qt::Key_Left:
        return ctlKey_Left;
    case Qt::Key_Up:
        return ctlKey_Up;
    case Qt::Key_Right:
        return ctlKey_Right;
    case Qt::Key_Down:
        return ctlKey_Down;
    case Qt::Key_Delete:
        return ctlKey_Delete;
    default:
        break;
    }
    // Letters map to upper-case character codes whatever Shift says: Qt::Key_C gives 'C', 67.
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<int16_t>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<int16_t>('0' + (k - Qt::Key_0));
    // F1 gives 112 and F12 gives 123; F13 and above give 0.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return static_cast<int16_t>(112 + (k - Qt::Key_F1));
    return 0;
}

int16_t ShiftBits(Qt::KeyboardModifiers m) {
    int16_t s = 0;
    if (m & Qt::ShiftModifier) s |= ctlShift_Shift;
    if (m & Qt::ControlModifier) s |= ctlShift_Ctrl;
    if (m & Qt::AltModifier) s |= ctlShift_Alt;
    return s;
}

int16_t ButtonBits(Qt::MouseButtons b) {
    int16_t s = 0;
    if (b & Qt::LeftButton) s |= ctlButton_Left;
    if (b & Qt::RightButton) s |= ctlButton_Right;
    if (b & Qt::MiddleButton) s |= ctlButton_Middle;
    return s;
}

// Focus moving because another window was activated or a pop-up opened is not a real entry into or
// exit from the field, so the filters stay silent for these reasons.
bool IsPassingFocusChange(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

// Passing the size keeps embedded NUL bytes and needs no terminator scan.
QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string FromQ(const QString& s) { return s.toStdString(); }

}  // namespace kelvo::qt

using namespace kelvo::qt;

namespace {

// Converts through global screen coordinates. With a missing widget, or the same widget on both
// sides, p is returned unchanged.
QPoint MapBetween(QWidget* from, QWidget* to, QPoint p) {
    if (!from || !to || from == to) return p;
    return to->mapFromGlobal(from->mapToGlobal(p));
}

// An empty name or a size of 0 or less keeps base's family or size. Bold and italic are always
// taken from f.
QFont ToQFont(const CtlFont& f, QFont base) {
    if (!f.Name.empty()) base.setFamily(ToQ(f.Name));
    if (f.Size > 0) base.setPointSizeF(f.Size);
    base.setBold(f.Bold);
    base.setItalic(f.Italic);
    return base;
}

// Key presses a cell editor keeps: they move between cells or rows, and a
// window must not take them for its default or cancel button.
bool IsNavigationKey(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

}  // namespace

// ---- QtTextBox ----

QtTextBox::QtTextBox(QLineEdit* edit, QWidget* coordParent, bool ownsNavigationKeys)
    : edit_(edit), coord_(coordParent ? coordParent : edit->parentWidget()), ownsKeys_(ownsNavigationKeys) {
    // The filter feeds eventFilter below. coord_ falls back to the edit's parent, so Left, Top and
    // Move then use the edit's own geometry.
    edit_->installEventFilter(this);
    // textChanged fires for SetText as well as for typing, so programmatic changes also reach
    // txt_Change.
    connect(edit_, &QLineEdit::textChanged, this, [this] {
        if (events_) events_->txt_Change();
    });
}

QtTextBox::~QtTextBox() {
    if (edit_) edit_->removeEventFilter(this);
}

// Callers give positions in coord_'s frame. ToOwn and FromOwn translate to and from the frame of
// the edit's parent, where setGeometry works.
QPoint QtTextBox::ToOwn(int32_t left, int32_t top) const {
    return MapBetween(coord_, edit_->parentWidget(), QPoint(left, top));
}

QPoint QtTextBox::FromOwn(QPoint p) const { return MapBetween(edit_->parentWidget(), coord_, p); }

std::string QtTextBox::Text() const { return edit_ ? FromQ(edit_->text()) : std::string(); }

void QtTextBox::SetText(const std::string& text) {
    if (edit_) edit_->setText(ToQ(text));
}

int32_t QtTextBox::SelStart() const {
    if (!edit_) return 0;
    // Without a selection the start is the cursor position, so SelStart with SelLength 0 marks the
    // caret.
    return edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
}

int32_t QtTextBox::SelLength() const { return edit_ ? static_cast<int32_t>(edit_->selectedText().size()) : 0; }

void QtTextBox::SetSel(int32_t start, int32_t length) {
    if (!edit_) return;
    // A length of 0 or less collapses to a caret at start.
    if (length > 0) edit_->setSelection(start, length);
    else {
        edit_->deselect();
        edit_->setCursorPosition(start);
    }
}

int32_t QtTextBox::TextLength() const { return edit_ ? static_cast<int32_t>(edit_->text().size()) : 0; }

int32_t QtTextBox::Left() const { return edit_ ? FromOwn(edit_->pos()).x() : 0; }
int32_t QtTextBox::Top() const { return edit_ ? FromOwn(edit_->pos()).y() : 0; }
int32_t QtTextBox::Width() const { return edit_ ? edit_->width() : 0; }
int32_t QtTextBox::Height() const { return edit_ ? edit_->height() : 0; }

void QtTextBox::Move(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (!edit_) return;
    // Negative sizes are clamped to 0 before reaching Qt.
    edit_->setGeometry(QRect(ToOwn(left, top), QSize(std::max(width, 0), std::max(height, 0))));
}

// isVisibleTo reads the edit's own flag relative to its parent, so a shown edit inside a hidden
// window still counts as visible.
bool QtTextBox::Visible() const { return edit_ && edit_->isVisibleTo(edit_->parentWidget()); }

void QtTextBox::SetVisible(bool on) {
    if (!edit_) return;
    edit_->setVisible(on);
    // Raised so that a shown editor lies above sibling widgets it overlaps.
    if (on) edit_->raise();
}

bool QtTextBox::Locked() const { return edit_ && edit_->isReadOnly(); }

void QtTextBox::SetLocked(bool on) {
    if (edit_) edit_->setReadOnly(on);
}

void QtTextBox::SetFont(const CtlFont& font) {
    if (edit_) edit_->setFont(ToQFont(font, edit_->font()));
}

void QtTextBox::SetFocus() {
    if (edit_) edit_->setFocus(Qt::OtherFocusReason);
}

bool QtTextBox::HasFocus() const { return edit_ && edit_->hasFocus(); }

// Walks the focus chain to the first widget that takes Tab focus, is visible and enabled, and sits
// in the same window. If the walk comes back to the edit, the focus stays where it is.
void QtTextBox::FocusNext() {
    if (!edit_) return;
    QWidget* w = edit_->nextInFocusChain();
    while (w && w != edit_) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && w->window() == edit_->window()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
        w = w->nextInFocusChain();
    }
}

bool QtTextBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_ || !events_) return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        // Tab and Shift+Tab both report ctlKey_Tab. Qt delivers Shift+Tab as Backtab, so Shift is
        // added for it. The press is kept from the edit only when code reads 0 after txt_KeyDown.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            int16_t code = ctlKey_Tab;
            const int16_t shift = ShiftBits(k->modifiers()) | (k->key() == Qt::Key_Backtab ? ctlShift_Shift : 0);
            events_->txt_KeyDown(code, shift);
            return code == 0;  // taken by the wrapper
        }
        int16_t code = KeyCode(k);
        if (code) {
            events_->txt_KeyDown(code, ShiftBits(k->modifiers()));
            // The same rule applies to other keys: a code that reads 0 after txt_KeyDown stops the
            // press here.
            if (code == 0) return true;
        }
        // With ownsKeys_, Return, Enter, Escape, Up, Down, PageUp and PageDown are swallowed after
        // being reported, so neither the edit nor the window's default or cancel button sees them.
        return ownsKeys_ && IsNavigationKey(k->key());
    }
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(event);
        // A held key repeats KeyDown on each repeated press but reports KeyUp only once, on the
        // real release.
        if (k->isAutoRepeat()) return false;
        int16_t code = KeyCode(k);
        if (code) events_->txt_KeyUp(code, ShiftBits(k->modifiers()));
        return false;
    }
    case QEvent::FocusIn:
        if (!IsPassingFocusChange(static_cast<QFocusEvent*>(event)->reason())) events_->txt_GotFocus();
        return false;
    case QEvent::FocusOut:
        if (!IsPassingFocusChange(static_cast<QFocusEvent*>(event)->reason())) events_->txt_LostFocus();
        return false;
    case QEvent::MouseButtonDblClick:
        // Reported, then still passed on to the edit.
        events_->txt_DblClick();
        return false;
    default:
        return false;
    }
}

// ---- QtComboBox ----

QtComboBox::QtComboBox(QComboBox* combo, QWidget* coordParent)
    : combo_(combo), coord_(coordParent ? coordParent : combo->parentWidget()) {
    // Only key releases and focus loss are watched; the filter never swallows an event.
    combo_->installEventFilter(this);
    // activated fires only for a choice the user makes, not for SetListIndex, so cbo_Click means a
    // user pick.
    connect(combo_, &QComboBox::activated, this, [this](int) {
        if (events_) events_->cbo_Click();
    });
}

QtComboBox::~QtComboBox() {
    if (combo_) combo_->removeEventFilter(this);
}

void QtComboBox::Clear() {
    if (combo_) combo_->clear();
}
void QtComboBox::AddItem(const std::string& text) {
    if (combo_) combo_->addItem(ToQ(text));
}
int32_t QtComboBox::ListCount() const { return combo_ ? combo_->count() : 0; }
std::string QtComboBox::List(int32_t index) const { return combo_ ? FromQ(combo_->itemText(index)) : std::string(); }
// Gives -1 when nothing is chosen, the same as when there is no combo.
int32_t QtComboBox::ListIndex() const { return combo_ ? combo_->currentIndex() : -1; }
void QtComboBox::SetListIndex(int32_t index) {
    if (combo_) combo_->setCurrentIndex(index);
}
std::string QtComboBox::Text() const { return combo_ ? FromQ(combo_->currentText()) : std::string(); }
bool QtComboBox::IsEditable() const { return combo_ && combo_->isEditable(); }

void QtComboBox::Move(int32_t left, int32_t top, int32_t width) {
    if (!combo_) return;
    // The height follows the combo's own size hint; only the width comes from the caller.
    combo_->setGeometry(QRect(MapBetween(coord_, combo_->parentWidget(), QPoint(left, top)),
                              QSize(std::max(width, 0), combo_->sizeHint().height())));
}

bool QtComboBox::Visible() const { return combo_ && combo_->isVisibleTo(combo_->parentWidget()); }

void QtComboBox::SetVisible(bool on) {
    if (!combo_) return;
    combo_->setVisible(on);
    if (on) combo_->raise();
}

void QtComboBox::SetFont(const CtlFont& font) {
    if (combo_) combo_->setFont(ToQFont(font, combo_->font()));
}
void QtComboBox::SetFocus() {
    if (combo_) combo_->setFocus(Qt::OtherFocusReason);
}
bool QtComboBox::HasFocus() const { return combo_ && combo_->hasFocus(); }

bool QtComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != combo_ || !events_) return false;
    if (event->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(event);
        int16_t code = KeyCode(k);
        if (code && !k->isAutoRepeat()) events_->cbo_KeyUp(code, ShiftBits(k->modifiers()));
    } else if (event->type() == QEvent::FocusOut) {
        if (!IsPassingFocusChange(static_cast<QFocusEvent*>(event)->reason())) events_->cbo_LostFocus();
    }
    return false;
}

// ---- QtListBox ----

QtListBox::QtListBox(QListWidget* list, QWidget* coordParent)
    : list_(list), coord_(coordParent ? coordParent : list->parentWidget()) {
    // Mouse events arrive at the viewport, not at the list widget, so both are filtered: keys and
    // focus from the list, moves and releases from the viewport.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    // Tracking makes MouseMove arrive while no button is held.
    list_->viewport()->setMouseTracking(true);
}

QtListBox::~QtListBox() {
    if (list_) {
        list_->removeEventFilter(this);
        list_->viewport()->removeEventFilter(this);
    }
}

void QtListBox::Clear() {
    if (list_) list_->clear();
}
void QtListBox::AddItem(const std::string& text) {
    if (list_) list_->addItem(ToQ(text));
}
int32_t QtListBox::ListCount() const { return list_ ? list_->count() : 0; }
std::string QtListBox::List(int32_t index) const {
    // An out-of-range index gives an empty text instead of reaching a null item.
    if (!list_ || index < 0 || index >= list_->count()) return {};
    return FromQ(list_->item(index)->text());
}
int32_t QtListBox::ListIndex() const { return list_ ? list_->currentRow() : -1; }
void QtListBox::SetListIndex(int32_t index) {
    if (list_) list_->setCurrentRow(index);
}
int32_t QtListBox::TopIndex() const {
    if (!list_) return 0;
    // The row under point (1, 1) of the viewport is the first visible one; an empty list or a gap
    // there gives 0.
    const QModelIndex i = list_->indexAt(QPoint(1, 1));
    return i.isValid() ? i.row() : 0;
}
void QtListBox::SetTopIndex(int32_t index) {
    if (list_ && index >= 0 && index < list_->count())
        list_->scrollToItem(list_->item(index), QAbstractItemView::PositionAtTop);
}
int32_t QtListBox::ItemHeight() const {
    if (!list_) return 0;
    // Row 0's size hint stands for every row. An empty list or a hint of 0 falls back to the font
    // height plus 2 pixels.
    const int h = list_->count() > 0 ? list_->sizeHintForRow(0) : 0;
    return h > 0 ? h : list_->fontMetrics().height() + 2;
}
// The viewport's height: the area rows are drawn in, without frame and scroll bars.
int32_t QtListBox::Height() const { return list_ ? list_->viewport()->height() : 0; }

void QtListBox::Move(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (!list_) return;
    list_->setGeometry(QRect(MapBetween(coord_, list_->parentWidget(), QPoint(left, top)),
                             QSize(std::max(width, 0), std::max(height, 0))));
}

bool QtListBox::Visible() const { return list_ && list_->isVisibleTo(list_->parentWidget()); }

void QtListBox::SetVisible(bool on) {
    if (!list_) return;
    list_->setVisible(on);
    if (on) list_->raise();
}

void QtListBox::SetFocus() {
    if (list_) list_->setFocus(Qt::OtherFocusReason);
}
bool QtListBox::HasFocus() const { return list_ && list_->hasFocus(); }

bool QtListBox::eventFilter(QObject* watched, QEvent* event) {
    // Every event goes on to the list; the filter only reports.
    if (!list_ || !events_) return false;
    if (watched == list_) {
        switch (event->type()) {
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(event);
            int16_t code = KeyCode(k);
            if (code && !k->isAutoRepeat()) events_->lst_KeyUp(code, ShiftBits(k->modifiers()));
            break;
        }
        case QEvent::FocusIn:
            if (!IsPassingFocusChange(static_cast<QFocusEvent*>(event)->reason())) events_->lst_GotFocus();
            break;
        case QEvent::FocusOut:
            if (!IsPassingFocusChange(static_cast<QFocusEvent*>(event)->reason())) events_->lst_LostFocus();
            break;
        default:
            break;
        }
        return false;
    }
    if (watched == list_->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(event);
            const QPointF p = m->position();
            // Coordinates are viewport pixels as floats, with the buttons held during the move.
            events_->lst_MouseMove(ButtonBits(m->buttons()), ShiftBits(m->modifiers()), static_cast<float>(p.x()),
                                   static_cast<float>(p.y()));
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(event);
            const QPointF p = m->position();
            // On release the released button is no longer in buttons(), so button() is added back:
            // a left click reports ctlButton_Left.
            events_->lst_MouseUp(ButtonBits(m->button() | m->buttons()), ShiftBits(m->modifiers()),
                                 static_cast<float>(p.x()), static_cast<float>(p.y()));
        }
    }
    return false;
}
