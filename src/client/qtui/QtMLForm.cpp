/*
 * Presents a Qt window and the named objects beneath it as a form and controls whose caption, tool
 * tip, font and sub-items the dictionary code can read and set. Controls() walks the window's
 * object tree, classifies each named widget or action once by its Qt class, and wraps it in a
 * QtMLControl that answers according to that kind. Each control holds its object through a
 * QPointer, so once the object is destroyed every getter yields nothing and every setter returns
 * false. Texts cross between the two sides through Out and In, which convert the line breaks.
 */
#include "QtMLForm.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSizeGrip>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>

#include "QtControls.h"

using namespace kelvo::qt;

namespace {

// Dictionary texts separate lines with CR LF, Qt with LF.
std::string Out(const QString& s) { return pax::ToDictLineBreaks(FromQ(s)); }
// CR LF is replaced before lone CR, so a CR LF pair becomes one line break, not two.
QString In(const std::string& s) {
    QString q = ToQ(s);
    q.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return q;
}

// The kind is fixed at construction; TypeName then narrows buttons and item views by their
// concrete class.
enum class Kind { Label, Button, Titled, Menu, Action, ToolBar, TabWidget, TabBar, StatusBar, ItemView, Other };

// Subclasses such as QCheckBox or QTableView fall under their base kind here; TypeName tells them
// apart.
Kind KindOf(QObject* o) {
    if (qobject_cast<QLabel*>(o)) return Kind::Label;
    if (qobject_cast<QAbstractButton*>(o)) return Kind::Button;
    if (qobject_cast<QGroupBox*>(o) || qobject_cast<QDockWidget*>(o)) return Kind::Titled;
    if (qobject_cast<QMenu*>(o)) return Kind::Menu;
    if (qobject_cast<QAction*>(o)) return Kind::Action;
    if (qobject_cast<QToolBar*>(o)) return Kind::ToolBar;
    if (qobject_cast<QTabWidget*>(o)) return Kind::TabWidget;
    if (qobject_cast<QTabBar*>(o)) return Kind::TabBar;
    if (qobject_cast<QStatusBar*>(o)) return Kind::StatusBar;
    if (qobject_cast<QAbstractItemView*>(o)) return Kind::ItemView;
    return Kind::Other;
}

class QtMLControl final : public MLControl {
public:
    QtMLControl(QObject* o, Kind k) : obj_(o), kind_(k) {}

    // Name is the Qt object name, which Collect requires to be non-empty when it wraps the object.
    std::string Name() const override { return obj_ ? FromQ(obj_->objectName()) : std::string(); }
    // Read from the dynamic property mlIndex; an object without that property has no index, rather
    // than index 0.
    std::optional<int32_t> Index() const override {
        if (!obj_) return std::nullopt;
        const QVariant v = obj_->property("mlIndex");
        if (!v.isValid()) return std::nullopt;
        return v.toInt();
    }
    std::string TypeName() const override {
        switch (kind_) {
        case Kind::Label:
            return "Label";
        case Kind::Button:
            if (qobject_cast<QCheckBox*>(obj_)) return "CheckBox";
            if (qobject_cast<QRadioButton*>(obj_)) return "OptionButton";
            return "CommandButton";
        case Kind::Titled:
            return "Frame";
        case Kind::Menu:
        case Kind::Action:
            return "Menu";
        case Kind::ToolBar:
            return "Toolbar";
        case Kind::TabWidget:
        case Kind::TabBar:
            return "TabStrip";
        case Kind::StatusBar:
            return "StatusBar";
        case Kind::ItemView:
            // Grids are QTableView and trees are QTreeView; any other item view reports as a list
            // box.
            if (qobject_cast<QTableView*>(obj_)) return "MSFlexGrid";
            if (qobject_cast<QTreeView*>(obj_)) return "TreeView";
            return "ListBox";
        case Kind::Other:
            if (qobject_cast<QLineEdit*>(obj_)) return "TextBox";
            // Unmapped objects report their Qt class name, or an empty name once destroyed.
            return obj_ ? obj_->metaObject()->className() : "";
        }
        return "";
    }
    // Every live object claims a Visible property, whatever its kind.
    bool HasVisible() const override { return obj_ != nullptr; }

