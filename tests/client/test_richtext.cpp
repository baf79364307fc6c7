// The editing boxes' text decisions without a toolkit: snapshot undo and
// redo, block indent, the growing double-click selection, the case
// conversions, and find / replace / replace all.
#include <gtest/gtest.h>

#include <random>

#include "RichTextLogic.h"

using namespace kelvo::text;

namespace {

// Makes failure messages readable: ASCII code units pass through, any other unit appears as its
// decimal value, so u"é" becomes "<233>".
std::string N(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else
            out += "<" + std::to_string(static_cast<int>(c)) + ">";
    }
    return out;
}

// A start and length pair; the defaulted == and the stream operator let gtest compare and print
// selections.
struct Sel {
    int Start, Length;
    bool operator==(const Sel&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Sel& s) { return o << "(" << s.Start << "," << s.Length << ")"; }

}  // namespace

// Each case is a history of texts: every step back gives the text before,
// with the selection after the undo; every step forward again the text
// after, with the selection after the redo.
TEST(UndoHistory, UndoAndRedoRestoreEveryStateFromTheTextsAlone) {
    struct Case {
        const char* name;
        std::vector<std::u16string> states;
        std::vector<Sel> afterUndo;  // for states[n-2], states[n-3], ...
        std::vector<Sel> afterRedo;  // for states[1], states[2], ...
    };
    const Case cases[] = {
        {"typing abc", {u"", u"a", u"ab", u"abc"}, {{2, 0}, {1, 0}, {0, 0}}, {{1, 0}, {2, 0}, {3, 0}}},
        // The selection "abc" replaced by a typed x: the whole "abc" comes back.
        {"typing over a selection", {u"abc", u"x"}, {{0, 3}}, {{1, 0}}},
        {"a change keeping the length", {u"abc", u"abd"}, {{3, 0}}, {{3, 0}}},
        {"a removed line break", {u"a\nb", u"ab"}, {{2, 0}}, {{1, 0}}},
        {"a removed word", {u"hello world", u"hello"}, {{5, 6}}, {{5, 0}}},
        // A block indent touches text in front of the caret.
        {"block indent", {u"one\ntwo\nthree", u"\tone\n\ttwo\n\tthree"}, {{0, 8}}, {{0, 11}}},
        {"paste in the middle", {u"select  from t", u"select a, b from t"}, {{7, 0}}, {{7, 4}}},
    };
    for (const Case& c : cases) {
        UndoHistory h;
        // Every state is taken with selection (0, 0), so each selection expected after undo or
        // redo has to be derived from comparing the texts.
        for (const auto& s : c.states) h.Take({0, 0, s});
        std::u16string text = c.states.back();
        for (size_t i = 0; i + 1 < c.states.size(); ++i) {
            ASSERT_TRUE(h.CanUndo()) << c.name;
            auto e = h.Undo();
            ASSERT_TRUE(e) << c.name;
            // Undo returns an edit rather than a whole text; applying it to the running text must
            // give the previous state, for example undoing "hello" back to "hello world" with "
            // world" selected at (5, 6).
            text = ApplyEdit(text, *e);
            EXPECT_EQ(N(text), N(c.states[c.states.size() - 2 - i])) << c.name << " undo " << i;
            EXPECT_EQ((Sel{e->SelStart, e->SelLength}), c.afterUndo[i]) << c.name << " undo " << i;
        }
        // The first Take is the base state: undo stops once it is reached.
        EXPECT_FALSE(h.CanUndo()) << c.name << ": the first state stays";
        EXPECT_FALSE(h.Undo()) << c.name;
        for (size_t i = 1; i < c.states.size(); ++i) {
            auto e = h.Redo();
            ASSERT_TRUE(e) << c.name;
            text = ApplyEdit(text, *e);
            EXPECT_EQ(N(text), N(c.states[i])) << c.name << " redo " << i;
            EXPECT_EQ((Sel{e->SelStart, e->SelLength}), c.afterRedo[i - 1]) << c.name << " redo " << i;
        }
        EXPECT_FALSE(h.CanRedo()) << c.name;
    }
}

