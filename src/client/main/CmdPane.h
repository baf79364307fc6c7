// The upper right of the main window: the command tabs (one per connected
// connection, keyed and captioned with its name) over the one command
// editor, and the current-database list that stands in the toolbar's
// "CmdDB" slot. The pane keeps the tabs, the editor's font and what the
// model reads of the editor; running statements is the command window's.
#pragma once

#include <string>

class BrowserSettings;
class QComboBox;
class QTabBar;
class QTextEdit;
class QWidget;
class SqlEditorAssist;
class ZoRichTextBox;

class CmdPane final {
public:
    // The widgets are children of parent; the database list is handed to
    // the toolbar, which takes it into its slot.
    explicit CmdPane(QWidget* parent);
    CmdPane(const CmdPane&) = delete;
    CmdPane& operator=(const CmdPane&) = delete;

    QWidget* Frame() const { return cmdFrame_; }
    QTabBar* Tabs() const { return tsCmd_; }
    QTextEdit* Editor() const { return rtbCmd_; }
    QComboBox* DBList() const { return cboCmdDB_; }
    // The editor's undo history, block indent and growing double click.
    ZoRichTextBox* Rich() const { return rich_; }
    // Highlighting and the completion list of the editor.
    SqlEditorAssist* Assist() const { return assist_; }

    // Adds a tab and selects it; false when a tab has that key already.
    bool AddTab(const std::string& key, const std::string& caption, const std::string& toolTip);
    // Removes the tab keyed so; false when there is none.
    bool RemoveTab(const std::string& key);
    void ClearTabs();
    // The key of the selected tab ("" when none); selecting a tab by key
    // (false when there is none) changes nothing else.
    std::string CurrentKey() const;
    bool SelectTab(const std::string& key);
    // Replaces a tab's key and caption (a renamed connection).
    bool RekeyTab(const std::string& key, const std::string& newKey, const std::string& toolTip);
    int TabCount() const;
    // The command window is wanted on screen: it has tabs and the user did
    // not hide it with "命令窗口(&C)".
    bool Shown() const;
    bool UserHidden() const { return userHidden_; }
    void SetUserHidden(bool on) { userHidden_ = on; }

    // The editor's font from the settings (a family the desktop lacks
    // gives way to its fixed-width font at the stored size).
    void ApplyFont(BrowserSettings& settings);
    // The editor's whole text and its selection, line ends CR LF as the
    // model reads statements.
    std::string Text() const;
    std::string SelText() const;
    void Undo();

    // While code changes the tabs or the editor, their own handlers do
    // nothing (on), until it is done (off).
    void GuardTabs(bool on);
    void GuardEditor(bool on);

private:
    QWidget* cmdFrame_ = nullptr;
    QTabBar* tsCmd_ = nullptr;
    QTextEdit* rtbCmd_ = nullptr;
    QComboBox* cboCmdDB_ = nullptr;
    ZoRichTextBox* rich_ = nullptr;
    SqlEditorAssist* assist_ = nullptr;
    bool userHidden_ = false;
};
