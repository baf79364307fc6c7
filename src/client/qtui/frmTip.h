// The tip window of both programs: one tip at a time, stepping forward and
// back (in order, or at random), and the "show at start-up" check box.
#pragma once

#include <QDialog>

#include "TipText.h"

class QCheckBox;
class QLabel;
class QPushButton;

class frmTip : public QDialog {
public:
    frmTip(std::vector<std::string> tips, bool IsRandom, bool IsShowTips, QWidget* parent = nullptr);

    // The check box as the user left it.
    bool IsShowTips() const;
    bool IsShowTipsChanged() const { return IsShowTips() != initialShow_; }
    const TipCursor& Cursor() const { return cursor_; }

    void NextTip();
    void PrevTip();

private:
    void ShowTip();

    TipCursor cursor_;
    bool initialShow_;
    QLabel* lblTip_;
    QCheckBox* chkShowTips_;
    QPushButton* cmdNextTip_;
    QPushButton* cmdPrevTip_;
    QPushButton* cmdOK_;
};
