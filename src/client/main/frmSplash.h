// The splash window: logo, product name and a status text over a progress
// bar, shown while the browser starts and while it exits. Steps advance the
// bar in equal parts of what was left when the steps were set up.
#pragma once

#include <QFrame>
#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;

class frmSplash final : public QFrame {
public:
    explicit frmSplash(QWidget* parent = nullptr);

    void SetStatusText(const std::string& text);
    void SetProductName(const std::string& text);
    // Steps: Max is the bar's end, Steps how many steps reach it from From.
    void SetUpSteps(double Max, int32_t Steps, double From);
    // One step; Pause milliseconds of waiting (events run meanwhile) when
    // above 0.
    void ShowStep(int32_t Pause);
    void ToMax();
    double Position() const { return pos_; }
    int32_t ShownValue() const;
    double Maximum() const { return max_; }
    std::string StatusText() const;

private:
    QLabel* lblProduct_;
    QLabel* lblStatus_;
    QProgressBar* pbStep_;
    double max_ = 10, pos_ = 0, step_ = 1;
};
