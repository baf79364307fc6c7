// The find window ("查找" / "替换"): modeless over the editor it works on
// (the command editor or the script editor, a ZoRichTextBox). Search
// text, replacement, direction ("向下" or "全部") and case sensitivity;
// find next, replace and replace all. The searching is kelvo::text's
// TextFinder; this window feeds it and shows its outcome.
#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>
#include <string>

#include "RichTextLogic.h"
#include "ZoRichTextBox.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmReplace : public QDialog {
public:
    explicit frmReplace(ZoRichTextBox* box, QWidget* parent = nullptr);

    // The editor searched; may change while the window lives.
    void Bind(ZoRichTextBox* box);
    ZoRichTextBox* Bound() const { return box_; }

    // The replace layout (caption "替换", replacement and replace buttons
    // shown) or the find layout (caption "查找", them hidden).
    bool IsReplace() const { return isReplace_; }
    void SetIsReplace(bool on);

    // Finds the next occurrence from the end of the editor's selection; a
    // hit becomes the selection, none gives the warning box. False when
    // nothing was found (or the search text is empty).
    bool FindNext();
    // "替换(&R)": in the find layout it switches to the replace layout.
    void Replace();
    // "全部替换(&A)": replaces every occurrence; the count box follows.
    int ReplaceAll();
    std::string SearchText() const;
    void SetSearchText(const std::string& text);

    // Message boxes (prompt, buttons as 0 OK, +48 warning, +64
    // information; title); replaced by tests.
    std::function<int(const std::string&, int, const std::string&)> MsgBox;
    // Dictionary lookup (key, default, set); the dialog dictionary's by
    // default.
    std::function<std::string(const std::string&, const std::string&, const std::string&)> MLText;

    QLineEdit* FindBox() const { return txtFind_; }
    QLineEdit* ReplaceBox() const { return txtReplace_; }
    QComboBox* DirectionList() const { return cboDirection_; }
    QCheckBox* MatchCaseBox() const { return chkMatchCase_; }
    QPushButton* FindNextButton() const { return cmdFindNext_; }
    QPushButton* ReplaceButton() const { return cmdReplace_; }
    QPushButton* ReplaceAllButton() const { return cmdReplaceAll_; }
    QPushButton* CancelButton() const { return cmdCancel_; }

    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void Activate();
    void Retext();
    kelvo::text::TextFinder Finder() const;
    void Reveal();

    QPointer<ZoRichTextBox> box_;
    bool isReplace_ = false;
    int ownSelStart_ = -1, ownSelLength_ = -1;  // the selection this window left
    QLabel* lblFind_;
    QLineEdit* txtFind_;
    QLabel* lblReplace_;
    QLineEdit* txtReplace_;
    QLabel* lblDirection_;
    QComboBox* cboDirection_;
    QCheckBox* chkMatchCase_;
    QPushButton* cmdFindNext_;
    QPushButton* cmdReplace_;
    QPushButton* cmdReplaceAll_;
    QPushButton* cmdCancel_;
};
