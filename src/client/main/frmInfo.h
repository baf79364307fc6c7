// The tip window and the about window of the browser. Their control names
// are the ones the coordinator's windows of the same names use, so one
// dictionary set serves both programs.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// Tips one at a time, stepping forward and back with wrap-around; the
// check box says whether the tips show at start-up.
class frmTip final : public QDialog {
public:
    // Starts at a random tip and shows the one after it.
    frmTip(std::vector<std::string> tips, bool IsShowTips, QWidget* parent = nullptr);

    bool IsShowTips() const;
    bool IsShowTipsChanged() const { return IsShowTips() != initialShow_; }
    std::size_t TipIndex() const { return index_; }
    void NextTip();
    void PrevTip();

private:
    void ShowTip();

    std::vector<std::string> tips_;
    std::size_t index_ = 0;
    bool initialShow_;
    QLabel* lblTip_;
    QCheckBox* chkShowTips_;
};

class frmAbout final : public QDialog {
public:
    frmAbout(const std::string& caption, const std::string& title, const std::string& license,
             QWidget* parent = nullptr);

private:
    QLabel* lblTitle_;
    QPlainTextEdit* txtLicense_;
};
