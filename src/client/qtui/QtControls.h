// Adapters that let the window wrappers drive plain Qt widgets: a line edit
// as UiTextBox, a combo box as UiComboBox, a list widget as UiListBox. Each
// watches its widget's events and passes them on as the wrapper's control
// events; the widget stays owned by its window.
#pragma once

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <string>

#include "UiControls.h"

namespace kelvo::qt {
// The classic key code of a Qt key (letters and digits as their upper-case
// character code); 0 for keys without one.
int16_t KeyCode(const QKeyEvent* e);
int16_t ShiftBits(Qt::KeyboardModifiers m);
int16_t ButtonBits(Qt::MouseButtons b);
// A focus change that only reflects another window or a popup becoming
// active: the control keeps its focus as far as the wrappers are concerned.
bool IsPassingFocusChange(Qt::FocusReason reason);
QString ToQ(const std::string& s);
std::string FromQ(const QString& s);

// The hourglass while a window reads or stores.
class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};
}  // namespace kelvo::qt

class QtTextBox final : public QObject, public UiTextBox {
public:
    // coordParent: the widget whose coordinates Move() takes (the parent of
    // the grid a cell editor works over); the line edit's parent when null.
    // With ownsNavigationKeys the line edit keeps Enter, Escape and the
    // up/down keys to itself instead of passing them to the window.
    explicit QtTextBox(QLineEdit* edit, QWidget* coordParent = nullptr, bool ownsNavigationKeys = true);
    ~QtTextBox() override;

    QLineEdit* Widget() const { return edit_; }

    void SetEvents(UiTextBoxEvents* events) override { events_ = events; }
    std::string Text() const override;
    void SetText(const std::string& text) override;
    int32_t SelStart() const override;
    int32_t SelLength() const override;
    void SetSel(int32_t start, int32_t length) override;
    int32_t TextLength() const override;
    int32_t Left() const override;
    int32_t Top() const override;
    int32_t Width() const override;
    int32_t Height() const override;
    void Move(int32_t left, int32_t top, int32_t width, int32_t height) override;
    bool Visible() const override;
    void SetVisible(bool on) override;
    bool Locked() const override;
    void SetLocked(bool on) override;
    void SetFont(const CtlFont& font) override;
    void SetFocus() override;
    bool HasFocus() const override;
    void FocusNext() override;
    std::string Tag() const override { return tag_; }
    void SetTag(const std::string& tag) override { tag_ = tag; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint ToOwn(int32_t left, int32_t top) const;
    QPoint FromOwn(QPoint p) const;

    QPointer<QLineEdit> edit_;
    QPointer<QWidget> coord_;
    bool ownsKeys_;
    UiTextBoxEvents* events_ = nullptr;
    std::string tag_;
};

class QtComboBox final : public QObject, public UiComboBox {
public:
    explicit QtComboBox(QComboBox* combo, QWidget* coordParent = nullptr);
    ~QtComboBox() override;

    QComboBox* Widget() const { return combo_; }

    void SetEvents(UiComboBoxEvents* events) override { events_ = events; }
    void Clear() override;
    void AddItem(const std::string& text) override;
    int32_t ListCount() const override;
    std::string List(int32_t index) const override;
    int32_t ListIndex() const override;
    void SetListIndex(int32_t index) override;
    std::string Text() const override;
    bool IsEditable() const override;
    void Move(int32_t left, int32_t top, int32_t width) override;
    bool Visible() const override;
    void SetVisible(bool on) override;
    void SetFont(const CtlFont& font) override;
    void SetFocus() override;
    bool HasFocus() const override;
    std::string Tag() const override { return tag_; }
    void SetTag(const std::string& tag) override { tag_ = tag; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QComboBox> combo_;
    QPointer<QWidget> coord_;
    UiComboBoxEvents* events_ = nullptr;
    std::string tag_;
};

class QtListBox final : public QObject, public UiListBox {
public:
    // coordParent as for QtTextBox: the parent of the box the list drops from.
    explicit QtListBox(QListWidget* list, QWidget* coordParent = nullptr);
    ~QtListBox() override;

    QListWidget* Widget() const { return list_; }

    void SetEvents(UiListBoxEvents* events) override { events_ = events; }
    void Clear() override;
    void AddItem(const std::string& text) override;
    int32_t ListCount() const override;
    std::string List(int32_t index) const override;
    int32_t ListIndex() const override;
    void SetListIndex(int32_t index) override;
    int32_t TopIndex() const override;
    void SetTopIndex(int32_t index) override;
    int32_t ItemHeight() const override;
    int32_t Height() const override;
    void Move(int32_t left, int32_t top, int32_t width, int32_t height) override;
    bool Visible() const override;
    void SetVisible(bool on) override;
    void SetFocus() override;
    bool HasFocus() const override;
    std::string Tag() const override { return tag_; }
    void SetTag(const std::string& tag) override { tag_ = tag; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QListWidget> list_;
    QPointer<QWidget> coord_;
    UiListBoxEvents* events_ = nullptr;
    std::string tag_;
};
