// The wizard's steps and the layout it gives a window, against a window
// made of plain records.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "paxWizard.h"

namespace {

// Every property is a plain public field, so tests can preset a value and read back what the
// layout wrote. State ties all of them for comparison.
struct FakeControl final : WZControl {
    int32_t left = 0, top = 0, width = 0, height = 0;
    bool visible = true, enabled = true, isDefault = false, isCancel = false;
    std::string caption;

    int32_t Left() const override { return left; }
    int32_t Top() const override { return top; }
    int32_t Width() const override { return width; }
    int32_t Height() const override { return height; }
    void SetLeft(int32_t v) override { left = v; }
    void SetTop(int32_t v) override { top = v; }
    bool Visible() const override { return visible; }
    void SetVisible(bool on) override { visible = on; }
    bool Enabled() const override { return enabled; }
    void SetEnabled(bool on) override { enabled = on; }
    std::string Caption() const override { return caption; }
    void SetCaption(const std::string& t) override { caption = t; }
    bool IsDefault() const override { return isDefault; }
    void SetDefault(bool on) override { isDefault = on; }
    bool IsCancel() const override { return isCancel; }
    void SetCancel(bool on) override { isCancel = on; }

    // std::tie yields references, and Snapshot copies them into tuples of values, so a snapshot is
    // not changed by later edits.
    auto State() const { return std::tie(left, top, width, height, visible, enabled, isDefault, isCancel, caption); }
};

// A window whose frame takes `frame` twips of its outer height.
struct FakeForm final : WZForm {
    // The transparent comparator std::less<> lets Control look names up by string_view without
    // building a std::string.
    std::map<std::string, FakeControl, std::less<>> named;
    std::vector<FakeControl> panels;
    int32_t height = 3000, frame = 0;

    explicit FakeForm(int32_t panelCount, int32_t frameTwips = 0) : panels(static_cast<std::size_t>(panelCount)) {
        // ScaleHeight is height minus frame, so frameTwips is the part of the outer height that
        // the client area does not get.
        frame = frameTwips;
        for (const char* n : {"picTop", "imgLeft", "picBottom", "lblDescTitle", "lblDescDetail", "cmdPrevStep",
                              "cmdNextStep", "cmdFinishCancel"})
            named[n];
        // These sizes are the numbers the layout tests expect: a panel under the banner gets top
        // 1000, a panel beside the image gets left 2400, and the client height is 4000 + 700 - 50
        // = 4650.
        named["picTop"].height = 1000;
        named["imgLeft"].width = 2400;
        named["picBottom"].top = 4000;
        named["picBottom"].height = 700;
        // 777 tells a panel the layout has placed apart from one it never touched, since the
        // layout places panels at 0 or -50.
        for (auto& p : panels) p.left = p.top = 777;
    }
    WZControl* Control(std::string_view name) override {
        auto it = named.find(name);
        // An erased name yields nullptr, which is how a test builds a window that lacks a control.
        return it == named.end() ? nullptr : &it->second;
    }
    WZControl* StepPanel(int32_t i) override {
        // An index past the panels yields nullptr, so a form with fewer panels than steps shows a
        // step without its panel.
        return i >= 0 && i < static_cast<int32_t>(panels.size()) ? &panels[static_cast<std::size_t>(i)] : nullptr;
    }
    int32_t Height() const override { return height; }
    void SetHeight(int32_t v) override { height = v; }
    int32_t ScaleHeight() const override { return height - frame; }