    std::optional<std::string> Caption() const override {
        if (!obj_) return std::nullopt;
        switch (kind_) {
        case Kind::Label:
            // W() is non-null here: obj_ is live and every kind except Action is a widget.
            return Out(static_cast<QLabel*>(W())->text());
        case Kind::Button:
            return Out(static_cast<QAbstractButton*>(W())->text());
        case Kind::Titled:
            if (auto* g = qobject_cast<QGroupBox*>(obj_)) return Out(g->title());
            return Out(W()->windowTitle());
        case Kind::Menu:
            return Out(static_cast<QMenu*>(W())->title());
        case Kind::Action:
            // Actions are not widgets, so W() would be null; the object is cast directly instead.
            return Out(static_cast<QAction*>(obj_.data())->text());
        default:
            return std::nullopt;
        }
    }
    // Kinds without a text caption (tool bars, tabs, status bars, item views, others) refuse the
    // set by returning false.
    bool SetCaption(const std::string& text) override {
        if (!obj_) return false;
        switch (kind_) {
        case Kind::Label:
            static_cast<QLabel*>(W())->setText(In(text));
            return true;
        case Kind::Button:
            static_cast<QAbstractButton*>(W())->setText(In(text));
            return true;
        case Kind::Titled:
            if (auto* g = qobject_cast<QGroupBox*>(obj_)) g->setTitle(In(text));
            else W()->setWindowTitle(In(text));
            return true;
        case Kind::Menu:
            static_cast<QMenu*>(W())->setTitle(In(text));
            return true;
        case Kind::Action:
            static_cast<QAction*>(obj_.data())->setText(In(text));
            return true;
        default:
            return false;
        }
    }

    // Menus and their items have no tool tips of their own (a tool bar's
    // buttons carry theirs as sub-items).
    std::optional<std::string> ToolTipText() const override {
        // Menus are excluded from tool tips and fonts alike; actions drop out because W() is null
        // for them.
        if (!W() || kind_ == Kind::Menu) return std::nullopt;
        return Out(W()->toolTip());
    }
    bool SetToolTipText(const std::string& text) override {
        if (!W() || kind_ == Kind::Menu) return false;
        W()->setToolTip(In(text));
        return true;
    }
    std::optional<std::string> FontName() const override {
        if (!W() || kind_ == Kind::Menu) return std::nullopt;
        return FromQ(W()->font().family());
    }
    bool SetFontName(const std::string& name) override {
        // An empty family name is refused, and the font is left unchanged.
        if (!W() || kind_ == Kind::Menu || name.empty()) return false;
        QFont f = W()->font();
        f.setFamily(ToQ(name));
        W()->setFont(f);
        return true;
    }
    std::optional<double> FontSize() const override {
        if (!W() || kind_ == Kind::Menu) return std::nullopt;
        return W()->font().pointSizeF();
    }
    bool SetFontSize(double size) override {
        // Sizes of zero or below are refused.
        if (!W() || kind_ == Kind::Menu || size <= 0) return false;
        QFont f = W()->font();
        f.setPointSizeF(size);
        W()->setFont(f);
        return true;
    }
    // A grid's cells use the grid's own font.
    std::optional<std::string> CellFontName() const override {
        // Only table views have cells; they share the widget's font, so the plain font accessors
        // do the work.
        if (kind_ != Kind::ItemView || !qobject_cast<QTableView*>(obj_)) return std::nullopt;
        return FontName();
    }
    bool SetCellFontName(const std::string& name) override {
        return kind_ == Kind::ItemView && qobject_cast<QTableView*>(obj_) && SetFontName(name);
    }
    std::optional<double> CellFontSize() const override {
        if (kind_ != Kind::ItemView || !qobject_cast<QTableView*>(obj_)) return std::nullopt;
        return FontSize();
    }
    bool SetCellFontSize(double size) override {
        return kind_ == Kind::ItemView && qobject_cast<QTableView*>(obj_) && SetFontSize(size);
    }

