/*
 * Adapts a Qt dialog to the wizard's WZForm interface. Controls are found by object name or by
 * step index, and each widget is wrapped in a Ctl adapter that is created once and cached. Sizes
 * and positions are converted between pixels and twips on the way in and out. Ctl holds a
 * QPointer, so once its widget is destroyed every getter returns zero or false and every setter
 * does nothing.
 */
#include "QtWZForm.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QVariant>
#include <algorithm>

#include "QtControls.h"

using kelvo::qt::FromQ;
using kelvo::qt::ToQ;

namespace {
constexpr int32_t T = QtWZForm::kTwipsPerPixel;
// Integer division truncates toward zero: 20 twips become 1 pixel and 14 become 0, so a twips
// value does not always survive a round trip.
int32_t ToPx(int32_t twips) { return twips / T; }
}  // namespace

class QtWZForm::Ctl final : public WZControl {
public:
    explicit Ctl(QWidget* w) : w_(w) {}

    // Getters multiply back: a widget set to 20 twips sits at pixel 1 and reads back as 15 twips.
    int32_t Left() const override { return w_ ? w_->x() * T : 0; }
    int32_t Top() const override { return w_ ? w_->y() * T : 0; }
    int32_t Width() const override { return w_ ? w_->width() * T : 0; }
    int32_t Height() const override { return w_ ? w_->height() * T : 0; }
    void SetLeft(int32_t v) override {
        if (w_) w_->move(ToPx(v), w_->y());
    }
    void SetTop(int32_t v) override {
        if (w_) w_->move(w_->x(), ToPx(v));
    }
    // Shown as far as the window is concerned (the window itself may not
    // be on screen yet).
    bool Visible() const override { return w_ && !w_->isHidden(); }
    void SetVisible(bool on) override {
        if (w_) w_->setVisible(on);
    }
    bool Enabled() const override { return w_ && w_->isEnabled(); }
    void SetEnabled(bool on) override {
        if (w_) w_->setEnabled(on);
    }
    std::string Caption() const override {
        if (auto* l = qobject_cast<QLabel*>(w_.data())) return FromQ(l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w_.data())) return FromQ(b->text());
        return std::string();
    }
    void SetCaption(const std::string& text) override {
        if (auto* l = qobject_cast<QLabel*>(w_.data())) l->setText(ToQ(text));
        else if (auto* b = qobject_cast<QAbstractButton*>(w_.data())) b->setText(ToQ(text));
    }
    bool IsDefault() const override {
        auto* b = qobject_cast<QPushButton*>(w_.data());
        return b && b->isDefault();
    }
    void SetDefault(bool on) override {
        if (auto* b = qobject_cast<QPushButton*>(w_.data())) {
            // Auto-default is switched along with default, so a button cleared here does not
            // become the default again just by taking focus in a dialog.
            b->setAutoDefault(on);
            b->setDefault(on);
        }
    }
    bool IsCancel() const override { return QtWZForm::IsCancelButton(w_); }
    void SetCancel(bool on) override {
        // Only the dynamic property is written; IsCancelButton reads it back, and the dialog
        // decides what Escape does.
        if (w_) w_->setProperty("wzCancel", on);
    }

private:
    QPointer<QWidget> w_;
};

QtWZForm::QtWZForm(QWidget* window) : window_(window) {}
QtWZForm::~QtWZForm() = default;

bool QtWZForm::IsCancelButton(const QWidget* w) { return w && w->property("wzCancel").toBool(); }

WZControl* QtWZForm::Adapter(QWidget* w) {
    if (!w) return nullptr;
    // The first lookup of a widget inserts an empty slot, which is filled once, so later lookups
    // of the same widget return the same adapter.
    auto& a = adapters_[w];
    if (!a) a = std::make_unique<Ctl>(w);
    return a.get();
}

WZControl* QtWZForm::Control(std::string_view name) {
    if (!window_) return nullptr;
    // findChild searches all descendants and returns the first match; when no widget has the name,
    // Adapter turns the null into a null result.
    return Adapter(window_->findChild<QWidget*>(QString::fromUtf8(name.data(), static_cast<int>(name.size()))));
}

WZControl* QtWZForm::StepPanel(int32_t index) {
    if (!window_) return nullptr;
    // Widgets without an "mlIndex" property are skipped, and the first panel whose index matches
    // wins.
    for (QWidget* w : window_->findChildren<QWidget*>("picStep")) {
        const QVariant v = w->property("mlIndex");
        if (v.isValid() && v.toInt() == index) return Adapter(w);
    }
    return nullptr;
}

// The frame geometry includes the title bar and border, so Height is the outer height, while
// ScaleHeight is the inner client height.
int32_t QtWZForm::Height() const { return window_ ? window_->frameGeometry().height() * T : 0; }

void QtWZForm::SetHeight(int32_t twips) {
    if (!window_) return;
    // The twips given are the outer height, so the frame thickness is taken off. For example, with
    // a 30-pixel frame, 6000 twips gives 400 pixels and a fixed client height of 370; the max
    // keeps the height at least 1.
    const int frame = window_->frameGeometry().height() - window_->height();
    window_->setFixedHeight(std::max(1, ToPx(twips) - frame));
}

int32_t QtWZForm::ScaleHeight() const { return window_ ? window_->height() * T : 0; }
