#include "TreePane.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QStyle>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <vector>

#include "DBApp.h"
#include "FrmMainLogic.h"
#include "QtControls.h"
#include "QtKeyedTree.h"
#include "paxRunError.h"
#include "paxText.h"
#include "TreeLogic.h"

using kelvo::qt::FromQ;
using kelvo::qt::ToQ;

namespace {

bool IsTrue(const std::string& v) {
    try {
        return pax::ZoCBool(pax::Trim(v));
    } catch (...) {
        return false;
    }
}

// The model's "no such node" and "key taken" failures, with the numbers a
// caller of the tree has always seen.
[[noreturn]] void NotFound() { pax::RaiseRunError(35601, "Element not found"); }
[[noreturn]] void KeyTaken() { pax::RaiseRunError(35602, "Key is not unique in collection"); }

// The keys that act on the selected node: Enter and the right arrow load
// it as a click does, the context-menu key (and Shift+F10) opens its
// pop-up menu. The right arrow still opens the node.
class TreeKeys final : public QObject {
public:
    TreeKeys(QObject* parent, TreePane& pane) : QObject(parent), pane_(pane) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return QObject::eventFilter(watched, e);
        auto* k = static_cast<QKeyEvent*>(e);
        const auto mods = k->modifiers() & ~Qt::KeypadModifier;
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            pane_.LoadSelected();
            return true;
        }
        if (k->key() == Qt::Key_Right && mods == Qt::NoModifier) {
            pane_.LoadSelected();
            return false;
        }
        if (k->key() == Qt::Key_Menu || (k->key() == Qt::Key_F10 && mods == Qt::ShiftModifier)) {
            pane_.PopupFromKeyboard();
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    TreePane& pane_;
};

}  // namespace

TreePane::TreePane(QWidget* parent, TreePaneHost& host) : host_(host) {
    tvLeft_ = new QtKeyedTree(parent);
    tvLeft_->setObjectName("tvLeft");
    tvLeft_->setContextMenuPolicy(Qt::NoContextMenu);
    selection_ = QObject::connect(tvLeft_, &QTreeWidget::currentItemChanged, tvLeft_,
                                  [this](QTreeWidgetItem*, QTreeWidgetItem*) { OnSelect(); });
    keys_ = new TreeKeys(tvLeft_, *this);
    tvLeft_->installEventFilter(keys_);
}

TreePane::~TreePane() { QObject::disconnect(selection_); }

void TreePane::Guard(bool on) {
    if (on) {
        if (guardDepth_++ == 0) tvLeft_->SetTag(kSeeMeExit);
    } else if (guardDepth_ > 0 && --guardDepth_ == 0) {
        tvLeft_->SetTag("");
    }
}

void TreePane::BindWrapper() {
    tv_.ShowError = [this](const std::string& text, const std::string& title) { host_.MsgBox(text, 16, title); };
    tv_.BindControl(tvLeft_);
    tv_.SetEvents(this);
}

void TreePane::ResetRoot(const std::string& rootKey, const std::string& text) {
    Guard(true);
    tvLeft_->ClearNodes();
    tvLeft_->AddNode("", kelvo::qt::xpTRC_tvwChild, rootKey, text, "Root1", "Root1");
    Guard(false);
}

void TreePane::SelectQuietly(const std::string& key) {
    Guard(true);
    tvLeft_->SelectNode(key);
    Guard(false);
}

// ---- the model's tree events ----

void TreePane::NodesAdd(const std::string& Relative, int32_t Relationship, const std::string& Key,
                        const std::string& Text, const std::string& Image, const std::string& SelectedImage) {
    if (!Relative.empty() && !tvLeft_->Node(Relative)) NotFound();
    if (tvLeft_->Node(Key)) KeyTaken();
    Guard(true);
    const bool ok = tvLeft_->AddNode(Relative, Relationship, Key, Text, Image, SelectedImage);
    Guard(false);
    if (!ok) pax::RaiseRunError(35603, "Invalid key");
}

void TreePane::ChgChildrenText(const std::string& Key, int32_t Children) {
    tv_.ChgChildrenText(Key, std::to_string(Children), "(", ")");
}

void TreePane::DelNodes(const std::string& Key, bool IncludeKeyNode) {
    if (!tvLeft_->Node(Key)) return;
    Guard(true);
    tv_.DelNodes(Key, IncludeKeyNode);
    Guard(false);
}

