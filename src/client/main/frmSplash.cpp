/*
 * Builds a frameless splash frame holding a logo, a bold product label, a status label and a thin
 * progress bar, and moves the bar through fractional positions. SetUpSteps fixes the end, the
 * start and the step size. ShowStep and ToMax then move a double position that is rounded only
 * when shown, so steps smaller than one unit still add up. Until SetUpSteps runs, the bar uses its
 * defaults: range 0 to 10, start 0, step 1.
 */
#include "frmSplash.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "KelvoIcons.h"
#include "QtControls.h"
#include "paxEventLoop.h"

using kelvo::qt::ToQ;

frmSplash::frmSplash(QWidget* parent) : QFrame(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName("frmSplash");
    // The splash appears without taking focus from whatever window is active.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(24, 20, 24, 16);
    lay->setSpacing(10);

    auto* head = new QHBoxLayout();
    auto* logo = new QLabel(this);
    logo->setPixmap(kelvo::qt::TreeImage("Root1").pixmap(QSize(48, 48), devicePixelRatioF()));
    head->addWidget(logo);
    lblProduct_ = new QLabel(this);
    QFont f = lblProduct_->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    lblProduct_->setFont(f);
    lblProduct_->setText(QStringLiteral("Kelvo浏览器"));
    head->addWidget(lblProduct_, 1);
    lay->addLayout(head);

    lblStatus_ = new QLabel(this);
    lay->addWidget(lblStatus_);
    pbStep_ = new QProgressBar(this);
    pbStep_->setTextVisible(false);
    pbStep_->setRange(0, 10);
    pbStep_->setFixedHeight(10);
    lay->addWidget(pbStep_);

    // The frame keeps its layout's natural size, but never less than 420 by 150.
    setFixedSize(sizeHint().expandedTo(QSize(420, 150)));
    setFrameShape(QFrame::Box);
}

void frmSplash::SetStatusText(const std::string& text) { lblStatus_->setText(ToQ(text)); }
void frmSplash::SetProductName(const std::string& text) { lblProduct_->setText(ToQ(text)); }
std::string frmSplash::StatusText() const { return kelvo::qt::FromQ(lblStatus_->text()); }

void frmSplash::SetUpSteps(double Max, int32_t Steps, double From) {
    max_ = Max;
    pos_ = From;
    // Example: Max 100, From 40 and Steps 3 give a step of 20, so the positions are 60, 80 and
    // 100. A Steps of 0 or below makes a single step cover the whole rest.
    step_ = Steps > 0 ? (Max - From) / Steps : Max - From;
    // The bar's range is the rounded Max, so a Max of 9.6 gives the range 0 to 10.
    pbStep_->setRange(0, static_cast<int>(std::lround(Max)));
    pbStep_->setValue(ShownValue());
}

void frmSplash::ShowStep(int32_t Pause) {
    // The clamp means extra calls past the last step leave the bar full instead of pushing it past
    // its range.
    pos_ = std::min(pos_ + step_, max_);
    pbStep_->setValue(ShownValue());
    // A Pause of 0 or below returns at once, without waiting.
    if (Pause > 0) pax::Delay(Pause);
}

void frmSplash::ToMax() {
    pos_ = max_;
    pbStep_->setValue(ShownValue());
}

// std::lround rounds halves away from zero, so a position of 2.5 shows as 3.
int32_t frmSplash::ShownValue() const { return static_cast<int32_t>(std::lround(pos_)); }
