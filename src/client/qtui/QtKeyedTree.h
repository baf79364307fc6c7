// A tree widget whose nodes carry a unique key, an image key and a
// selected-image key, as the browser's tree is driven by the object model;
// it is also the tree wrapper's UiTreeView.
#pragma once

#include <QTimer>
#include <QTreeWidget>
#include <string>
#include <unordered_map>

#include "UiControls.h"

namespace kelvo::qt {
// Where a node goes relative to the node it is added to (the numbers of the
// object model's xpTreeRelationshipConstants, which a program may include
// beside this header).
enum xpTreeRelationshipConstants : int32_t {
    xpTRC_tvwFirst = 0,
    xpTRC_tvwLast = 1,
    xpTRC_tvwNext = 2,
    xpTRC_tvwPrevious = 3,
    xpTRC_tvwChild = 4,
};
}  // namespace kelvo::qt

class QtKeyedTree final : public QTreeWidget, public UiTreeView {
public:
    explicit QtKeyedTree(QWidget* parent = nullptr);
    ~QtKeyedTree() override;

    // Adds a node relative to the node Relative (none: a top-level node;
    // First/Last/Next/Previous are siblings of Relative, Child a last child).
    // An image "<Null>" or "" means none. False, with nothing added, when
    // Key is empty or taken, or Relative is not a node.
    bool AddNode(const std::string& Relative, int32_t Relationship, const std::string& Key, const std::string& Text,
                 const std::string& Image, const std::string& SelectedImage);
    QTreeWidgetItem* Node(const std::string& key) const;
    std::string KeyOf(const QTreeWidgetItem* item) const;
    bool SetNodeImage(const std::string& key, const std::string& image);
    bool SetNodeSelectedImage(const std::string& key, const std::string& image);
    std::string NodeImage(const std::string& key) const;
    std::string NodeSelectedImage(const std::string& key) const;
    // Gives a node another key; false when the new key is taken.
    bool SetNodeKey(const std::string& key, const std::string& newKey);
    bool NodeExpanded(const std::string& key) const;
    bool SetNodeExpanded(const std::string& key, bool on);
    std::string SelectedKey() const;
    bool SelectNode(const std::string& key);
    void ClearNodes();
    int32_t NodeCount() const { return static_cast<int32_t>(byKey_.size()); }

    // UiTreeView
    void SetEvents(UiTreeViewEvents* events) override { events_ = events; }
    bool NodeExists(const std::string& key) const override { return Node(key) != nullptr; }
    std::string NodeText(const std::string& key) const override;
    void SetNodeText(const std::string& key, const std::string& text) override;
    int32_t Children(const std::string& key) const override;
    std::string FirstChildKey(const std::string& key) const override;
    void RemoveNode(const std::string& key) override;
    std::string Tag() const override { return tag_; }
    void SetTag(const std::string& tag) override { tag_ = tag; }

    // The column fits the widest row shown (at least the tree's width).
    void FitColumn();

protected:
    void keyReleaseEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QTreeWidgetItem* Must(const std::string& key) const;
    void Forget(QTreeWidgetItem* item);
    void ApplyIcon(QTreeWidgetItem* item);

    void FitColumnSoon();

    std::unordered_map<std::string, QTreeWidgetItem*> byKey_;
    QTimer fitTimer_;
    UiTreeViewEvents* events_ = nullptr;
    std::string tag_;
};
