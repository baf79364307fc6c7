/*
 * Gives a QTextEdit an undo history of its own. The document's undo stack is switched off, and
 * each content change is recorded as a snapshot of the text and selection in history_. Changes are
 * not recorded while the internal_ counter is above zero, while guarded_ is set, or while the
 * box's tag equals kSeeMeExit. Undo and Redo take an edit from the history and apply it with
 * ApplyEdit, which falls back to writing the whole expected text when the result differs. An event
 * filter on the box and its viewport handles Ctrl+Z/Ctrl+Y, indenting a selection with Tab,
 * double-click word selection and right-click callbacks.
 */
#include "ZoRichTextBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

#include "QtControls.h"
#include "UiControls.h"

using kelvo::qt::ButtonBits;
using kelvo::qt::ShiftBits;
namespace text = kelvo::text;

namespace {

QString FromUtf8Text(const std::string& utf8) {
    QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // CRLF is replaced first, then any lone CR, so "a\r\nb" becomes "a\nb" and not "a\n\nb".
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QChar('\r'), QChar('\n'));
    return s;
}

QString ToQ16(const std::u16string& s) {
    // char16_t and QChar are both single UTF-16 units, so the buffer is read as is, and the length
    // counts units.
    return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size()));
}

// Counts the wrapper's own changes, so that they are not recorded.
struct InternalChange {
    // This RAII counter raises the depth for the life of the guard and lowers it on scope exit, so
    // nested internal changes also work.
    int& depth;
    explicit InternalChange(int& d) : depth(d) { ++depth; }
    ~InternalChange() { --depth; }
};

}  // namespace

ZoRichTextBox::ZoRichTextBox(QTextEdit* box, QObject* parent) : QObject(parent), box_(box) {
    if (!box) return;
    // Undo is ours: the document's own stack would undo behind our back.
    box->document()->setUndoRedoEnabled(false);
    // Plain text only: pasted or dropped rich text arrives as its text.
    box->setAcceptRichText(false);
    box->installEventFilter(this);
    box->viewport()->installEventFilter(this);
    connect(box->document(), &QTextDocument::contentsChanged, this, [this] { OnContentsChanged(); });
    // The first snapshot is the base state that the first undo returns to.
    history_.Take(Snapshot());
}

// Nothing to undo here: Qt drops a destroyed event filter by itself, and
// the box may be half destroyed already when the wrapper is its child.
ZoRichTextBox::~ZoRichTextBox() = default;

QTextEdit* ZoRichTextBox::Box() const { return box_; }

std::u16string ZoRichTextBox::Text16() const {
    return box_ ? box_->document()->toPlainText().toStdU16String() : std::u16string();
}

std::string ZoRichTextBox::Text() const { return box_ ? box_->document()->toPlainText().toStdString() : ""; }

std::string ZoRichTextBox::SelText() const {
    if (!box_) return "";
    return box_->document()->toPlainText().mid(SelStart(), SelLength()).toStdString();
}

int ZoRichTextBox::SelStart() const { return box_ ? box_->textCursor().selectionStart() : 0; }

