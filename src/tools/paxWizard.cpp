/*
 * Drives a step-by-step wizard window. WZStepItems holds each step's layout type and description
 * texts, keyed by its step number. WZApp keeps the current step and the finish flag, and checks on
 * binding that the window offers every named control. SizeControls, which fails until BindObject
 * has succeeded, then lays out the window for the current step. Each public method runs inside
 * RunOpt under its own operation name, and Fail reports the error.
 */
#include "paxWizard.h"

#include <array>

namespace {

// What the window must offer besides its step panels.
constexpr std::array<const char*, 8> kNamedControls = {"picTop",       "imgLeft",       "picBottom",
                                                       "lblDescTitle", "lblDescDetail", "cmdPrevStep",
                                                       "cmdNextStep",  "cmdFinishCancel"};

// Panels slide 50 twips out of the window on the left so that their
// border does not show; the bottom strip loses as much below.
constexpr int32_t kBorder = 50;

// Builds the out-of-range message, with its own text for a wizard without steps; step 4 of 3 gives
// "Step 4 is not a step of this wizard (1 to 3)".
std::string StepRangeText(int32_t step, int32_t total) {
    if (total < 1) return "The wizard has no steps (step " + std::to_string(step) + " asked for)";
    return "Step " + std::to_string(step) + " is not a step of this wizard (1 to " + std::to_string(total) + ")";
}

}  // namespace

// ---- WZStepItems ----

WZStepItems::WZStepItems() : pax::paxOptResult("WZStepItems") {}

// Only the two known layout types are accepted, and the step is stored under the decimal text of
// StepNo.
WZStepItems::Ptr WZStepItems::Add(int32_t StepNo, xpWZStepType StepType, const std::string& DescTitle,
                                  const std::string& DescDetail) {
    return RunOpt("Add", [&] {
        if (StepType != xpWZStepType_ImgRightTop && StepType != xpWZStepType_ImgLeft)
            Fail("Unknown step type " + std::to_string(static_cast<int32_t>(StepType)), pax::paxErr_InvalidArgument);
        return items_.Add(std::to_string(StepNo), std::make_shared<WZStepItem>(StepNo, StepType, DescTitle, DescDetail));
    });
}

WZStepItems::Ptr WZStepItems::Item(int32_t index) {
    return RunOpt("Item", [&] { return items_.Item(index); });
}

// The key is the decimal text of a step number, the form Add stores it under.
WZStepItems::Ptr WZStepItems::Item(std::string_view key) {
    return RunOpt("Item", [&] { return items_.Item(key); });
}

// ---- WZApp ----

WZApp::WZApp() : pax::paxOptResult("WZApp") {}

// Accepts only 1 to TotalStep(), so while there are no steps every value is refused.
void WZApp::SetCurrStep(int32_t step) {
    RunOpt("CurrStep", [&] {
        if (step < 1 || step > TotalStep()) Fail(StepRangeText(step, TotalStep()), pax::paxErr_SubscriptRange);
        currStep_ = step;
    });
}

// Turning the flag off only stores it, and the buttons change at the next SizeControls; turning it
// on relabels them at once when a window with both buttons is bound.
void WZApp::SetIsFinish(bool on) {
    RunOpt("IsFinish", [&] {
        isFinish_ = on;
        if (!on || !form_) return;
        WZControl* finishCancel = form_->Control("cmdFinishCancel");
        WZControl* next = form_->Control("cmdNextStep");
        if (finishCancel && next) ApplyFinishRole(*finishCancel, *next);
    });
}

void WZApp::BindObject(WZForm* form) {
    RunOpt("BindObject", [&] {
        // The old window is dropped first, so a window that fails the check leaves the wizard
        // unbound.
        form_ = nullptr;
        if (!form) return;
        for (const char* name : kNamedControls)
            if (!form->Control(name)) Fail(std::string("The wizard window has no control \"") + name + "\"");
        form_ = form;
    });
}

// Exactly one of the two buttons ends up as the default: Finish when finishing, otherwise Next,
// with the other button acting as Cancel.
void WZApp::ApplyFinishRole(WZControl& finishCancel, WZControl& next) const {
    if (isFinish_) {
        finishCancel.SetCaption(FinishCaption);
        finishCancel.SetCancel(false);
        next.SetDefault(false);
        finishCancel.SetDefault(true);
    } else {
        finishCancel.SetCaption(CancelCaption);
        finishCancel.SetDefault(false);
        finishCancel.SetCancel(true);
        next.SetDefault(true);
    }
}

void WZApp::SizeControls() {
    RunOpt("SizeControls", [&] {
        if (!form_) Fail("No wizard window is bound");
        WZForm& f = *form_;
        const int32_t total = TotalStep();
        // Everything is checked before the first change, so a refused
        // layout leaves the window as it was.
        if (currStep_ < 1 || currStep_ > total) Fail(StepRangeText(currStep_, total), pax::paxErr_SubscriptRange);
        const auto step = steps_.Step(currStep_);
        if (!step) Fail("The wizard has no step numbered " + std::to_string(currStep_), pax::paxErr_SubscriptRange);
        for (int32_t i = 0; i < total; ++i)
            if (!f.StepPanel(i)) Fail("The wizard window has no panel \"picStep(" + std::to_string(i) + ")\"");
        WZControl* picTop = f.Control("picTop");
        WZControl* imgLeft = f.Control("imgLeft");
        WZControl* picBottom = f.Control("picBottom");
        WZControl* title = f.Control("lblDescTitle");
        WZControl* detail = f.Control("lblDescDetail");
        WZControl* prev = f.Control("cmdPrevStep");
        WZControl* next = f.Control("cmdNextStep");
        WZControl* finishCancel = f.Control("cmdFinishCancel");
        for (WZControl* c : {picTop, imgLeft, picBottom, title, detail, prev, next, finishCancel})
            if (!c) Fail("The wizard window lost one of its named controls");

        // The client height ends kBorder above the bottom strip's lower edge; top 4000 and height
        // 600 give 4550.
        const int32_t client = picBottom->Top() + picBottom->Height() - kBorder;
        f.SetHeight(client);
        // The outer height includes the frame: grow it by what is missing.
        if (f.ScaleHeight() < client) f.SetHeight(2 * client - f.ScaleHeight());

        // Panels are indexed from zero, while steps are numbered from one.
        WZControl* current = f.StepPanel(currStep_ - 1);
        // The title and detail captions are set only in the top-picture layout; the left-image
        // layout leaves them untouched.
        if (step->StepType() == xpWZStepType_ImgLeft) {
            imgLeft->SetTop(0);
            imgLeft->SetLeft(0);
            imgLeft->SetVisible(true);
            picTop->SetVisible(false);
            current->SetTop(0);
            current->SetLeft(imgLeft->Width());
        } else {
            picTop->SetTop(0);
            picTop->SetLeft(-kBorder);
            picTop->SetVisible(true);
            imgLeft->SetVisible(false);
            current->SetTop(picTop->Height());
            current->SetLeft(-kBorder);
            title->SetCaption(step->DescTitle());
            detail->SetCaption(step->DescDetail());
        }
        current->SetVisible(true);
        for (int32_t i = 0; i < total; ++i)
            if (i != currStep_ - 1) f.StepPanel(i)->SetVisible(false);

        // A single step is the first one, not the last: Next stays on.
        prev->SetEnabled(currStep_ > 1);
        // With 3 steps, step 3 turns Next off, while a single-step wizard keeps it on.
        next->SetEnabled(currStep_ < total || total == 1);
        ApplyFinishRole(*finishCancel, *next);
    });
}