void TreePane::ShowStore() {
    DBApp* app = host_.App();
    if (!app) return;
    const auto& groups = app->KelvoGroupItems();
    const auto& conns = app->WebDCItems();
    Guard(true);
    // A reload may have renamed or dropped groups and connections: nodes of
    // groups without an open connection and of closed connections go and
    // are built again below. An open connection keeps its node and all that
    // was read below it, and so does its group.
    std::vector<std::string> keys;
    for (QTreeWidgetItemIterator it(tvLeft_); *it; ++it) keys.push_back(tvLeft_->KeyOf(*it));
    for (const std::string& key : keys) {
        if (!tvLeft_->Node(key)) continue;
        const int32_t type = app->GetTVKeyType(key);
        const auto segs = TVKeySegments(key);
        const std::string name = segs.size() > 2 ? segs[2] : std::string();
        bool drop = false;
        // A group or connection the store no longer has goes as well: its
        // node would stand for nothing.
        if (type == xpTreeViewKeyType_Group) {
            auto g = groups ? groups->TryItem(name) : nullptr;
            drop = !kelvo::tree::StoreKeepsGroupNode(g != nullptr, g ? g->ConnectedDCItems() : 0);
        } else if (type == xpTreeViewKeyType_DBConn) {
            auto c = conns ? conns->TryItem(name) : nullptr;
            drop = !kelvo::tree::StoreKeepsConnNode(c != nullptr, c && c->Status == xpDBConnStatus_Connected);
        }
        if (drop) tvLeft_->RemoveNode(key);
    }
    // Groups first, so that every connection finds its group's node; both
    // in store order, which is the order the user arranged.
    const std::string root = app->GetTreeViewKey(xpTreeViewKeyType_Root, xpDBConnType_Kelvo);
    if (groups)
        for (const auto& g : *groups) {
            TVKeyRecords r;
            r.oGroupItem = g.get();
            const std::string key = app->GetTreeViewKey(xpTreeViewKeyType_Group, xpDBConnType_Kelvo, r);
            if (!tvLeft_->Node(key))
                tvLeft_->AddNode(root, kelvo::qt::xpTRC_tvwChild, key, g->GroupName, "Group", "Group");
        }
    if (conns)
        for (const auto& c : *conns) {
            const std::string key = app->GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, c.get());
            if (tvLeft_->Node(key)) continue;
            TVKeyRecords r;
            GroupItem g;
            g.GroupName = c->GroupName;
            r.oGroupItem = &g;
            const std::string groupKey = app->GetTreeViewKey(xpTreeViewKeyType_Group, xpDBConnType_Kelvo, r);
            if (!tvLeft_->AddNode(groupKey, kelvo::qt::xpTRC_tvwChild, key, c->DBConnName, "DBConnOffline",
                                  "DBConnOffline"))
                app->LogLine("EventLoadWebDCItemsOK: no group node \"" + c->GroupName + "\" for " + c->DBConnName);
        }
    // The groups stand open under the root, so the user sees them at once.
    tvLeft_->SetNodeExpanded(root, true);
    Guard(false);
}

void TreePane::AddConnection(DCItem& conn) {
    DBApp* app = host_.App();
    if (!app) return;
    TVKeyRecords r;
    GroupItem g;
    g.GroupName = conn.GroupName;
    r.oGroupItem = &g;
    const std::string groupKey = app->GetTreeViewKey(xpTreeViewKeyType_Group, xpDBConnType_Kelvo, r);
    const std::string key = app->GetTreeViewKey(xpTreeViewKeyType_DBConn, xpDBConnType_Kelvo, &conn);
    if (!tvLeft_->AddNode(groupKey, kelvo::qt::xpTRC_tvwChild, key, conn.DBConnName, "DBConnOffline",
                          "DBConnOffline"))
        NotFound();
    // Selected the way code selects: the model reads the selection when the
    // user makes one, not inside its own operation.
    SelectQuietly(key);
}

void TreePane::ShowDisconnected(const std::string& Key) {
    if (!tvLeft_->Node(Key)) return;
    tvLeft_->SetNodeImage(Key, "DBConnOffline");
    tvLeft_->SetNodeSelectedImage(Key, "DBConnOffline");
}

void TreePane::RetextFolders() {
    DBApp* app = host_.App();
    if (!app) return;
    Guard(true);
    for (QTreeWidgetItemIterator it(tvLeft_); *it; ++it) {
        const std::string key = tvLeft_->KeyOf(*it);
        if (auto t = kelvo::frame::FolderTextOf(app->GetTVKeyType(key))) {
            // A folder that shows a child count keeps it.
            const std::string old = FromQ((*it)->text(0));
            std::string text = host_.MLText(t->first, t->second);
            const std::size_t open = old.rfind('(');
            if (open != std::string::npos && !old.empty() && old.back() == ')') {
                const std::string count = old.substr(open + 1, old.size() - open - 2);
                if (!count.empty() && std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }))
                    text += old.substr(open);
            }
            (*it)->setText(0, ToQ(text));
        }
    }
    Guard(false);
}

// ---- the model's tree values ----

bool TreePane::GetValue(const std::string& GetWhat, const std::string& Key, std::string& Value) const {
    if (GetWhat == "TvLeft_Nodes_Text") Value = tvLeft_->NodeText(Key);
    else if (GetWhat == "TvLeft_SelectedItem_Key") Value = tvLeft_->SelectedKey();
    else return false;
    return true;
}