int ZoRichTextBox::SelLength() const {
    if (!box_) return 0;
    const QTextCursor c = box_->textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void ZoRichTextBox::Select(int start, int length) {
    if (!box_) return;
    // characterCount includes the closing paragraph separator, so minus one is the position after
    // the last character. For "abc", the count is 4 and end is 3; Select(2, 10) becomes start 2
    // and length 1.
    const int end = box_->document()->characterCount() - 1;  // behind the last character
    start = std::clamp(start, 0, end);
    length = std::clamp(length, 0, end - start);
    QTextCursor c = box_->textCursor();
    c.setPosition(start);
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    box_->setTextCursor(c);
}

text::TextSnapshot ZoRichTextBox::Snapshot() const {
    text::TextSnapshot s;
    s.Text = Text16();
    s.SelStart = SelStart();
    s.SelLength = SelLength();
    return s;
}

void ZoRichTextBox::OnContentsChanged() {
    // Programmatic changes made under InternalChange, and changes made while guarded, leave the
    // history untouched.
    if (!box_ || guarded_ || internal_ > 0) return;
    // Edits made while the box's "tag" property equals kSeeMeExit are not recorded either.
    if (box_->property("tag").toString() == QLatin1String(kSeeMeExit)) return;
    history_.Take(Snapshot());
}

void ZoRichTextBox::Record() {
    // Unlike OnContentsChanged, Record ignores internal_, so callers can take one snapshot after a
    // batch of internal changes.
    if (!box_ || guarded_) return;
    history_.Take(Snapshot());
}

void ZoRichTextBox::Guard(bool on) { guarded_ = on; }

void ZoRichTextBox::LoadText(const std::string& utf8) {
    if (!box_) return;
    {
        InternalChange change(internal_);
        box_->setPlainText(FromUtf8Text(utf8));
        // Undo stays off on the document after its text is replaced.
        box_->document()->setUndoRedoEnabled(false);
        Select(0, 0);
    }
    // Loaded text starts a fresh history: the double-click state is reset and the history is
    // cleared, with the loaded text as the only entry.
    dblClick_.Reset();
    history_.Clear();
    history_.Take(Snapshot());
}

// box_ is not checked here, so callers must make sure it is set.
void ZoRichTextBox::ApplyEdit(const text::TextEdit& edit, const std::u16string& expected) {
    InternalChange change(internal_);
    QTextDocument* doc = box_->document();
    const int end = doc->characterCount() - 1;
    const int start = std::clamp(edit.Start, 0, end);
    QTextCursor c(doc);
    c.setPosition(start);
    // The removed range is clamped to the document, so an edit that runs past the end removes only
    // up to the last character.
    c.setPosition(std::clamp(start + edit.Removed, start, end), QTextCursor::KeepAnchor);
    c.insertText(ToQ16(edit.Inserted));
    // Should the box not come out as the snapshot (a text changed behind
    // the wrapper's back), the whole snapshot is put back.
    if (doc->toPlainText().toStdU16String() != expected) {
        box_->setPlainText(ToQ16(expected));
        doc->setUndoRedoEnabled(false);
    }
    // The selection comes from the edit, so undo and redo also bring back where the text was
    // selected.
    Select(edit.SelStart, edit.SelLength);
}

void ZoRichTextBox::Undo() {
    if (!box_ || !history_.CanUndo()) return;
    // The present state as it is now (the selection may have moved).
    const auto& list = history_.UndoList();
    // The last undo entry is the present state, so the one before it is the text undo returns to;
    // it is read before Undo changes the lists.
    const std::u16string expected = list[list.size() - 2].Text;
    if (auto e = history_.Undo()) ApplyEdit(*e, expected);
    // Focus goes back to the box, because undo and redo may also be started from outside it.
    box_->setFocus(Qt::OtherFocusReason);
}

void ZoRichTextBox::Redo() {
    if (!box_ || !history_.CanRedo()) return;
    const std::u16string expected = history_.RedoList().back().Text;
    if (auto e = history_.Redo()) ApplyEdit(*e, expected);
    box_->setFocus(Qt::OtherFocusReason);
}

void ZoRichTextBox::SetLocked(bool on) {
    if (box_) box_->setReadOnly(on);
}

bool ZoRichTextBox::Locked() const { return box_ && box_->isReadOnly(); }

void ZoRichTextBox::ReplaceSelection(const std::string& utf8, bool keepSelected) {
    if (!box_) return;
    const QString with = FromUtf8Text(utf8);
    // The start is taken before the insert, because insertText collapses the selection to a caret
    // after the new text.
    const int start = SelStart();
    {
        InternalChange change(internal_);
        QTextCursor c = box_->textCursor();
        c.insertText(with);
        box_->setTextCursor(c);
        // The inserted text is reselected, with its length in UTF-16 units of the normalised text.
        if (keepSelected) Select(start, static_cast<int>(with.size()));
    }
    // Recorded after the guard ends, so the whole replacement is one history step.
    Record();
}

void ZoRichTextBox::ConvertCase(int how) {
    if (!box_ || SelLength() == 0 || Locked()) return;
    const QString sel = box_->document()->toPlainText().mid(SelStart(), SelLength());
    QString out;
    // how 0 gives upper case, 1 gives lower case, and any other value capitalises each word; an
    // unchanged result records nothing.
    if (how == 0)
        out = sel.toUpper();
    else if (how == 1)
        out = sel.toLower();
    else
        out = ToQ16(text::CapitaliseWords(sel.toStdU16String()));
    if (out == sel) return;
    ReplaceSelection(out.toStdString(), true);
}

bool ZoRichTextBox::Indent(bool shift) {
    if (Locked() || SelLength() == 0) return false;
    auto e = text::BlockIndent(Text16(), SelStart(), SelLength(), shift);
    if (!e) return false;
    // ApplyEdit runs under InternalChange and records nothing itself, so the two Record calls
    // around it make the indent a single step that undo can reverse, including the selection.
    Record();  // the state before, with its selection
    const std::u16string expected = text::ApplyEdit(Text16(), *e);
    ApplyEdit(*e, expected);
    Record();
    return true;
}

// The character under a point: the cursor position nearest to it, or the
// one before when the point lies left of that position on the same line.
int ZoRichTextBox::CharAt(const QPoint& p) const {
    QTextCursor c = box_->cursorForPosition(p);
    int pos = c.position();
    // For a point left of the caret position on the same line, the character before it is taken.
    // For example, a point on the left half of the fourth character gives position 3, not the
    // position after it.
    if (c.positionInBlock() > 0 && p.x() < box_->cursorRect(c).x()) --pos;
    return pos;
}

bool ZoRichTextBox::eventFilter(QObject* watched, QEvent* event) {
    if (!box_) return false;
    const bool onViewport = watched == box_->viewport();
    if (watched != box_ && !onViewport) return false;
    switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(event);
            // Only Shift, Ctrl and Alt count; a Meta key held down is ignored in these
            // comparisons.
            const auto mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            const bool undo = k->key() == Qt::Key_Z && mods == Qt::ControlModifier;
            const bool redo = (k->key() == Qt::Key_Y && mods == Qt::ControlModifier) ||
                              (k->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier));
            const bool tab = (k->key() == Qt::Key_Tab && !(mods & (Qt::ControlModifier | Qt::AltModifier))) ||
                             k->key() == Qt::Key_Backtab;
            if (event->type() == QEvent::ShortcutOverride) {
                // These keys belong to the box, not to a window shortcut.
                if (undo || redo) event->accept();
                return false;
            }
            if (undo) {
                Undo();
                return true;
            }
            if (redo) {
                Redo();
                return true;
            }
            // Tab with no selection, or in a locked box, goes to the box unchanged.
            if (tab && SelLength() > 0 && !Locked()) {
                // Backtab, or Tab with Shift, removes indentation; plain Tab adds it.
                Indent(k->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier));
                return true;
            }
            return false;
        }
        case QEvent::MouseButtonDblClick: {
            if (!onViewport) return false;
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() != Qt::LeftButton) return false;
            // The double-click is consumed, and its character position is kept; the word is
            // selected on the following release so that the box's own selection does not override
            // it.
            dblPending_ = true;
            dblPos_ = CharAt(m->position().toPoint());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (!onViewport) return false;
            auto* m = static_cast<QMouseEvent*>(event);
            // Any release involving the right button calls OnRighClick with the point mapped from
            // viewport to box coordinates, and the box still gets the event.
            if (m->button() == Qt::RightButton || (m->buttons() & Qt::RightButton)) {
                if (OnRighClick) {
                    const QPoint p = box_->viewport()->mapTo(box_.data(), m->position().toPoint());
                    OnRighClick(ButtonBits(m->button()), ShiftBits(m->modifiers()), p.x(), p.y());
                }
                return false;
            }
            if (m->button() == Qt::LeftButton && dblPending_) {
                dblPending_ = false;
                const auto r = dblClick_.Select(Text16(), dblPos_);
                Select(r.Start, r.Length);
                return true;
            }
            return false;
        }
        case QEvent::ContextMenu:
            // A context menu is consumed only when a right-click handler is set, so the box's own
            // menu does not open over it.
            return static_cast<bool>(OnRighClick);
        default:
            return false;
    }
}