    std::optional<int32_t> SubCount(mlSubItems sub) const override {
        if (!obj_) return std::nullopt;
        // Sub-items are counted per kind: a tool bar's buttons are its actions, tabs are the tab
        // count, and panels are the child widgets Panels() finds; any other pairing has none.
        if (sub == mlSubItems_Buttons && kind_ == Kind::ToolBar)
            return static_cast<int32_t>(static_cast<QToolBar*>(W())->actions().size());
        if (sub == mlSubItems_Tabs && kind_ == Kind::TabWidget) return static_cast<QTabWidget*>(W())->count();
        if (sub == mlSubItems_Tabs && kind_ == Kind::TabBar) return static_cast<QTabBar*>(W())->count();
        if (sub == mlSubItems_Panels && kind_ == Kind::StatusBar) return static_cast<int32_t>(Panels().size());
        return std::nullopt;
    }
    std::optional<std::string> SubCaption(mlSubItems sub, int32_t i) const override {
        // Sub-items are numbered from 1; the helpers return null outside 1..count, so i - 1 below
        // is always a valid index (for example, i = 1 is tab 0).
        if (QAction* a = Button(sub, i)) {
            // A button shows a caption only when it was given one.
            const QVariant v = a->property("mlCaption");
            // The caption is kept in the mlCaption property, so a button never given a caption
            // reports empty, even though Qt derives icon text from the action's text.
            return v.isValid() ? Out(v.toString()) : std::string();
        }
        if (auto* t = TabWidget(sub, i)) return Out(t->tabText(i - 1));
        if (auto* t = TabBar(sub, i)) return Out(t->tabText(i - 1));
        return std::nullopt;
    }
    bool SetSubCaption(mlSubItems sub, int32_t i, const std::string& text) override {
        if (QAction* a = Button(sub, i)) {
            // The caption is always recorded, but an empty one leaves the icon text as it was.
            a->setProperty("mlCaption", In(text));
            if (!text.empty()) a->setIconText(In(text));
            return true;
        }
        // The comma operator sets the text and then returns true.
        if (auto* t = TabWidget(sub, i)) return t->setTabText(i - 1, In(text)), true;
        if (auto* t = TabBar(sub, i)) return t->setTabText(i - 1, In(text)), true;
        return false;
    }
    std::optional<std::string> SubToolTipText(mlSubItems sub, int32_t i) const override {
        if (QAction* a = Button(sub, i)) return Out(a->toolTip());
        if (auto* t = TabWidget(sub, i)) return Out(t->tabToolTip(i - 1));
        if (auto* t = TabBar(sub, i)) return Out(t->tabToolTip(i - 1));
        if (QWidget* p = Panel(sub, i)) return Out(p->toolTip());
        return std::nullopt;
    }
    bool SetSubToolTipText(mlSubItems sub, int32_t i, const std::string& text) override {
        if (QAction* a = Button(sub, i)) return a->setToolTip(In(text)), true;
        if (auto* t = TabWidget(sub, i)) return t->setTabToolTip(i - 1, In(text)), true;
        if (auto* t = TabBar(sub, i)) return t->setTabToolTip(i - 1, In(text)), true;
        if (QWidget* p = Panel(sub, i)) return p->setToolTip(In(text)), true;
        return false;
    }

private:
    // Null for a destroyed object and for actions; every widget-only accessor relies on this.
    QWidget* W() const { return obj_ && obj_->isWidgetType() ? static_cast<QWidget*>(obj_.data()) : nullptr; }
    QAction* Button(mlSubItems sub, int32_t i) const {
        // Yields the i-th action only for a tool bar asked for buttons; any other kind or index
        // gives null, so the Sub methods can try each helper in turn.
        if (sub != mlSubItems_Buttons || kind_ != Kind::ToolBar || !W()) return nullptr;
        const auto acts = static_cast<QToolBar*>(W())->actions();
        return i >= 1 && i <= acts.size() ? acts[i - 1] : nullptr;
    }
    QTabWidget* TabWidget(mlSubItems sub, int32_t i) const {
        if (sub != mlSubItems_Tabs || kind_ != Kind::TabWidget || !W()) return nullptr;
        auto* t = static_cast<QTabWidget*>(W());
        return i >= 1 && i <= t->count() ? t : nullptr;
    }
    QTabBar* TabBar(mlSubItems sub, int32_t i) const {
        if (sub != mlSubItems_Tabs || kind_ != Kind::TabBar || !W()) return nullptr;
        auto* t = static_cast<QTabBar*>(W());
        return i >= 1 && i <= t->count() ? t : nullptr;
    }
    // The widgets put in a status bar, in the order they were put there.
    std::vector<QWidget*> Panels() const {
        std::vector<QWidget*> out;
        if (!W()) return out;
        // Children come in creation order; the size grip and Qt's internal qt_-named children are
        // left out.
        for (QObject* c : W()->children())
            if (c->isWidgetType() && !qobject_cast<QSizeGrip*>(c) && !c->objectName().startsWith("qt_"))
                out.push_back(static_cast<QWidget*>(c));
        return out;
    }
    QWidget* Panel(mlSubItems sub, int32_t i) const {
        if (sub != mlSubItems_Panels || kind_ != Kind::StatusBar) return nullptr;
        const auto p = Panels();
        // Example: with three panels, i = 3 gives the last one, and i = 4 or 0 gives null.
        return i >= 1 && i <= static_cast<int32_t>(p.size()) ? p[static_cast<std::size_t>(i - 1)] : nullptr;
    }

