// The step-by-step wizard: the list of steps with their banner texts and
// layout kind, the current step, and the layout of the wizard window's
// panels and buttons for that step.
//
// The window is reached through WZForm, so that the wizard knows no
// toolkit: a window offers its controls by name ("picTop", "imgLeft",
// "picBottom", "lblDescTitle", "lblDescDetail", "cmdPrevStep",
// "cmdNextStep", "cmdFinishCancel") and its step panels as the control
// array "picStep" (index from 0). Positions and sizes are in twips.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "paxCollection.h"
#include "paxErr.h"

enum xpWZStepType : int32_t {
    xpWZStepType_ImgRightTop = 1,  // banner on top with the step's title and detail
    xpWZStepType_ImgLeft = 2,      // picture on the left
};

// One control of the wizard window as the wizard lays it out. A property
// a control kind lacks (a panel's caption, a label's default role) is
// ignored by its adapter.
class WZControl {
public:
    virtual ~WZControl() = default;
    virtual int32_t Left() const = 0;
    virtual int32_t Top() const = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    virtual void SetLeft(int32_t twips) = 0;
    virtual void SetTop(int32_t twips) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool on) = 0;
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool on) = 0;
    virtual std::string Caption() const = 0;
    virtual void SetCaption(const std::string& text) = 0;
    // The button that Enter presses.
    virtual bool IsDefault() const = 0;
    virtual void SetDefault(bool on) = 0;
    // The button that Escape presses.
    virtual bool IsCancel() const = 0;
    virtual void SetCancel(bool on) = 0;
};

// The wizard window.
class WZForm {
public:
    virtual ~WZForm() = default;
    // The control of that name; null when the window has none.
    virtual WZControl* Control(std::string_view name) = 0;
    // Step panel "picStep" with that index (from 0); null when missing.
    virtual WZControl* StepPanel(int32_t index) = 0;
    // The window's outer height and the height of its client area.
    virtual int32_t Height() const = 0;
    virtual void SetHeight(int32_t twips) = 0;
    virtual int32_t ScaleHeight() const = 0;
};

class WZStepItem {
public:
    WZStepItem(int32_t StepNo, xpWZStepType StepType, std::string DescTitle, std::string DescDetail)
        : stepNo_(StepNo), stepType_(StepType), descTitle_(std::move(DescTitle)), descDetail_(std::move(DescDetail)) {}

    int32_t StepNo() const noexcept { return stepNo_; }
    xpWZStepType StepType() const noexcept { return stepType_; }
    const std::string& DescTitle() const noexcept { return descTitle_; }
    const std::string& DescDetail() const noexcept { return descDetail_; }

private:
    int32_t stepNo_;
    xpWZStepType stepType_;
    std::string descTitle_;
    std::string descDetail_;
};

// The steps, keyed by their number as text, in the order they were added.
// A failed call leaves OptStatus (457 for a step number already present, 5
// for an unknown step type or a missing key, 9 for a position out of
// range) and returns null.
class WZStepItems : public pax::paxOptResult {
public:
    using Ptr = std::shared_ptr<WZStepItem>;
    WZStepItems();

    Ptr Add(int32_t StepNo, xpWZStepType StepType, const std::string& DescTitle, const std::string& DescDetail);
    Ptr Item(int32_t index);
    Ptr Item(std::string_view key);
    // The step with that number, or null, leaving OptStatus alone.
    Ptr Step(int32_t StepNo) const { return items_.TryItem(std::to_string(StepNo)); }
    int32_t Count() const noexcept { return items_.Count(); }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    pax::paxCollection<WZStepItem> items_;
};

class WZApp : public pax::paxOptResult {
public:
    WZApp();

    // Texts of the finish/cancel button.
    std::string FinishCaption;
    std::string CancelCaption;

    // The current step, from 1. A step that is not one of the wizard's
    // (below 1 or past TotalStep) is refused: OptStatus 9, and the current
    // step stays as it was.
    int32_t CurrStep() const noexcept { return currStep_; }
    void SetCurrStep(int32_t step);

    // Writing true turns the finish/cancel button into the finish button
    // at once (when a window is bound); writing false waits for the next
    // SizeControls.
    bool IsFinish() const noexcept { return isFinish_; }
    void SetIsFinish(bool on);

    int32_t TotalStep() const noexcept { return steps_.Count(); }
    ::WZStepItems& WZStepItems() noexcept { return steps_; }
    const ::WZStepItems& WZStepItems() const noexcept { return steps_; }

    // Binds the window (not owned; it must outlive the binding or be
    // unbound with null). A window that lacks one of the named controls is
    // refused and leaves the wizard unbound.
    void BindObject(WZForm* form);
    WZForm* BoundForm() const noexcept { return form_; }

    // Lays the window out for the current step. Nothing is changed when
    // the wizard is not bound, the current step is not one of its steps or
    // the window lacks a step panel: OptStatus tells why.
    void SizeControls();

private:
    void ApplyFinishRole(WZControl& finishCancel, WZControl& next) const;

    ::WZStepItems steps_;
    WZForm* form_ = nullptr;
    int32_t currStep_ = 1;
    bool isFinish_ = false;
};
