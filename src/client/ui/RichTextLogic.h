// What the editing boxes do with their text, without a toolkit: the undo
// and redo history of whole-text snapshots, the block indent of Tab and
// Shift+Tab, the double-click selection that grows with each double click,
// the case conversions, and the find and replace of the find window.
//
// Positions and lengths count UTF-16 units of the box's text, a line break
// being one unit ('\n'), the way a Qt text document counts cursor positions.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvo::text {

// The state of a box at one moment.
struct TextSnapshot {
    int SelStart = 0;
    int SelLength = 0;
    std::u16string Text;
};

// One change to apply to a box: replace Removed units from Start by
// Inserted, then select SelLength units from SelStart.
struct TextEdit {
    int Start = 0;
    int Removed = 0;
    std::u16string Inserted;
    int SelStart = 0;
    int SelLength = 0;
};

// The change that turns from into to: the span between their common start
// and their common end. The selection after it covers the new span, or
// leaves the caret behind it when that is one character or one line break
// (nothing inserted: the caret where the removed span was).
TextEdit DiffEdit(const std::u16string& from, const std::u16string& to);
// Applies an edit to a text (positions clamped to the text).
std::u16string ApplyEdit(const std::u16string& text, const TextEdit& edit);

// Snapshot undo and redo. The first snapshot is the state the box was
// bound or loaded with; each later one follows a change of the text.
// Undo turns the present (last) snapshot back into the one before it and
// keeps the present for Redo.
class UndoHistory {
public:
    // A new state of the text: appended, and the redo list is emptied. A
    // snapshot whose text equals the present one (a format change, say)
    // only updates the present selection.
    void Take(const TextSnapshot& snapshot);
    // Forgets everything (a text loaded by code); Take the loaded state next.
    void Clear();
    bool CanUndo() const { return undo_.size() > 1; }
    bool CanRedo() const { return !redo_.empty(); }
    std::optional<TextEdit> Undo();
    std::optional<TextEdit> Redo();
    const std::vector<TextSnapshot>& UndoList() const { return undo_; }
    const std::vector<TextSnapshot>& RedoList() const { return redo_; }

private:
    std::vector<TextSnapshot> undo_;
    std::vector<TextSnapshot> redo_;
};

// Tab (or Shift+Tab) over a selection: the selected text is rebuilt line
// by line; without shift a TAB goes in front of the first selected
// character of every line the selection touches, with shift a TAB that is
// that first character is dropped. The edit replaces the selection and
// selects the rebuilt text. A selection that ends just behind a line
// break does not touch the next line. nullopt: no selection.
std::optional<TextEdit> BlockIndent(const std::u16string& text, int selStart, int selLength, bool shift);

// Character classes of the double-click selection.
enum class CharClass { Word, Blank, Separator, LineEnd, Other };
CharClass ClassOf(char16_t c);

// The double-click selection: the first double click selects by level 1,
// the second by level 2 (or the whole line at once when that gives the
// same selection as the first), the third the whole line; then it starts
// over. A double click outside the last selection also starts over.
class DoubleClickSelector {
public:
    struct Range {
        int Start = 0;
        int Length = 0;
        bool operator==(const Range&) const = default;
    };
    // The selection for a double click on the character at pos (pos at a
    // line end or behind the text: the whole line).
    Range Select(const std::u16string& text, int pos);
    void Reset() { level_ = 1; }
    int Level() const { return level_; }

    // The selections of each level, without the state.
    static Range Level1(const std::u16string& text, int pos);
    static Range Level2(const std::u16string& text, int pos);
    static Range Line(const std::u16string& text, int pos);

private:
    int level_ = 1;
    Range last_;
};

// Case conversions: 0 upper, 1 lower (ASCII letters only here; the window
// layer converts every letter), 2 word capitalisation: every maximal run
// of ASCII letters A-Z a-z gets its first letter in upper case and the
// rest in lower case; every other character stays.
std::u16string ConvertCase(const std::u16string& text, int how);
std::u16string CapitaliseWords(const std::u16string& text);

// The box a find works on.
class FindTarget {
public:
    virtual ~FindTarget() = default;
    virtual std::u16string Text() const = 0;
    virtual int SelStart() const = 0;
    virtual int SelLength() const = 0;
    virtual void Select(int start, int length) = 0;
    // Replaces the selection and leaves the caret behind the new text;
    // false when the box refused (locked).
    virtual bool ReplaceSelection(const std::u16string& with) = 0;
};

// Where what occurs in text at or after from (-1: nowhere).
using FindFn = std::function<int(const std::u16string& text, const std::u16string& what, int from, bool matchCase)>;
// The plain search: case folding of the ASCII letters only.
int FindAscii(const std::u16string& text, const std::u16string& what, int from, bool matchCase);

// The find window's searching: find next, replace and replace all, with
// the direction "向下" (Down: ends at the end of the text) or "全部" (All:
// continues once from the start and ends where it began).
class TextFinder {
public:
    enum class Result { Found, NotFound, Nothing /* empty search text */ };

    std::u16string What;
    std::u16string With;
    bool MatchCase = false;
    bool DirectionAll = true;
    FindFn Find = FindAscii;

    // Searches from the end of the selection; a hit becomes the selection.
    Result FindNext(FindTarget& box);
    // When the selection is the search text, replaces and counts it; then
    // finds the next one behind the replacement.
    Result Replace(FindTarget& box);
    // Replaces every occurrence from the start of the text downwards and
    // returns how many; the direction and the selection are restored.
    // A replacement containing the search text is not searched again.
    int ReplaceAll(FindTarget& box);
    // Replacements counted since the last ReplaceAll began (or ResetCount).
    int Count() const { return count_; }
    void ResetCount() { count_ = 0; }
    // The selection is the search text (ignoring case unless MatchCase).
    bool SelectionMatches(const FindTarget& box) const;

private:
    int count_ = 0;
};

}  // namespace kelvo::text