    // at throws for a name that is not present, so a mistyped name in a test fails loudly.
    FakeControl& C(const std::string& n) { return named.at(n); }
    // Everything a layout may change.
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, bool, bool, bool, bool, std::string>> Snapshot()
        const {
        std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t, bool, bool, bool, bool, std::string>> s;
        for (const auto& [n, c] : named) s.emplace_back(c.State());
        for (const auto& p : panels) s.emplace_back(p.State());
        // The form height is padded into the same tuple type so that a change of height also shows
        // as a difference between snapshots.
        s.emplace_back(height, 0, 0, 0, false, false, false, false, "");
        return s;
    }
};

// Steps are numbered 1, 2, 3 in order, with titles "T<n>" and descriptions "D<n>", which the
// layout test reads back from the labels. A failed ASSERT returns only from this helper.
void AddSteps(WZApp& wz, const std::vector<xpWZStepType>& kinds) {
    int32_t n = 0;
    for (xpWZStepType k : kinds) {
        ++n;
        ASSERT_TRUE(wz.WZStepItems().Add(n, k, "T" + std::to_string(n), "D" + std::to_string(n)));
    }
}

void Prepare(WZApp& wz, FakeForm& f, const std::vector<xpWZStepType>& kinds) {
    AddSteps(wz, kinds);
    wz.CancelCaption = "Cancel";
    wz.FinishCaption = "Finish";
    // Steps and captions are set before binding, and binding is expected to succeed with status 0.
    wz.BindObject(&f);
    ASSERT_EQ(wz.OptStatus(), 0) << wz.OptString();
}

constexpr auto L = xpWZStepType_ImgLeft;
constexpr auto B = xpWZStepType_ImgRightTop;

}  // namespace

TEST(WZApp, LaysOutEachStepKindAndTheStepButtons) {
    struct Case {
        std::vector<xpWZStepType> kinds;
        int32_t step;
        bool prevOn, nextOn;
    };
    // Steps count from 1. Prev is enabled except on the first step and Next except on the last
    // step. With a single step, Next stays enabled.
    const Case cases[] = {
        {{L, B, B}, 1, false, true},
        {{L, B, B}, 2, true, true},  // a middle step enables both
        {{L, B, B}, 3, true, false},
        {{L}, 1, false, true},  // a single step is not a last step
        {{B, L}, 2, true, false},
        {{B, L}, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kinds.size()) + " steps, on " + std::to_string(c.step));
        FakeForm f(static_cast<int32_t>(c.kinds.size()));
        WZApp wz;
        Prepare(wz, f, c.kinds);
        wz.SetCurrStep(c.step);
        ASSERT_EQ(wz.OptStatus(), 0) << wz.OptString();
        // Marks the title label so the test can tell whether the layout rewrote it.
        f.C("lblDescTitle").caption = "before";
        wz.SizeControls();
        ASSERT_EQ(wz.OptStatus(), 0) << wz.OptString();

        // Step numbers start at 1 and panels at 0, so step 2 uses panels[1].
        const FakeControl& panel = f.panels[static_cast<std::size_t>(c.step - 1)];
        EXPECT_TRUE(panel.visible);
        for (std::size_t i = 0; i < f.panels.size(); ++i)
            if (static_cast<int32_t>(i) != c.step - 1) {
                EXPECT_FALSE(f.panels[i].visible) << i;
            }
        if (c.kinds[static_cast<std::size_t>(c.step - 1)] == L) {
            EXPECT_TRUE(f.C("imgLeft").visible);
            EXPECT_EQ(f.C("imgLeft").left, 0);
            EXPECT_EQ(f.C("imgLeft").top, 0);
            EXPECT_FALSE(f.C("picTop").visible);
            EXPECT_EQ(panel.top, 0);
            EXPECT_EQ(panel.left, 2400);
            EXPECT_EQ(f.C("lblDescTitle").caption, "before");  // the banner is not shown
        } else {
            EXPECT_TRUE(f.C("picTop").visible);
            // For the other step kind, the banner and the panel both sit at left -50, and the
            // panel starts right under the 1000-twip banner.
            EXPECT_EQ(f.C("picTop").left, -50);
            EXPECT_EQ(f.C("picTop").top, 0);
            EXPECT_FALSE(f.C("imgLeft").visible);
            EXPECT_EQ(panel.top, 1000);
            EXPECT_EQ(panel.left, -50);
            EXPECT_EQ(f.C("lblDescTitle").caption, "T" + std::to_string(c.step));
            EXPECT_EQ(f.C("lblDescDetail").caption, "D" + std::to_string(c.step));
        }
        EXPECT_EQ(f.C("cmdPrevStep").enabled, c.prevOn);
        EXPECT_EQ(f.C("cmdNextStep").enabled, c.nextOn);
        // Not finished: the third button cancels, Next is the default.
        EXPECT_EQ(f.C("cmdFinishCancel").caption, "Cancel");
        EXPECT_TRUE(f.C("cmdFinishCancel").isCancel);
        EXPECT_FALSE(f.C("cmdFinishCancel").isDefault);
        EXPECT_TRUE(f.C("cmdNextStep").isDefault);
    }
}

