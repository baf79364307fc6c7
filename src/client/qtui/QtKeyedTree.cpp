/*
 * Keeps a key-to-item map beside the tree widget so the object model can address nodes by key.
 * Every add, rekey, remove and clear updates the map and the item's key role together. The two
 * image keys live in item data roles and are turned into the icon whenever either changes. Expand,
 * collapse, key-up and mouse-up go to the events sink, and a short single-shot timer refits the
 * single column after any model change or resize.
 */
#include "QtKeyedTree.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <algorithm>

#include "KelvoIcons.h"
#include "QtControls.h"
#include "paxRunError.h"

using namespace kelvo::qt;

namespace {
// Per-item data roles for the node key and the two image keys, all stored in column 0.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelectedImageRole = Qt::UserRole + 2;
}  // namespace

QtKeyedTree::QtKeyedTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setIconSize(QSize(16, 16));
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (events_) events_->tv_Expand(KeyOf(item));
        FitColumnSoon();
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (events_) events_->tv_Collapse(KeyOf(item));
        FitColumnSoon();
    });
    // A name longer than the tree is wide gets a horizontal scroll bar: the
    // one column is as wide as the widest row shown, and never narrower
    // than the tree. It is measured once the changes of a moment are in
    // (a list of thousands of tables comes in node by node).
    header()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fitTimer_.setSingleShot(true);
    fitTimer_.setInterval(30);
    connect(&fitTimer_, &QTimer::timeout, this, [this] { FitColumn(); });
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { FitColumnSoon(); });
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { FitColumnSoon(); });
    connect(model(), &QAbstractItemModel::dataChanged, this, [this] { FitColumnSoon(); });
}

void QtKeyedTree::FitColumnSoon() {
    // A burst of changes starts the 30 ms timer once; later changes while it runs do not restart
    // it, so thousands of insertions cost at most one measurement every 30 ms rather than one
    // each.
    if (!fitTimer_.isActive()) fitTimer_.start();
}

void QtKeyedTree::FitColumn() {
    // Example: rows needing 420 px in a 300 px viewport give 420 and a scroll bar; rows needing
    // 200 px give 300.
    const int want = std::max(sizeHintForColumn(0), viewport()->width());
    if (columnWidth(0) != want) setColumnWidth(0, want);
}

void QtKeyedTree::resizeEvent(QResizeEvent* e) {
    QTreeWidget::resizeEvent(e);
    FitColumnSoon();
}

// Clearing the sink first stops the handlers, which all check events_, from reporting anything
// during teardown.
QtKeyedTree::~QtKeyedTree() { events_ = nullptr; }

QTreeWidgetItem* QtKeyedTree::Node(const std::string& key) const {
    auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : it->second;
}

QTreeWidgetItem* QtKeyedTree::Must(const std::string& key) const {
    QTreeWidgetItem* item = Node(key);
    // The lookups behind the UiTreeView methods raise run error 35601 instead of returning a
    // default.
    if (!item) pax::RaiseRunError(35601, "Element not found");
    return item;
}

std::string QtKeyedTree::KeyOf(const QTreeWidgetItem* item) const {
    // A null item, such as currentItem() with nothing selected, gives an empty key.
    return item ? FromQ(item->data(0, kKeyRole).toString()) : std::string();
}

void QtKeyedTree::ApplyIcon(QTreeWidgetItem* item) {
    item->setIcon(0, TreeNodeIcon(FromQ(item->data(0, kImageRole).toString()),
                                  FromQ(item->data(0, kSelectedImageRole).toString())));
}

bool QtKeyedTree::AddNode(const std::string& Relative, int32_t Relationship, const std::string& Key,
                          const std::string& Text, const std::string& Image, const std::string& SelectedImage) {
    // Duplicates are rejected before anything is built, so no item is created and the map keeps
    // one item per key.
    if (Key.empty() || Node(Key)) return false;
    QTreeWidgetItem* rel = nullptr;
    if (!Relative.empty()) {
        rel = Node(Relative);
        if (!rel) return false;
    }
    auto* item = new QTreeWidgetItem();
    item->setText(0, ToQ(Text));
    item->setData(0, kKeyRole, ToQ(Key));
    item->setData(0, kImageRole, ToQ(Image == "<Null>" ? std::string() : Image));
    item->setData(0, kSelectedImageRole, ToQ(SelectedImage == "<Null>" ? std::string() : SelectedImage));
    ApplyIcon(item);
    if (!rel) {
        addTopLevelItem(item);
    } else if (Relationship == xpTRC_tvwChild) {
        rel->addChild(item);
    } else {
        QTreeWidgetItem* parent = rel->parent();
        const int at = parent ? parent->indexOfChild(rel) : indexOfTopLevelItem(rel);
        const int count = parent ? parent->childCount() : topLevelItemCount();
        // Example with Relative at index 2 of 5 siblings: First inserts at 0, Next at 3, Previous
        // at 2 (just before Relative), and Last or any other number at 5, the end.
        int pos = count;
        switch (Relationship) {
        case xpTRC_tvwFirst:
            pos = 0;
            break;
        case xpTRC_tvwNext:
            pos = at + 1;
            break;
        case xpTRC_tvwPrevious:
            pos = at;
            break;
        default:
            break;
        }
        if (parent) parent->insertChild(pos, item);
        else insertTopLevelItem(pos, item);
    }
    byKey_[Key] = item;
    return true;
}

