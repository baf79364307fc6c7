// The rich-text wrapper, the find window and the cell window on real
// widgets, offscreen: typing and Ctrl+Z / Ctrl+Y, Tab and Shift+Tab over
// lines, the growing double-click selection, plain-text paste; replace all
// through the buttons; the cell window's Escape, Ctrl+W and close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <filesystem>

#include "QtControls.h"
#include "TestHome.h"
#include "ZoMLang.h"
#include "ZoRichTextBox.h"
#include "frmKelvoLogin.h"
#include "frmMultiEdit.h"
#include "frmReplace.h"
#include "QtTestMain.h"

using kelvo::qt::FromQ;

namespace {

// A failed ASSERT here returns only from this helper, so the calling test goes on after a window
// that never became active.
void Activate(QWidget& w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Line breaks come back as "\n" even for text loaded with "\r\n", which is why the expected
// strings below use "\n".
std::string BoxText(const QTextEdit& b) { return FromQ(b.toPlainText()); }

// Control is always pressed; further modifiers are added to it, as in Ctrl+Shift+Z further down.
void Ctrl(QWidget* w, Qt::Key key, Qt::KeyboardModifiers more = Qt::NoModifier) {
    QTest::keyClick(w, key, Qt::ControlModifier | more);
}

// The middle of the character at pos, in viewport coordinates.
QPoint CharPoint(QTextEdit& box, int pos) {
    // The x is halfway between the caret rectangles before and after the character. For example,
    // carets at x 140 and 148 give 144, inside the glyph rather than on a word boundary, so a
    // double click lands in the word that holds pos.
    QTextCursor c(box.document());
    c.setPosition(pos);
    const QRect a = box.cursorRect(c);
    c.setPosition(pos + 1);
    const QRect b = box.cursorRect(c);
    return QPoint((a.x() + b.x()) / 2, a.center().y());
}

// edit is declared before rich, so it is built when rich takes its address and is destroyed after
// rich. The 400 by 200 size gives the character geometry real room.
struct Box {
    QTextEdit edit;
    ZoRichTextBox rich{&edit};
    Box() { edit.resize(400, 200); }
};

}  // namespace

// Each typed key is its own undo step, so three Ctrl+Z go from "abc" to "ab", "a" and "".
TEST(ZoRichTextBox, TypingThenCtrlZUndoesOneCharacterAtATimeAndCtrlYRedoes) {
    Box b;
    Activate(b.edit);
    QTest::keyClicks(&b.edit, "abc");
    ASSERT_EQ(BoxText(b.edit), "abc");
    for (const char* t : {"ab", "a", ""}) {
        Ctrl(&b.edit, Qt::Key_Z);
        EXPECT_EQ(BoxText(b.edit), t);
    }
    EXPECT_FALSE(b.rich.CanUndo());
    Ctrl(&b.edit, Qt::Key_Z);  // nothing left: nothing happens
    EXPECT_EQ(BoxText(b.edit), "");
    // Ctrl+Y and Ctrl+Shift+Z both redo here: three redos from "" give back "abc" with the caret
    // at 3 and nothing left to redo.
    Ctrl(&b.edit, Qt::Key_Y);
    Ctrl(&b.edit, Qt::Key_Z, Qt::ShiftModifier);
    Ctrl(&b.edit, Qt::Key_Y);
    EXPECT_EQ(BoxText(b.edit), "abc");
    EXPECT_EQ(b.rich.SelStart(), 3);
    EXPECT_FALSE(b.rich.CanRedo());

    // Typing over a selection: undo brings the selected text back, selected.
    b.edit.selectAll();
    // The single key replaces all three selected characters as one step.
    QTest::keyClicks(&b.edit, "x");
    ASSERT_EQ(BoxText(b.edit), "x");
    Ctrl(&b.edit, Qt::Key_Z);
    EXPECT_EQ(BoxText(b.edit), "abc");
    EXPECT_EQ(b.rich.SelStart(), 0);
    EXPECT_EQ(b.rich.SelLength(), 3);
}

TEST(ZoRichTextBox, TabAndShiftTabIndentTheSelectedLinesAsOneUndoStep) {
    Box b;
    b.rich.LoadText("one\r\ntwo\r\nthree\r\nfour");
    EXPECT_FALSE(b.rich.CanUndo()) << "a loaded text is the first state";
    Activate(b.edit);
    // After loading, the text is "one\ntwo\nthree\nfour". The range 0 to 13 is "one\ntwo\nthree"
    // (3+1+3+1+5), so only the first three lines are indented, and the selection grows by three
    // tabs to 16.
    b.rich.Select(0, 13);
    QTest::keyClick(&b.edit, Qt::Key_Tab);
    EXPECT_EQ(BoxText(b.edit), "\tone\n\ttwo\n\tthree\nfour");
    EXPECT_EQ(b.rich.SelStart(), 0);
    EXPECT_EQ(b.rich.SelLength(), 16);
    // Focus stays, so Tab did not move to another widget.
    EXPECT_TRUE(b.edit.hasFocus()) << "the key is swallowed";
    // Shift+Tab removes one leading tab from each selected line, bringing the length back to 13.
    QTest::keyClick(&b.edit, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(BoxText(b.edit), "one\ntwo\nthree\nfour");
    EXPECT_EQ(b.rich.SelLength(), 13);
    // Two undos take back the outdent and then the indent, each whole. After that nothing is left,
    // because the loaded text is the base state.
    Ctrl(&b.edit, Qt::Key_Z);
    EXPECT_EQ(BoxText(b.edit), "\tone\n\ttwo\n\tthree\nfour");
    Ctrl(&b.edit, Qt::Key_Z);
    EXPECT_EQ(BoxText(b.edit), "one\ntwo\nthree\nfour");
    EXPECT_FALSE(b.rich.CanUndo());

    // Without a selection Tab types a TAB; a locked box takes nothing.
    b.rich.Select(3, 0);
    // A caret with no selection, after "one", gets a plain tab inserted at 3.
    QTest::keyClick(&b.edit, Qt::Key_Tab);
    EXPECT_EQ(BoxText(b.edit), "one\t\ntwo\nthree\nfour");
    // Once locked, Tab over a selection changes nothing.
    b.rich.SetLocked(true);
    b.rich.Select(0, 5);
    QTest::keyClick(&b.edit, Qt::Key_Tab);
    EXPECT_EQ(BoxText(b.edit), "one\t\ntwo\nthree\nfour");
}

TEST(ZoRichTextBox, DoubleClicksGrowTheSelectionAndRightClickIsReported) {
    Box b;
    b.rich.LoadText("select * from dbo.orders");
    Activate(b.edit);
    QWidget* vp = b.edit.viewport();
    const QPoint at = CharPoint(b.edit, 20);  // the "d" of orders
    // The selection follows the release of the button after a double click.
    const auto dblClick = [&] {
        // The release is sent after the double click because the selection is set on release.
        QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, at);
    };
    // Clicks cycle: the first selects the word holding "d", the second the whole text (a single
    // line here), and the third starts over with the word.
    dblClick();
    EXPECT_EQ(b.rich.SelText(), "orders");
    dblClick();
    EXPECT_EQ(b.rich.SelText(), "select * from dbo.orders");
    dblClick();
    EXPECT_EQ(b.rich.SelText(), "orders") << "starts over";

    int button = 0;
    // The callback gets the button as its first argument; a right click reports 2.
    b.rich.OnRighClick = [&](int bt, int, int, int) { button = bt; };
    QTest::mouseClick(vp, Qt::RightButton, Qt::NoModifier, at);
    EXPECT_EQ(button, 2);
}

TEST(ZoRichTextBox, PastedRichTextArrivesPlainAndCaseConversionKeepsTheSelection) {
    Box b;
    Activate(b.edit);
    // setMimeData hands the object to the clipboard, which owns it from then on.
    auto* mime = new QMimeData;
    mime->setHtml("<b>bold</b> <i>text</i>");
    mime->setText("bold text");
    QApplication::clipboard()->setMimeData(mime);
    // Only the plain text is inserted, so position 2, inside "bold", has no bold weight.
    b.edit.paste();
    EXPECT_EQ(BoxText(b.edit), "bold text");
    QTextCursor c(b.edit.document());
    c.setPosition(2);
    EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold);