TEST(WZApp, TheClientAreaEndsAtTheButtonStripWhateverTheFrame) {
    for (int32_t frame : {0, 400}) {
        FakeForm f(1, frame);
        WZApp wz;
        Prepare(wz, f, {L});
        wz.SizeControls();
        ASSERT_EQ(wz.OptStatus(), 0) << wz.OptString();
        // 4000 + 700 - 50 = 4650 twips of client area. With frame 400, the outer Height must be
        // 5050.
        EXPECT_EQ(f.ScaleHeight(), 4000 + 700 - 50) << frame;
        EXPECT_EQ(f.Height(), 4650 + frame);
    }
}

TEST(WZApp, FinishingTurnsTheCancelButtonAtOnceAndUndoingWaitsForTheLayout) {
    FakeForm f(3);
    WZApp wz;
    Prepare(wz, f, {L, B, B});
    wz.SetCurrStep(2);
    wz.SizeControls();
    FakeControl& fc = f.C("cmdFinishCancel");
    FakeControl& next = f.C("cmdNextStep");

    // Turning finish on changes the third button at once. Turning it off further down only clears
    // the flag, and the buttons go back on the next SizeControls.
    wz.SetIsFinish(true);
    EXPECT_TRUE(wz.IsFinish());
    EXPECT_EQ(fc.caption, "Finish");
    EXPECT_TRUE(fc.isDefault);
    EXPECT_FALSE(fc.isCancel);
    EXPECT_FALSE(next.isDefault);
    wz.SizeControls();  // a layout keeps the finish role
    EXPECT_EQ(fc.caption, "Finish");
    EXPECT_TRUE(fc.isDefault);
    EXPECT_FALSE(next.isDefault);

    wz.SetIsFinish(false);
    EXPECT_FALSE(wz.IsFinish());
    EXPECT_EQ(fc.caption, "Finish");
    EXPECT_TRUE(fc.isDefault);
    wz.SizeControls();
    EXPECT_EQ(fc.caption, "Cancel");
    EXPECT_TRUE(fc.isCancel);
    EXPECT_FALSE(fc.isDefault);
    EXPECT_TRUE(next.isDefault);

    // Finishing before any window is bound only sets the flag.
    WZApp unbound;
    // With no window bound there are no buttons to change, and the call still reports status 0.
    unbound.SetIsFinish(true);
    EXPECT_EQ(unbound.OptStatus(), 0);
    EXPECT_TRUE(unbound.IsFinish());
}

TEST(WZApp, AStepOutsideTheWizardIsRefusedAndTheWindowStaysAsItWas) {
    struct Case {
        int32_t steps;
        int32_t asked;
    };
    // The cases cover step 0, one past the last step, a negative step, a wizard with no steps, and
    // step 2 of 1. Each one is expected to give status 9, name the asked number, and leave
    // CurrStep at 1.
    for (const Case& c : {Case{3, 0}, Case{3, 4}, Case{3, -1}, Case{0, 1}, Case{1, 2}}) {
        SCOPED_TRACE(std::to_string(c.steps) + " steps, step " + std::to_string(c.asked));
        FakeForm f(c.steps);
        WZApp wz;
        Prepare(wz, f, std::vector<xpWZStepType>(static_cast<std::size_t>(c.steps), B));
        wz.SetCurrStep(c.asked);
        EXPECT_EQ(wz.OptStatus(), 9);
        EXPECT_NE(wz.OptString().find(std::to_string(c.asked)), std::string::npos) << wz.OptString();
        EXPECT_EQ(wz.CurrStep(), 1);
    }
    // A wizard without steps stands on step 1 that does not exist: its
    // layout is refused, not run.
    FakeForm f(0);
    WZApp wz;
    Prepare(wz, f, {});
    // Comparing whole snapshots shows that the refused layout changed no control, no panel and no
    // height.
    const auto before = f.Snapshot();
    wz.SizeControls();
    EXPECT_EQ(wz.OptStatus(), 9);
    EXPECT_EQ(wz.OptString(), "The wizard has no steps (step 1 asked for)");
    EXPECT_EQ(f.Snapshot(), before);
    // The next call starts clean.
    wz.SetIsFinish(true);
    EXPECT_EQ(wz.OptStatus(), 0);
    EXPECT_EQ(wz.OptString(), "OK");
}