bool QtKeyedTree::SetNodeImage(const std::string& key, const std::string& image) {
    QTreeWidgetItem* item = Node(key);
    if (!item) return false;
    item->setData(0, kImageRole, ToQ(image == "<Null>" ? std::string() : image));
    ApplyIcon(item);
    return true;
}

bool QtKeyedTree::SetNodeSelectedImage(const std::string& key, const std::string& image) {
    QTreeWidgetItem* item = Node(key);
    if (!item) return false;
    item->setData(0, kSelectedImageRole, ToQ(image == "<Null>" ? std::string() : image));
    ApplyIcon(item);
    return true;
}

std::string QtKeyedTree::NodeImage(const std::string& key) const {
    QTreeWidgetItem* item = Node(key);
    return item ? FromQ(item->data(0, kImageRole).toString()) : std::string();
}

std::string QtKeyedTree::NodeSelectedImage(const std::string& key) const {
    QTreeWidgetItem* item = Node(key);
    return item ? FromQ(item->data(0, kSelectedImageRole).toString()) : std::string();
}

bool QtKeyedTree::SetNodeKey(const std::string& key, const std::string& newKey) {
    QTreeWidgetItem* item = Node(key);
    if (!item || newKey.empty()) return false;
    // Renaming to the same key succeeds without touching the map; an empty new key was refused
    // above.
    if (newKey == key) return true;
    if (Node(newKey)) return false;
    byKey_.erase(key);
    byKey_[newKey] = item;
    item->setData(0, kKeyRole, ToQ(newKey));
    return true;
}

bool QtKeyedTree::NodeExpanded(const std::string& key) const {
    QTreeWidgetItem* item = Node(key);
    return item && item->isExpanded();
}

bool QtKeyedTree::SetNodeExpanded(const std::string& key, bool on) {
    QTreeWidgetItem* item = Node(key);
    if (!item) return false;
    item->setExpanded(on);
    return true;
}

std::string QtKeyedTree::SelectedKey() const { return KeyOf(currentItem()); }

bool QtKeyedTree::SelectNode(const std::string& key) {
    QTreeWidgetItem* item = Node(key);
    if (!item) return false;
    setCurrentItem(item);
    scrollToItem(item);
    return true;
}

void QtKeyedTree::ClearNodes() {
    // The map is emptied before clear() deletes the items, so it never holds pointers to freed
    // items.
    byKey_.clear();
    clear();
}

std::string QtKeyedTree::NodeText(const std::string& key) const { return FromQ(Must(key)->text(0)); }

void QtKeyedTree::SetNodeText(const std::string& key, const std::string& text) { Must(key)->setText(0, ToQ(text)); }

int32_t QtKeyedTree::Children(const std::string& key) const { return Must(key)->childCount(); }

std::string QtKeyedTree::FirstChildKey(const std::string& key) const {
    QTreeWidgetItem* item = Must(key);
    // A childless node raises the same error as a missing key.
    if (item->childCount() == 0) pax::RaiseRunError(35601, "Element not found");
    return KeyOf(item->child(0));
}

void QtKeyedTree::Forget(QTreeWidgetItem* item) {
    // Drops the keys of the whole subtree, depth first, because deleting the item also deletes all
    // its descendants.
    for (int i = 0; i < item->childCount(); ++i) Forget(item->child(i));
    byKey_.erase(KeyOf(item));
}

void QtKeyedTree::RemoveNode(const std::string& key) {
    QTreeWidgetItem* item = Must(key);
    Forget(item);
    // Deleting a QTreeWidgetItem detaches it from its parent or from the tree.
    delete item;
}

void QtKeyedTree::keyReleaseEvent(QKeyEvent* e) {
    QTreeWidget::keyReleaseEvent(e);
    // Auto-repeated releases are skipped, and keys with no classic code (KeyCode 0) are not
    // reported.
    if (!events_ || e->isAutoRepeat()) return;
    int16_t code = KeyCode(e);
    if (code) events_->tv_KeyUp(code, ShiftBits(e->modifiers()));
}

void QtKeyedTree::mouseReleaseEvent(QMouseEvent* e) {
    QTreeWidget::mouseReleaseEvent(e);
    if (!events_) return;
    // Event positions are in viewport coordinates; they are mapped to the tree's own so they
    // include the header and frame offset.
    const QPoint p = viewport()->mapTo(this, e->position().toPoint());
    // On release, button() is the button let go and buttons() those still held, so the bits
    // include the released one.
    events_->tv_MouseUp(ButtonBits(e->button() | e->buttons()), ShiftBits(e->modifiers()), static_cast<float>(p.x()),
                        static_cast<float>(p.y()));
}
