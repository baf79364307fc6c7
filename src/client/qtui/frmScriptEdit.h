// The script editor ("编辑对象内容"): the text of a view, a stored
// procedure or a trigger in an editing box with snapshot undo, a toolbar
// (save, the editing keys, undo, find, case conversion), and the save
// through the connection. A new object is made by its first save; an
// existing one has its text replaced. A failed save keeps the window open
// with the text as typed; closing with a changed text asks to save it.
#pragma once

#include <QDialog>
#include <QFont>
#include <QColor>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ScriptEditLogic.h"

class DBApp;
class QAction;
class QTextEdit;
class QToolBar;
class ZoRichTextBox;

class SqlEditorAssist;
class frmScriptEdit : public QDialog {
public:
    // Dictionary texts by (key, default, set).
    using MLTextFn = std::function<std::string(const std::string&, const std::string&, const std::string&)>;

    explicit frmScriptEdit(QWidget* parent = nullptr);
    ~frmScriptEdit() override;

    // ---- set by the opener before Load ----
    bool IsNew = false;
    int32_t CurrTVKeyType = 0;           // 5 or 9 view, 6 or 10 procedure, 38 or 39 trigger
    std::shared_ptr<TabItem> oTabItem;   // a view or procedure
    std::shared_ptr<TriItem> oTriItem;   // a trigger (its Parent the table)
    std::shared_ptr<DCItem> Conn;        // the connection it is saved through

    // The result of the last save: 0 and "OK", or the failure.
    int32_t OptStatus() const noexcept { return optStatus_; }
    const std::string& OptString() const noexcept { return optString_; }
    // A save succeeded while the window was open.
    bool Saved() const noexcept { return saved_; }

    // The editor's font (the command editor's) and the text colour
    // ("MsgOKColor"); before Load.
    void SetEditorLook(const QFont& font, const QColor& textColor);
    // The activation: caption and text by object kind, the window at 90 %
    // of the screen, "Save" off, the caret at the start.
    void Load(const MLTextFn& MLText);
    // "Save": the name check, then the create or the save. True on success;
    // otherwise the error box and the window stays.
    bool SaveScriptInf();
    // The editor's text differs from the object's stored text.
    bool IsChanged() const;

    // Message boxes (prompt, flags as KelvoMsgBox, title) -> 6 Yes, 7 No,
    // 1 OK; replaced by tests.
    std::function<int(const std::string&, int, const std::string&)> MsgBox;

    ZoRichTextBox* Editor() const { return rtb_; }
    QTextEdit* EditorBox() const { return rtbCmd_; }
    QToolBar* ToolBar() const { return tbTools_; }
    // A toolbar button by key ("Save", "Cut" ... "FUCase").
    QAction* Button(const std::string& key) const;
    // The object as the editor now holds it (the listed one once a new
    // object was made).
    const kelvo::script::ScriptTarget& Target() const noexcept { return target_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // The close check: false when the window must stay.
    bool MayClose();
    void Find();
    std::string T(const std::string& key, const std::string& def) const;
    int Box(const std::string& prompt, int flags, const std::string& title);

    QToolBar* tbTools_;
    QTextEdit* rtbCmd_;
    ZoRichTextBox* rtb_;
    std::map<std::string, QAction*> buttons_;
    MLTextFn mlText_;
    kelvo::script::ScriptTarget target_;
    QFont font_;
    QColor color_;
    SqlEditorAssist* assist_ = nullptr;
    bool hasLook_ = false;
    bool loading_ = false;
    bool saved_ = false;
    int32_t optStatus_ = 0;
    std::string optString_ = "OK";
};

// Opens the script editor modally over parent for one object of the
// current connection, with the dialog dictionary's texts. True when the
// object was saved at least once.
bool KelvoShowScriptEdit(QWidget* parent, DBApp& app, const std::shared_ptr<DCItem>& conn,
                         const kelvo::script::ScriptTarget& target, const QFont* font, const QColor* textColor);
