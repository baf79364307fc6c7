/*
 * Implements the toolkit-free editing logic. DiffEdit and ApplyEdit describe and perform a change
 * as one replaced span, and UndoHistory produces such edits by diffing neighbouring snapshots.
 * BlockIndent turns Tab and Shift+Tab over a selection into an edit. DoubleClickSelector keeps a
 * level and the last range between calls, so repeated Select calls on the same spot widen the
 * selection. TextFinder searches a FindTarget through its Find function, and ReplaceAll repeats
 * Replace, which replaces only after SelectionMatches agrees.
 */
#include "RichTextLogic.h"

#include <algorithm>

namespace kelvo::text {

namespace {

int Len(const std::u16string& s) { return static_cast<int>(s.size()); }

bool IsLineBreak(const std::u16string& s) {
    // Inserting any of these pieces leaves the caret behind it instead of selecting it.
    return s == u"\n" || s == u"\r\n" || s == u"\r" || s == u"\u2029" || s == u"\u2028";
}

char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }
bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

TextEdit DiffEdit(const std::u16string& from, const std::u16string& to) {
    const int a = Len(from), b = Len(to);
    int prefix = 0;
    while (prefix < a && prefix < b && from[prefix] == to[prefix]) ++prefix;
    int suffix = 0;
    while (suffix < a - prefix && suffix < b - prefix && from[a - 1 - suffix] == to[b - 1 - suffix]) ++suffix;
    TextEdit e;
    e.Start = prefix;
    e.Removed = a - prefix - suffix;
    e.Inserted = to.substr(prefix, b - prefix - suffix);
    const int n = Len(e.Inserted);
    // From "abc" to "axc": Start 1, Removed 1, Inserted "x", caret at 2. From "ab" to "aXYb": "XY"
    // is inserted and selected from 1 with length 2.
    if (n == 0 || n == 1 || IsLineBreak(e.Inserted)) {
        e.SelStart = prefix + n;
        e.SelLength = 0;
    } else {
        e.SelStart = prefix;
        e.SelLength = n;
    }
    return e;
}

std::u16string ApplyEdit(const std::u16string& text, const TextEdit& edit) {
    const int start = std::clamp(edit.Start, 0, Len(text));
    // Start is clamped into the text and the removed count limited to what follows it, so replace
    // never throws.
    const int removed = std::clamp(edit.Removed, 0, Len(text) - start);
    std::u16string out = text;
    out.replace(start, removed, edit.Inserted);
    return out;
}

// ---- undo history ----

void UndoHistory::Take(const TextSnapshot& snapshot) {
    // Only the present snapshot is compared; an unchanged text keeps the redo list.
    if (!undo_.empty() && undo_.back().Text == snapshot.Text) {
        undo_.back().SelStart = snapshot.SelStart;
        undo_.back().SelLength = snapshot.SelLength;
        return;
    }
    undo_.push_back(snapshot);
    // Any real change makes the redone states unreachable.
    redo_.clear();
}

void UndoHistory::Clear() {
    undo_.clear();
    redo_.clear();
}

// The span that changed is found by comparing both texts, never from the
// selection: a change may replace a selection, keep the length, or touch
// text in front of the caret (a block indent).
std::optional<TextEdit> UndoHistory::Undo() {
    if (!CanUndo()) return std::nullopt;
    TextSnapshot present = std::move(undo_.back());
    undo_.pop_back();
    // CanUndo guaranteed two snapshots, so one still remains after the pop; the edit turns the
    // present text into the previous one.
    TextEdit e = DiffEdit(present.Text, undo_.back().Text);
    redo_.push_back(std::move(present));
    return e;
}

std::optional<TextEdit> UndoHistory::Redo() {
    if (!CanRedo() || undo_.empty()) return std::nullopt;
    TextSnapshot next = std::move(redo_.back());
    redo_.pop_back();
    // The diff runs from the present to the redone state, which then becomes the present.
    TextEdit e = DiffEdit(undo_.back().Text, next.Text);
    undo_.push_back(std::move(next));
    return e;
}

// ---- block indent ----

std::optional<TextEdit> BlockIndent(const std::u16string& text, int selStart, int selLength, bool shift) {
    const int start = std::clamp(selStart, 0, Len(text));
    const int length = std::clamp(selLength, 0, Len(text) - start);
    if (length == 0) return std::nullopt;
    const std::u16string sel = text.substr(start, length);
    std::u16string out;
    size_t lineStart = 0;
    // The "<=" lets the loop visit the empty piece after a final '\n', which the next check then
    // leaves alone.
    while (lineStart <= sel.size()) {
        size_t end = sel.find(u'\n', lineStart);
        const bool last = end == std::u16string::npos;
        if (last) end = sel.size();
        std::u16string line = sel.substr(lineStart, end - lineStart);
        // The piece behind a final line break holds no selected character.
        if (!(last && line.empty() && lineStart > 0)) {
            if (!shift)
                out += u'\t';
            else if (!line.empty() && line[0] == u'\t')
                line.erase(0, 1);
        }
        out += line;
        if (last) break;
        out += u'\n';
        lineStart = end + 1;
    }
    TextEdit e;
    e.Start = start;
    e.Removed = length;
    e.Inserted = out;
    e.SelStart = start;
    // The whole rebuilt text stays selected, so another Tab indents the same lines again.
    e.SelLength = Len(out);
    return e;
}

// ---- double-click selection ----

CharClass ClassOf(char16_t c) {
    // Only ASCII letters, digits and underscore form words; a single quote, '#' and '@' fall to
    // Other.
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_')
        return CharClass::Word;
    if (c == u' ' || c == u'\t') return CharClass::Blank;
    if (c == u'\n' || c == u'\r' || c == u'\u2029' || c == u'\u2028') return CharClass::LineEnd;
    static const std::u16string separators = u"`~!$%^&*()+-={}[];:\",./<>?\\|"
                                             u"！￥—（）；：‘’“”，。《》？、";
    if (separators.find(c) != std::u16string::npos) return CharClass::Separator;
    return CharClass::Other;
}

namespace {

using Range = DoubleClickSelector::Range;

template <typename Pred>
Range RunAround(const std::u16string& text, int pos, Pred in) {
    // The run grows both ways while the predicate holds; text[pos] itself is included only if it
    // passes, so a click on a line end takes the text before it.
    int s = pos, e = pos;
    while (s > 0 && in(text[s - 1])) --s;
    while (e < Len(text) && in(text[e])) ++e;
    return {s, e - s};
}

bool AtLineEndOrNothing(const std::u16string& text, int pos) {
    // Negative positions and positions at or behind the end count as line ends.
    return pos < 0 || pos >= Len(text) || ClassOf(text[pos]) == CharClass::LineEnd;
}

}  // namespace

Range DoubleClickSelector::Line(const std::u16string& text, int pos) {
    pos = std::clamp(pos, 0, Len(text));
    // A click on a line end belongs to the line that it ends.
    return RunAround(text, pos, [](char16_t c) { return ClassOf(c) != CharClass::LineEnd; });
}

Range DoubleClickSelector::Level2(const std::u16string& text, int pos) {
    if (AtLineEndOrNothing(text, pos)) return Line(text, pos);
    const CharClass k = ClassOf(text[pos]);
    if (k == CharClass::Blank || k == CharClass::Separator)
        return RunAround(text, pos, [k](char16_t c) { return ClassOf(c) == k; });
    // A single quote is selected on its own.
    if (text[pos] == u'\'') return {pos, 1};
    // Word and Other characters run together and stop at quotes, blanks, separators and line ends:
    // in "a#b c", a click on 'a' gives "a#b".
    return RunAround(text, pos, [](char16_t c) {
        const CharClass x = ClassOf(c);
        return c != u'\'' && (x == CharClass::Word || x == CharClass::Other);
    });
}

Range DoubleClickSelector::Level1(const std::u16string& text, int pos) {
    if (AtLineEndOrNothing(text, pos)) return Line(text, pos);
    // In "a#b", level 1 on 'a' gives only "a"; a click on '#' falls through to level 2.
    if (ClassOf(text[pos]) == CharClass::Word)
        return RunAround(text, pos, [](char16_t c) { return ClassOf(c) == CharClass::Word; });
    return Level2(text, pos);
}

Range DoubleClickSelector::Select(const std::u16string& text, int pos) {
    // Both ends of the last range count as inside; any other click restarts at level 1.
    if (level_ != 1 && (pos < last_.Start || pos > last_.Start + last_.Length)) level_ = 1;
    Range r;
    switch (level_) {
        case 1:
            r = Level1(text, pos);
            level_ = 2;
            break;
        case 2:
            r = Level2(text, pos);
            // When level 2 adds nothing (a bare word such as "abc"), the line is taken at once and
            // the cycle restarts.
            if (r == last_) {
                r = Line(text, pos);
                level_ = 1;
            } else {
                level_ = 3;
            }
            break;
        default:
            r = Line(text, pos);
            level_ = 1;
            break;
    }
    last_ = r;
    return r;
}

// ---- case ----

std::u16string CapitaliseWords(const std::u16string& text) {
    std::u16string out = text;
    bool inWord = false;
    for (char16_t& c : out) {
        if (IsAsciiLetter(c)) {
            // "hELLO wORLD" becomes "Hello World"; a digit ends a word, so "x2y" gives "X2Y".
            c = inWord ? AsciiLower(c) : AsciiUpper(c);
            inWord = true;
        } else {
            inWord = false;
        }
    }
    return out;
}

std::u16string ConvertCase(const std::u16string& text, int how) {
    if (how == 2) return CapitaliseWords(text);
    std::u16string out = text;
    // Any value other than 0 or 2 lowers.
    for (char16_t& c : out) c = how == 0 ? AsciiUpper(c) : AsciiLower(c);
    return out;
}

// ---- find and replace ----

int FindAscii(const std::u16string& text, const std::u16string& what, int from, bool matchCase) {
    // A from equal to the length searches an empty range and yields -1.
    if (what.empty() || from < 0 || from > Len(text)) return -1;
    auto it = std::search(text.begin() + from, text.end(), what.begin(), what.end(),
                          [matchCase](char16_t a, char16_t b) {
                              return matchCase ? a == b : AsciiLower(a) == AsciiLower(b);
                          });
    return it == text.end() ? -1 : static_cast<int>(it - text.begin());
}

bool TextFinder::SelectionMatches(const FindTarget& box) const {
    // The selection must have exactly the search text's length before the texts are compared.
    if (What.empty() || box.SelLength() != Len(What)) return false;
    const std::u16string sel = box.Text().substr(box.SelStart(), box.SelLength());
    return Find(sel, What, 0, MatchCase) == 0;
}

TextFinder::Result TextFinder::FindNext(FindTarget& box) {
    if (What.empty()) return Result::Nothing;
    const std::u16string text = box.Text();
    // The search starts behind the selection, so the present hit is skipped.
    const int from = std::clamp(box.SelStart() + box.SelLength(), 0, Len(text));
    int hit = Find(text, What, from, MatchCase);
    // "全部" goes round once: from the start up to where this search began.
    if (hit < 0 && DirectionAll && from > 0) {
        hit = Find(text, What, 0, MatchCase);
        // The wrap covers only hits that start before the first search's start point.
        if (hit >= from) hit = -1;
    }
    if (hit < 0) return Result::NotFound;
    box.Select(hit, Len(What));
    return Result::Found;
}

TextFinder::Result TextFinder::Replace(FindTarget& box) {
    if (What.empty()) return Result::Nothing;
    // A refused replacement is not counted, but the search still moves on; the caret behind the
    // new text keeps it from being found again.
    if (SelectionMatches(box) && box.ReplaceSelection(With)) ++count_;
    return FindNext(box);
}

int TextFinder::ReplaceAll(FindTarget& box) {
    if (What.empty()) return 0;
    const int selStart = box.SelStart(), selLength = box.SelLength();
    const bool all = DirectionAll;
    // The loop runs Down so it cannot wrap back to the top.
    DirectionAll = false;
    count_ = 0;
    // The first Replace matches nothing at the empty selection and only selects the first hit; the
    // next call replaces it.
    box.Select(0, 0);
    // Every search starts behind the last replacement and moves down, so
    // the loop ends even when the replacement holds the search text.
    while (Replace(box) == Result::Found) {
    }
    DirectionAll = all;
    const int len = Len(box.Text());
    // The old selection is clamped, since replacements may have shortened the text.
    const int s = std::clamp(selStart, 0, len);
    box.Select(s, std::clamp(selLength, 0, len - s));
    return count_;
}

}  // namespace kelvo::text