    b.rich.Select(0, 9);
    // Mode 2 gives "Bold Text" and mode 0 gives "BOLD TEXT", and the nine selected characters stay
    // selected each time. The one Ctrl+Z after them takes back only the last conversion.
    b.rich.ConvertCase(2);
    EXPECT_EQ(BoxText(b.edit), "Bold Text");
    EXPECT_EQ(b.rich.SelLength(), 9);
    b.rich.ConvertCase(0);
    EXPECT_EQ(BoxText(b.edit), "BOLD TEXT");
    Ctrl(&b.edit, Qt::Key_Z);
    EXPECT_EQ(BoxText(b.edit), "Bold Text");
}

namespace {

// Records every message box the dialog raises, in order, and answers 6 each time.
struct Boxes {
    std::vector<std::string> prompts, titles;
    std::vector<int> buttons;
    auto Hook() {
        return [this](const std::string& p, int b, const std::string& t) {
            prompts.push_back(p);
            buttons.push_back(b);
            titles.push_back(t);
            return 6;
        };
    }
};

}  // namespace

TEST(frmReplace, ReplaceAllThroughTheButtonsReportsTheCountAndRestoresTheCaret) {
    Box b;
    b.rich.LoadText("a-a-a");
    // The caret sits at 2, on the middle "a", so restoring it after replace all can be checked.
    b.rich.Select(2, 0);
    frmReplace dlg(&b.rich);
    Boxes boxes;
    dlg.MsgBox = boxes.Hook();
    // Index 1 is the starting direction. The find layout hides the replace box until the Replace
    // button is first clicked.
    EXPECT_EQ(dlg.DirectionList()->currentIndex(), 1);
    EXPECT_EQ(FromQ(dlg.DirectionList()->itemText(0)), "向下");
    EXPECT_FALSE(dlg.ReplaceBox()->isVisibleTo(&dlg)) << "the find layout";
    Activate(dlg);
    EXPECT_EQ(FromQ(dlg.windowTitle()), "查找");
    // The first click only switches the layout, so the text is still "a-a-a".
    QTest::mouseClick(dlg.ReplaceButton(), Qt::LeftButton);  // switches the layout first
    EXPECT_TRUE(dlg.ReplaceBox()->isVisible());
    EXPECT_EQ(FromQ(dlg.windowTitle()), "替换");
    EXPECT_EQ(BoxText(b.edit), "a-a-a");

    // Without a search text there is nothing to replace all of.
    dlg.FindBox()->clear();
    // Replace All is enabled only while the find box has text.
    EXPECT_FALSE(dlg.ReplaceAllButton()->isEnabled());
    // Match case is off, so "A" matches all three lowercase "a". The count 3 appears in the
    // prompt, and the caret goes back to 2 with no selection.
    dlg.FindBox()->setText("A");
    EXPECT_TRUE(dlg.ReplaceAllButton()->isEnabled());
    dlg.ReplaceBox()->setText("b");
    QTest::mouseClick(dlg.ReplaceAllButton(), Qt::LeftButton);
    EXPECT_EQ(BoxText(b.edit), "b-b-b");
    ASSERT_EQ(boxes.prompts.size(), 1u);
    EXPECT_EQ(boxes.prompts[0], "3 处被替换");
    EXPECT_EQ(boxes.buttons[0], 64);
    EXPECT_EQ(boxes.titles[0], "替换");
    EXPECT_EQ(b.rich.SelStart(), 2);
    EXPECT_EQ(b.rich.SelLength(), 0);
    EXPECT_EQ(dlg.DirectionList()->currentIndex(), 1);
    // All three replacements go back with one undo.
    Ctrl(&b.edit, Qt::Key_Z);
    EXPECT_EQ(BoxText(b.edit), "a-a-a") << "one undo step";

    // Match case: nothing found, the warning box.
    dlg.MatchCaseBox()->setChecked(true);
    // With match case on, "A" matches nothing in "a-a-a", so the not-found box with button value
    // 48 is raised.
    QTest::mouseClick(dlg.FindNextButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.prompts.size(), 2u);
    EXPECT_EQ(boxes.prompts[1], "未找到查找的文本");
    EXPECT_EQ(boxes.buttons[1], 48);

    // Replace: finds, then replaces the found text and finds the next.
    dlg.MatchCaseBox()->setChecked(false);
    // With no matching selection, the first Replace only selects the first hit (0,1). The second
    // replaces it and selects the next hit, at 2.
    b.rich.Select(0, 0);
    QTest::mouseClick(dlg.ReplaceButton(), Qt::LeftButton);
    EXPECT_EQ(b.rich.SelStart(), 0);
    EXPECT_EQ(b.rich.SelLength(), 1);
    QTest::mouseClick(dlg.ReplaceButton(), Qt::LeftButton);
    EXPECT_EQ(BoxText(b.edit), "b-a-a");
    EXPECT_EQ(b.rich.SelStart(), 2);

    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(frmReplace, ActivationTakesTheSelectionAndTheEnglishTexts) {
    MultiLangApp ml;
    // Loads dictionary 1033 from the language folder; on failure, OptString explains why.
    ASSERT_EQ(ml.LoadDictFile(std::string(KELVO_LANG_DIR) + "/", "Kelvo", 1033), 0) << ml.OptString();
    // The dictionary is process-wide, so it is reset to nullptr at the end to keep later tests on
    // the built-in texts.
    KelvoSetDialogDictionary(&ml);
    Box b;
    b.rich.LoadText("select * from dbo.orders");
    // In "select * from dbo.orders", "orders" runs from 18 to 23, so activation copies it into the
    // search box.
    b.rich.Select(18, 6);
    {
        frmReplace dlg(&b.rich);
        dlg.SetIsReplace(true);
        Activate(dlg);
        EXPECT_EQ(dlg.SearchText(), "orders");
        EXPECT_TRUE(dlg.FindBox()->hasFocus());
        EXPECT_EQ(FromQ(dlg.windowTitle()), "Replace");
        EXPECT_EQ(FromQ(dlg.ReplaceAllButton()->text()), "Replace &All");
        EXPECT_EQ(FromQ(dlg.DirectionList()->itemText(1)), "All");
        // Coming back to the window takes a new selection of the user's,
        // not the hit the window selected itself.
        dlg.SetSearchText("DBO");
        // Match case is off, so "DBO" finds "dbo" and selects it.
        ASSERT_TRUE(dlg.FindNext());
        EXPECT_EQ(b.rich.SelText(), "dbo");
        // Switching away and back does not take the hit the dialog selected itself, so the search
        // text stays "DBO". A selection the user makes at 0 with length 6 ("select") is taken on
        // the next activation.
        QWidget other;
        Activate(other);
        Activate(dlg);
        EXPECT_EQ(dlg.SearchText(), "DBO");
        b.rich.Select(0, 6);
        Activate(other);
        Activate(dlg);
        EXPECT_EQ(dlg.SearchText(), "select");
    }
    {
        frmMultiEdit cell;
        // The lookup in section "Main" returns the English text from the loaded dictionary instead
        // of the default "?".
        EXPECT_EQ(cell.MLText("_ContentChgIsSave", "?", "Main"), "The content has changed. Keep it?");
    }
    KelvoSetDialogDictionary(nullptr);
}

TEST(frmMultiEdit, EscapeCtrlWAndCloseDecideWhetherTheTextIsKept) {
    struct Case {
        const char* name;
        bool isEdit;
        const char* typed;
        int how;  // 0 Escape, 1 Ctrl+W, 2 close button
        int answer;
        bool asked, kept;
    };
    // The prompt appears only for Escape with changed text. Ctrl+W and close keep the edit without
    // asking, and view mode keeps nothing.
    const Case cases[] = {
        {"Escape unchanged", true, "", 0, 6, false, false},
        {"Escape changed, Yes", true, "z", 0, 6, true, true},
        {"Escape changed, No", true, "z", 0, 7, true, false},
        {"Ctrl+W", true, "z", 1, 6, false, true},
        {"close", true, "z", 2, 6, false, true},
        {"view mode, Ctrl+W", false, "z", 1, 6, false, false},
    };
    for (const Case& c : cases) {
        frmMultiEdit dlg;
        dlg.setWindowTitle("orders.note");
        dlg.SetIsEdit(c.isEdit);
        // The caret starts at 0, so typing "z" gives "zfirst\nsecond". The stored "\r\n" reads
        // back as "\n".
        dlg.SetOldText("first\r\nsecond");
        int asked = 0;
        dlg.MsgBox = [&](const std::string& p, int b, const std::string& t) {
            ++asked;
            EXPECT_EQ(p, "内容已经改变,是否保存?");
            // The low three bits of the box's button flags must be 4, and the title is the
            // window's own.
            EXPECT_EQ(b & 7, 4);
            EXPECT_EQ(t, "orders.note");
            return c.answer;
        };
        Activate(dlg);
        EXPECT_TRUE(dlg.Box()->hasFocus()) << c.name;
        EXPECT_EQ(dlg.Box()->isReadOnly(), !c.isEdit) << c.name;
        // Only edit mode sets a tooltip, and view mode makes the box read-only.
        EXPECT_EQ(dlg.Box()->toolTip().isEmpty(), !c.isEdit) << c.name;
        // An empty typed string sends no keys, which leaves the text unchanged.
        QTest::keyClicks(dlg.Box(), c.typed);
        if (c.how == 0)
            QTest::keyClick(dlg.Box(), Qt::Key_Escape);
        else if (c.how == 1)
            QTest::keyClick(dlg.Box(), Qt::Key_W, Qt::ControlModifier);
        else
            dlg.close();
        EXPECT_FALSE(dlg.isVisible()) << c.name;
        EXPECT_EQ(asked > 0, c.asked) << c.name;
        EXPECT_EQ(dlg.Kept(), c.kept) << c.name;
        if (c.kept) {
            EXPECT_EQ(dlg.Text(), "zfirst\nsecond") << c.name;
        }
    }
}

// The tests run in their own home folder, named by the last argument.
int main(int argc, char** argv) { return kelvotest::RunQtTestsInOwnHome(argc, argv, "kelvo_richtext_home"); }
