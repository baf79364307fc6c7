// The cell window: one grid cell's text in a large box (a ZoRichTextBox)
// that fills the window. In edit mode the text can be changed: Escape
// closes and discards (asking first when the text changed), Ctrl+W closes
// and keeps, any other close keeps. In view mode the box is locked and
// nothing is kept. The opener sets the caption, IsEdit and OldText, shows
// it and, when Kept(), writes Text() into the grid's cell editor.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QTextEdit;
class ZoRichTextBox;

class frmMultiEdit : public QDialog {
public:
    explicit frmMultiEdit(QWidget* parent = nullptr);
    ~frmMultiEdit() override;

    bool IsEdit() const { return isEdit_; }
    void SetIsEdit(bool on);
    // The cell's text; loading it into the box starts the box's history.
    const std::string& OldText() const { return oldText_; }
    void SetOldText(const std::string& text);

    // Out: the text is to be written back (edit mode only), and the text
    // (line ends LF).
    bool Kept() const { return kept_; }
    std::string Text() const;
    // The box's text differs from OldText (line ends compared alike).
    bool IsChanged() const;

    QTextEdit* Box() const { return rtbText_; }
    ZoRichTextBox* Wrapper() const { return wrapper_; }

    // Message boxes (prompt, buttons as 4 Yes/No +32 question; title); 6
    // for Yes. Replaced by tests.
    std::function<int(const std::string&, int, const std::string&)> MsgBox;
    std::function<std::string(const std::string&, const std::string&, const std::string&)> MLText;

    // Escape: discard, or keep when the user says so about a changed text.
    void EscapeClose();
    // Ctrl+W: keep.
    void KeepClose();
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Finish(bool keep);

    QTextEdit* rtbText_;
    ZoRichTextBox* wrapper_;
    bool isEdit_ = false;
    std::string oldText_;
    QString editTip_;
    bool kept_ = false;
    bool finished_ = false;
};
