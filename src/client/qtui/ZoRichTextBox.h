// The editing boxes' wrapper: binds a QTextEdit and gives it snapshot undo
// and redo (Ctrl+Z; Ctrl+Y or Ctrl+Shift+Z), block indent with Tab and
// Shift+Tab over a selection, a double-click selection that grows with
// each double click (word, run, line), and a right-click report. The box
// edits plain text only: pasted rich text arrives as plain text. The
// decisions are kelvo::text's (RichTextLogic.h); this class applies them.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

#include "RichTextLogic.h"

class QTextEdit;

class ZoRichTextBox final : public QObject {
public:
    // Binds the box: takes the first snapshot, switches the document's own
    // undo off, makes the box plain-text, and watches the box and its
    // viewport.
    explicit ZoRichTextBox(QTextEdit* box, QObject* parent = nullptr);
    ~ZoRichTextBox() override;

    QTextEdit* Box() const;

    // A text loaded by code: not recorded, the history starts over from it,
    // the caret at the start.
    void LoadText(const std::string& utf8);
    // While on, changes of the text are not recorded (code changes the
    // text). A box whose "tag" property holds "~SeeMeExit~" is not
    // recorded either.
    void Guard(bool on);
    bool Guarded() const { return guarded_; }
    // Takes a snapshot of the present state now (after a guarded change
    // that should be one undo step).
    void Record();

    void Undo();
    void Redo();
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    const kelvo::text::UndoHistory& History() const { return history_; }

    // A locked box is read-only; Tab indents nothing.
    void SetLocked(bool on);
    bool Locked() const;

    // Replaces the selection, recorded as one change; keepSelected selects
    // the new text, otherwise the caret goes behind it. Line ends may be
    // CR LF or LF.
    void ReplaceSelection(const std::string& utf8, bool keepSelected);
    // 0 upper, 1 lower, 2 word-capitalised: the selection is replaced by
    // its converted form and stays selected.
    void ConvertCase(int how);

    // The whole text and the selection, in the document's positions
    // (UTF-16 units, a line break is one unit "\n").
    std::u16string Text16() const;
    int SelStart() const;
    int SelLength() const;
    void Select(int start, int length);
    // The text as UTF-8, line ends LF.
    std::string Text() const;
    std::string SelText() const;

    // A mouse button released with the right button among the pressed
    // buttons: button 2, shift bits (1 Shift, 2 Ctrl, 4 Alt), the point in
    // the box's coordinates (pixels). While set, the box's own context
    // menu is not shown.
    std::function<void(int button, int shift, int x, int y)> OnRighClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    kelvo::text::TextSnapshot Snapshot() const;
    void OnContentsChanged();
    // Applies an edit with recording off; false when the box's text did
    // not come out as expected (then the whole expected text is put back).
    void ApplyEdit(const kelvo::text::TextEdit& edit, const std::u16string& expected);
    bool Indent(bool shift);
    int CharAt(const QPoint& viewportPoint) const;

    QPointer<QTextEdit> box_;
    kelvo::text::UndoHistory history_;
    kelvo::text::DoubleClickSelector dblClick_;
    bool guarded_ = false;
    int internal_ = 0;  // nesting of the wrapper's own changes
    bool dblPending_ = false;
    int dblPos_ = 0;
};