// Random edits (typing, deleting, replacing, same-length changes, line
// breaks, non-ASCII): undoing all of them gives the first text back, step
// by step through every earlier text, and redoing all gives the last.
TEST(UndoHistory, RandomEditsUndoToTheFirstTextAndRedoToTheLast) {
    // A fixed seed makes every run draw the same 200 rounds.
    std::mt19937 rng(20261213);
    const std::u16string alphabet = u"ab c\n\tx中文€";
    for (int round = 0; round < 200; ++round) {
        std::vector<std::u16string> texts = {u"start\ntext"};
        UndoHistory h;
        h.Take({0, 0, texts[0]});
        const int steps = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < steps; ++i) {
            std::u16string t = texts.back();
            // Picks a position from 0 to the length inclusive, removes up to 3 units without
            // passing the end and inserts up to 3; if both are empty a "z" is inserted so the step
            // changes something.
            const std::size_t at = t.empty() ? 0 : rng() % (t.size() + 1);
            const std::size_t cut = std::min<std::size_t>(t.size() - at, rng() % 4);
            std::u16string ins;
            for (std::size_t k = rng() % 4; k > 0; --k) ins += alphabet[rng() % alphabet.size()];
            if (cut == 0 && ins.empty()) ins = u"z";
            t.replace(at, cut, ins);
            // A replacement that gives back the same text is skipped, so texts holds only states
            // that differ from the one before.
            if (t == texts.back()) continue;
            texts.push_back(t);
            // The caret is recorded behind the inserted text, as typing would leave it.
            h.Take({static_cast<int>(at + ins.size()), 0, t});
        }
        std::u16string now = texts.back();
        for (std::size_t k = texts.size() - 1; k > 0; --k) {
            auto e = h.Undo();
            ASSERT_TRUE(e) << round;
            now = ApplyEdit(now, *e);
            ASSERT_EQ(N(now), N(texts[k - 1])) << "round " << round << " undo to " << k - 1;
        }
        EXPECT_FALSE(h.Undo());
        for (std::size_t k = 1; k < texts.size(); ++k) {
            auto e = h.Redo();
            ASSERT_TRUE(e) << round;
            now = ApplyEdit(now, *e);
            ASSERT_EQ(N(now), N(texts[k])) << "round " << round << " redo to " << k;
        }
        EXPECT_FALSE(h.Redo());
    }
}

TEST(UndoHistory, ANewChangeDropsRedoAndAnUnchangedTextIsNoStep) {
    UndoHistory h;
    h.Take({0, 0, u""});
    EXPECT_FALSE(h.CanUndo());
    h.Take({1, 0, u"a"});
    // Same text, new selection: no new step is added, but the last entry takes the new selection,
    // so its SelLength becomes 1.
    h.Take({0, 1, u"a"});  // a format or selection change only
    EXPECT_EQ(h.UndoList().size(), 2u);
    EXPECT_EQ(h.UndoList().back().SelLength, 1);
    ASSERT_TRUE(h.Undo());
    EXPECT_TRUE(h.CanRedo());
    // A new text after an undo drops the step that could have been redone.
    h.Take({1, 0, u"b"});
    EXPECT_FALSE(h.CanRedo());
    h.Clear();
    EXPECT_FALSE(h.CanUndo());
    EXPECT_FALSE(h.Undo());
}