bool TreePane::SetValue(const std::string& SetWhat, const std::string& Value, const std::string& Key) {
    auto mustNode = [&](const std::string& k) {
        if (!tvLeft_->Node(k)) NotFound();
    };
    if (SetWhat == "TvLeft_Nodes_Text") {
        tvLeft_->SetNodeText(Key, Value);
    } else if (SetWhat == "TvLeft_Nodes_Expanded") {
        mustNode(Key);
        tvLeft_->SetNodeExpanded(Key, IsTrue(Value));
    } else if (SetWhat == "TvLeft_Nodes_Image") {
        mustNode(Key);
        tvLeft_->SetNodeImage(Key, Value);
    } else if (SetWhat == "TvLeft_Nodes_SelectedImage") {
        mustNode(Key);
        tvLeft_->SetNodeSelectedImage(Key, Value);
    } else if (SetWhat == "TvLeft_SelectedItem_Key") {
        const std::string sel = tvLeft_->SelectedKey();
        if (sel.empty()) pax::RaiseRunError(91, "Object variable or With block variable not set");
        if (!tvLeft_->SetNodeKey(sel, Value)) KeyTaken();
    } else if (SetWhat == "TvLeft_SelectedItem_Text") {
        const std::string sel = tvLeft_->SelectedKey();
        if (sel.empty()) pax::RaiseRunError(91, "Object variable or With block variable not set");
        tvLeft_->SetNodeText(sel, Value);
    } else if (SetWhat == "TvLeft_Nodes_KeyChange") {
        mustNode(Key);
        SelectQuietly(Key);
        if (!tvLeft_->SetNodeKey(Key, Value)) KeyTaken();
    } else {
        return false;
    }
    return true;
}

// ---- the user ----

void TreePane::OnSelect() {
    DBApp* app = host_.App();
    if (!app || tvLeft_->Tag() == kSeeMeExit) return;
    ReadSelected();
    host_.OptMenuForTvLeft(false);
}

void TreePane::ReadSelected() {
    DBApp* app = host_.App();
    if (!app) return;
    Guard(true);
    const std::string r = app->GetTVKeyInf();
    if (r != "OK") {
        host_.MsgBox(r, 16, host_.MLText("_ProductName", "Kelvo浏览器"));
        host_.SayMessage(xpMsgType_Fail, r, true, true, true);
    }
    Guard(false);
}

int TreePane::WantedWidth() const {
    // The deepest nodes a first session opens: a column of a table listed
    // under its owner, nine levels below the root, with a name of some
    // twenty letters; and room for the vertical scroll bar. Measured in
    // Latin letters: object names mostly are.
    const QFontMetrics fm(tvLeft_->font());
    const int scroll = tvLeft_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tvLeft_);
    return tvLeft_->indentation() * 9 + tvLeft_->iconSize().width() + fm.horizontalAdvance(QString(22, QChar('n'))) +
           scroll + 12;
}

void TreePane::CopyName() {
    if (QTreeWidgetItem* i = tvLeft_->currentItem()) QApplication::clipboard()->setText(i->text(0));
}

void TreePane::CopyCells() { CopyName(); }

void TreePane::LeftClick(int16_t, int16_t, float, float) {
    DBApp* app = host_.App();
    if (!app || tvLeft_->Tag() == kSeeMeExit) return;
    // Every click reads the node, also one that was selected already (a
    // node that code selected, as a new connection is, was not read).
    ReadSelected();
    Guard(true);
    // A click that collapsed a connection selects it again: the model
    // reads it as the user's choice.
    if (app->CurrTVKeyType() == xpTreeViewKeyType_DBConn && tv_.IsNowCollapse) {
        tvLeft_->SelectNode(tv_.NowCollapseNodeKey);
        tv_.IsNowCollapse = false;
        app->GetTVKeyInf();
    } else {
        LoadAndFollow();
        tvLeft_->setFocus();
    }
    Guard(false);
}

void TreePane::LoadAndFollow() {
    host_.OptMenuForTvLeft(false);
    host_.Opt_vLeft_NodeClick();
    // Loading ran busy, which switched the toolbar off: the commands follow
    // the node again, toolbar and menus alike.
    host_.OptMenuForTvLeft(false);
}

void TreePane::LoadSelected() {
    DBApp* app = host_.App();
    if (!app || host_.IsBusy() || tvLeft_->Tag() == kSeeMeExit || tvLeft_->SelectedKey().empty()) return;
    ReadSelected();
    Guard(true);
    LoadAndFollow();
    Guard(false);
}

void TreePane::PopupFromKeyboard() {
    DBApp* app = host_.App();
    if (!app || host_.IsBusy()) return;
    QTreeWidgetItem* item = tvLeft_->currentItem();
    if (!item || !kelvo::frame::TvLeftHasPopup(app->CurrTVKeyType())) return;
    host_.OptMenuForTvLeft(true);
    const QRect r = tvLeft_->visualItemRect(item);
    host_.PopupTreeMenuAt(tvLeft_->viewport()->mapToGlobal(r.center()));
}

void TreePane::RighClick(int16_t, int16_t, float, float) {
    DBApp* app = host_.App();
    if (!app || host_.IsBusy()) return;
    if (!kelvo::frame::TvLeftHasPopup(app->CurrTVKeyType())) return;
    host_.OptMenuForTvLeft(true);
    host_.PopupTreeMenu();
}