    QPointer<QObject> obj_;
    Kind kind_;
};

void Collect(QObject* parent, std::vector<std::unique_ptr<MLControl>>& out) {
    for (QObject* c : parent->children()) {
        const QString name = c->objectName();
        // Only named widgets and actions become controls, and qt_ names mark Qt's own parts.
        if ((c->isWidgetType() || qobject_cast<QAction*>(c)) && !name.isEmpty() && !name.startsWith("qt_"))
            out.push_back(std::make_unique<QtMLControl>(c, KindOf(c)));
        // What a tab bar or an item view is made of (its scroll buttons,
        // viewport and scroll bars) belongs to that control, not to the
        // window.
        if (qobject_cast<QTabBar*>(c) || qobject_cast<QAbstractItemView*>(c)) continue;
        // Descends into every other child, so controls inside frames, docks, tab pages and tool
        // bars are reached.
        Collect(c, out);
    }
}

}  // namespace

QtMLForm::QtMLForm(QWidget* window) : window_(window) {}
QtMLForm::~QtMLForm() = default;

std::string QtMLForm::Name() const { return window_ ? FromQ(window_->objectName()) : std::string(); }

std::optional<std::string> QtMLForm::Caption() const {
    if (!window_) return std::nullopt;
    return Out(window_->windowTitle());
}

bool QtMLForm::SetCaption(const std::string& text) {
    if (!window_) return false;
    window_->setWindowTitle(In(text));
    return true;
}

std::optional<std::string> QtMLForm::FontName() const {
    if (!window_) return std::nullopt;
    return FromQ(window_->font().family());
}

bool QtMLForm::SetFontName(const std::string& name) {
    // The same rules as a control's setters apply: no empty family name and no size at or below
    // zero.
    if (!window_ || name.empty()) return false;
    QFont f = window_->font();
    f.setFamily(ToQ(name));
    window_->setFont(f);
    return true;
}

std::optional<double> QtMLForm::FontSize() const {
    if (!window_) return std::nullopt;
    return window_->font().pointSizeF();
}

bool QtMLForm::SetFontSize(double size) {
    if (!window_ || size <= 0) return false;
    QFont f = window_->font();
    f.setPointSizeF(size);
    window_->setFont(f);
    return true;
}

std::vector<MLControl*> QtMLForm::Controls() {
    // Each call destroys the controls handed out by the previous call and builds fresh ones, so
    // callers must not keep those pointers across calls.
    controls_.clear();
    if (window_) Collect(window_, controls_);
    std::vector<MLControl*> out;
    out.reserve(controls_.size());
    // The form keeps ownership; the returned pointers only point into controls_.
    for (auto& c : controls_) out.push_back(c.get());
    return out;
}