TEST(BlockIndent, TabAndShiftTabOverTheLinesTheSelectionTouches) {
    struct Case {
        std::u16string text;
        int start, length;
        bool shift;
        std::u16string out;  // "" when nothing is done
        Sel sel;
    };
    // In the first case the selection (0, 13) covers "one\ntwo\nthree"; each of the three lines
    // gains a TAB and "four" is untouched, so the selection grows by 3 to (0, 16).
    const Case cases[] = {
        {u"one\ntwo\nthree\nfour", 0, 13, false, u"\tone\n\ttwo\n\tthree\nfour", {0, 16}},
        {u"\tone\n two\n\tthree\nfour", 0, 16, true, u"one\n two\nthree\nfour", {0, 14}},
        // The first line gets its TAB in front of the first selected character.
        {u"ab\ncd", 1, 4, false, u"a\tb\n\tcd", {1, 6}},
        // A selection ending behind a line break leaves the next line alone.
        {u"a\nb\n", 0, 2, false, u"\ta\nb\n", {0, 3}},
        {u"a\n\nb", 0, 4, false, u"\ta\n\t\n\tb", {0, 7}},
        {u"abc", 1, 0, false, u"", {0, 0}},
    };
    for (const Case& c : cases) {
        auto e = BlockIndent(c.text, c.start, c.length, c.shift);
        if (c.out.empty()) {
            EXPECT_FALSE(e) << N(c.text);
            continue;
        }
        ASSERT_TRUE(e) << N(c.text);
        EXPECT_EQ(N(ApplyEdit(c.text, *e)), N(c.out));
        EXPECT_EQ((Sel{e->SelStart, e->SelLength}), c.sel) << N(c.text);
    }
}

// Clicks at one position widen the selection step by step and may come back round to the first
// range, as the "dbo.orders" case shows; a click elsewhere starts again.
TEST(DoubleClickSelector, EachDoubleClickGrowsTheSelection) {
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<int> clicks;
        std::vector<Sel> sels;
    };
    // In "x abc#def y" at 3 the clicks give "abc", then "abc#def", then the whole line.
    const Case cases[] = {
        // The level-2 run of "orders" ends at the same separators: the line at once.
        {"dbo.orders", u"select * from dbo.orders\nwhere", {20, 20, 20}, {{18, 6}, {0, 24}, {18, 6}}},
        {"a run across #", u"x abc#def y", {3, 3, 3}, {{2, 3}, {2, 7}, {0, 11}}},
        {"blanks", u"a  \t b", {2, 2}, {{1, 4}, {0, 6}}},
        {"separators", u"a+=-b", {2}, {{1, 3}}},
        {"full-width separators", u"名称（，）值", {3}, {{2, 3}}},
        {"other characters", u"名称abc 值", {0}, {{0, 5}}},
        {"a quote", u"a'b", {1}, {{1, 1}}},
        {"a line end", u"ab\ncd", {2}, {{0, 2}}},
        {"behind the text", u"ab\ncd", {5}, {{3, 2}}},
        // A double click elsewhere starts over.
        {"elsewhere", u"abc def", {1, 5}, {{0, 3}, {4, 3}}},
    };
    for (const Case& c : cases) {
        DoubleClickSelector d;
        for (size_t i = 0; i < c.clicks.size(); ++i) {
            const auto r = d.Select(c.text, c.clicks[i]);
            EXPECT_EQ((Sel{r.Start, r.Length}), c.sels[i]) << c.name << " click " << i + 1;
        }
    }
}

TEST(CaseConversion, UpperLowerAndWordCapitalisation) {
    // Mode 0 upper-cases, 1 lower-cases, 2 capitalises words; ä stays unchanged in every mode, and
    // "_", digits and "名称" all end a word, giving "Foo1Bar" and "名称X".
    const std::u16string t = u"hello WORLD_foo1bar mIxEd ä 名称x";
    EXPECT_EQ(N(ConvertCase(t, 0)), N(u"HELLO WORLD_FOO1BAR MIXED ä 名称X"));
    EXPECT_EQ(N(ConvertCase(t, 1)), N(u"hello world_foo1bar mixed ä 名称x"));
    EXPECT_EQ(N(ConvertCase(t, 2)), N(u"Hello World_Foo1Bar Mixed ä 名称X"));
}

namespace {

// Stands in for an edit box: ReplaceSelection leaves the caret behind the inserted text, and a
// locked box refuses every replacement.
class FakeBox final : public FindTarget {
public:
    std::u16string text;
    int start = 0, length = 0;
    bool locked = false;
    std::u16string Text() const override { return text; }
    int SelStart() const override { return start; }
    int SelLength() const override { return length; }
    void Select(int s, int l) override { start = s, length = l; }
    bool ReplaceSelection(const std::u16string& with) override {
        if (locked) return false;
        text.replace(start, length, with);
        start += static_cast<int>(with.size());
        length = 0;
        return true;
    }
};

}  // namespace

