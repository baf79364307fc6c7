// The left side of the main window: the keyed tree of groups, connections
// and database objects, and the tree wrapper that turns its raw events into
// clicks and copies. The pane builds and changes the tree as the object
// model's events ask (nodes added, removed, re-texted, the store shown),
// answers the model's tree values, re-reads the selection when the user
// changes it, and opens the tree's pop-up menu. What the selection allows
// is decided by the window (OptMenuForTvLeft) and FrmMainLogic.
#pragma once

#include <QMetaObject>
#include <cstdint>
#include <string>

#include "ZoTreeViewItem.h"

class DCItem;
class QObject;
class QWidget;
class QtKeyedTree;
class DBApp;
class QPoint;

// What the tree pane asks of the window that holds it (frmMain): its
// model, texts, boxes, message line and the tree's pop-up menu.
class TreePaneHost {
public:
    virtual DBApp* App() const noexcept = 0;
    virtual bool IsBusy() const noexcept = 0;
    virtual std::string MLText(const std::string& Key, const std::string& Default, const std::string& Set = "Main") = 0;
    virtual int32_t MsgBox(const std::string& Prompt, int32_t Buttons, const std::string& Title) = 0;
    virtual void SayMessage(int32_t MsgType, const std::string& MsgText, bool IsCrlf, bool IsTime, bool IsShowMsg) = 0;
    // The tree's commands for the selected node, and the node's own click.
    virtual void OptMenuForTvLeft(bool IsShowRightMenu) = 0;
    virtual void Opt_vLeft_NodeClick() = 0;
    virtual void PopupTreeMenu() = 0;
    virtual void PopupTreeMenuAt(const QPoint& global) = 0;

protected:
    ~TreePaneHost() = default;
};

class TreePane final : private ZoTreeViewItemEvents {
public:
    // The tree is a child of parent; host is the window whose model,
    // texts, boxes and commands the pane uses.
    TreePane(QWidget* parent, TreePaneHost& host);
    ~TreePane() override;
    TreePane(const TreePane&) = delete;
    TreePane& operator=(const TreePane&) = delete;

    QtKeyedTree* Tree() const { return tvLeft_; }
    // How wide (pixels) the tree wants to be for a first session's names.
    int WantedWidth() const;

    // Binds the tree wrapper (start-up).
    void BindWrapper();
    // An empty tree with the root node (start-up).
    void ResetRoot(const std::string& rootKey, const std::string& text);
    void SelectQuietly(const std::string& key);

    // ---- the model's tree events (failures raise a run error) ----
    void NodesAdd(const std::string& Relative, int32_t Relationship, const std::string& Key, const std::string& Text,
                  const std::string& Image, const std::string& SelectedImage);
    void ChgChildrenText(const std::string& Key, int32_t Children);
    void DelNodes(const std::string& Key, bool IncludeKeyNode);
    // The store as loaded: groups and connections in store order; nodes of
    // groups without open connections and of closed connections are
    // rebuilt, open ones keep what was loaded below them.
    void ShowStore();
    void AddConnection(DCItem& conn);
    void ShowDisconnected(const std::string& Key);
    // Folder nodes take their text in the current language.
    void RetextFolders();

    // ---- the model's tree values ----
    // True when GetWhat is a tree value; Value then holds it.
    bool GetValue(const std::string& GetWhat, const std::string& Key, std::string& Value) const;
    // True when SetWhat is a tree value (and it was set).
    bool SetValue(const std::string& SetWhat, const std::string& Value, const std::string& Key);

    // ---- the user ----
    // The selection changed: the model reads the new node, the commands
    // follow it.
    void OnSelect();
    // "复制名称到剪贴板(&C)" (and Ctrl+C in the tree): the selected node's
    // text onto the clipboard.
    void CopyName();
    // Loads the selected node as a click would (Enter, the right arrow).
    void LoadSelected();
    // Opens the pop-up menu over the selected node (the context-menu key).
    void PopupFromKeyboard();

private:
    // ZoTreeViewItemEvents
    void CopyCells() override;
    void LeftClick(int16_t Button, int16_t Shift, float X, float Y) override;
    void RighClick(int16_t Button, int16_t Shift, float X, float Y) override;

    // The model reads the selected node (its current objects follow it).
    void ReadSelected();
    // Loads what the selected node needs, with the commands following it
    // before and after.
    void LoadAndFollow();

    // Nested guards: the tag is cleared when the outermost one ends.
    void Guard(bool on);
    int guardDepth_ = 0;
    QObject* keys_ = nullptr;  // the tree's key filter (a child of the tree)

    TreePaneHost& host_;
    QtKeyedTree* tvLeft_ = nullptr;
    ZoTreeViewItem tv_;
    // The tree outlives the pane (the window deletes its widgets last).
    QMetaObject::Connection selection_;
};