TEST(WZApp, AWindowWithoutAControlOrAPanelIsRefused) {
    // A missing named control: the binding is refused.
    FakeForm noNext(2);
    // With cmdNextStep gone, Control returns nullptr for it, the binding is refused, nothing stays
    // bound, and a later layout fails.
    noNext.named.erase("cmdNextStep");
    WZApp wz;
    AddSteps(wz, {L, B});
    wz.BindObject(&noNext);
    EXPECT_NE(wz.OptStatus(), 0);
    EXPECT_NE(wz.OptString().find("\"cmdNextStep\""), std::string::npos) << wz.OptString();
    EXPECT_EQ(wz.BoundForm(), nullptr);
    wz.SizeControls();
    EXPECT_NE(wz.OptStatus(), 0);

    // A step without its panel: the layout is refused, nothing moves.
    FakeForm onePanel(1);
    // There are two steps but only StepPanel(0) exists. The test expects the layout to report the
    // missing panel by index 1 and move nothing, even though step 1 is current.
    wz.BindObject(&onePanel);
    ASSERT_EQ(wz.OptStatus(), 0);
    const auto before = onePanel.Snapshot();
    wz.SizeControls();
    EXPECT_NE(wz.OptStatus(), 0);
    EXPECT_NE(wz.OptString().find("picStep(1)"), std::string::npos) << wz.OptString();
    EXPECT_EQ(onePanel.Snapshot(), before);

    // Unbinding leaves nothing to lay out.
    wz.BindObject(nullptr);
    EXPECT_EQ(wz.OptStatus(), 0);
    wz.SizeControls();
    EXPECT_NE(wz.OptStatus(), 0);
}

TEST(WZStepItems, KeyedByStepNumberInTheOrderAdded) {
    WZStepItems steps;
    // The titles are not ASCII and are expected to come back unchanged.
    ASSERT_TRUE(steps.Add(1, L, "欢迎", ""));
    ASSERT_TRUE(steps.Add(2, B, "方式", "细节"));
    EXPECT_EQ(steps.Count(), 2);
    // Item takes the step number either as a string key or as a number.
    EXPECT_EQ(steps.Item("2")->DescDetail(), "细节");
    EXPECT_EQ(steps.Item(1)->DescTitle(), "欢迎");
    EXPECT_EQ(steps.Item(1)->StepType(), L);

    // A duplicate step number gives status 457, an unknown step kind gives 5, and a missing item
    // gives null with status 9. No failed Add changes Count.
    EXPECT_FALSE(steps.Add(2, L, "again", ""));
    EXPECT_EQ(steps.OptStatus(), 457);
    EXPECT_FALSE(steps.Add(3, static_cast<xpWZStepType>(3), "odd kind", ""));
    EXPECT_EQ(steps.OptStatus(), 5);
    EXPECT_FALSE(steps.Item(3));
    EXPECT_EQ(steps.OptStatus(), 9);
    EXPECT_EQ(steps.Count(), 2);
    std::vector<int32_t> order;
    // Iteration follows the order in which the steps were added.
    for (const auto& s : steps) order.push_back(s->StepNo());
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2}));

    // Steps numbered out of line: the layout names the number it lacks.
    FakeForm f(2);
    WZApp wz;
    wz.WZStepItems().Add(1, L, "", "");
    // The second item is numbered 5. SetCurrStep(2) is still accepted because two items exist, but
    // the layout fails because no step carries the number 2.
    wz.WZStepItems().Add(5, B, "", "");
    wz.BindObject(&f);
    wz.SetCurrStep(2);
    ASSERT_EQ(wz.OptStatus(), 0);
    wz.SizeControls();
    EXPECT_EQ(wz.OptStatus(), 9);
    EXPECT_NE(wz.OptString().find("numbered 2"), std::string::npos) << wz.OptString();
}