TEST(TextFinder, ReplaceAllCountsRestoresTheSelectionAndAlwaysEnds) {
    struct Case {
        const char* name;
        std::u16string text, what, with;
        bool matchCase;
        int count;
        std::u16string out;
    };
    // Replacing "a" by "aa" counts 2, not more, so replaced text is not searched again; an empty
    // search text replaces nothing.
    const Case cases[] = {
        {"a-a-a", u"a-a-a", u"a", u"b", false, 3, u"b-b-b"},
        {"the replacement holds the search text", u"a-a", u"a", u"aa", false, 2, u"aa-aa"},
        {"ignoring case", u"A-a", u"a", u"b", false, 2, u"b-b"},
        {"matching case", u"A-a", u"a", u"b", true, 1, u"A-b"},
        {"empty search text", u"a-a", u"", u"b", false, 0, u"a-a"},
        {"nothing found", u"xyz", u"a", u"b", false, 0, u"xyz"},
    };
    for (const Case& c : cases) {
        FakeBox box;
        box.text = c.text;
        box.Select(2, 1);
        TextFinder f;
        f.What = c.what, f.With = c.with, f.MatchCase = c.matchCase;
        EXPECT_EQ(f.ReplaceAll(box), c.count) << c.name;
        EXPECT_EQ(N(box.text), N(c.out)) << c.name;
        // Whatever was replaced, the selection (2, 1) set before the call comes back afterwards.
        EXPECT_EQ((Sel{box.start, box.length}), (Sel{2, 1})) << c.name;
        EXPECT_TRUE(f.DirectionAll) << c.name << ": the direction comes back";
    }
    // A box that refuses every replacement gives a count of 0 and keeps its text.
    FakeBox locked;
    locked.text = u"a-a";
    locked.locked = true;
    TextFinder f;
    f.What = u"a", f.With = u"b";
    EXPECT_EQ(f.ReplaceAll(locked), 0);
    EXPECT_EQ(N(locked.text), "a-a");
}

TEST(TextFinder, FindNextByDirectionAndReplaceOfTheSelection) {
    FakeBox box;
    box.text = u"a x a x";
    TextFinder f;
    f.What = u"A";
    // From position 6 with DirectionAll off the search does not wrap, so nothing is found and the
    // selection stays.
    box.Select(6, 0);
    f.DirectionAll = false;
    EXPECT_EQ(f.FindNext(box), TextFinder::Result::NotFound);
    EXPECT_EQ((Sel{box.start, box.length}), (Sel{6, 0}));
    f.DirectionAll = true;  // once round from the start
    // MatchCase was never set, yet "A" finds "a": matching ignores case unless asked; each further
    // search starts behind the current match, here at 4.
    EXPECT_EQ(f.FindNext(box), TextFinder::Result::Found);
    EXPECT_EQ((Sel{box.start, box.length}), (Sel{0, 1}));
    EXPECT_EQ(f.FindNext(box), TextFinder::Result::Found);
    EXPECT_EQ((Sel{box.start, box.length}), (Sel{4, 1}));
    f.What = u"y";
    EXPECT_EQ(f.FindNext(box), TextFinder::Result::NotFound);
    f.What = u"";
    // An empty search text gives Nothing rather than NotFound.
    EXPECT_EQ(f.FindNext(box), TextFinder::Result::Nothing);

    // Replace: the selection is replaced only when it is the search text.
    f.What = u"x", f.With = u"yy";
    box.Select(0, 1);
    // The selection "a" is not the search text, so Replace only selects the next "x" at 2; the
    // second call replaces it with "yy" and selects the following "x" at 7.
    EXPECT_EQ(f.Replace(box), TextFinder::Result::Found);
    EXPECT_EQ(N(box.text), "a x a x");
    EXPECT_EQ((Sel{box.start, box.length}), (Sel{2, 1}));
    EXPECT_EQ(f.Replace(box), TextFinder::Result::Found);
    EXPECT_EQ(N(box.text), "a yy a x");
    EXPECT_EQ((Sel{box.start, box.length}), (Sel{7, 1}));
    EXPECT_EQ(f.Count(), 1);
}
