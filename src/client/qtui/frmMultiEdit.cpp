/*
 * Shows one text in a large plain-text box through a ZoRichTextBox wrapper and decides on close
 * whether that text is kept. The opener calls SetIsEdit and SetOldText before showing. showEvent
 * resets the outcome, sizes the window and sets the key tip. Every close path (Escape, Ctrl+W, the
 * close button) goes through Finish, which records kept_ once and ends the dialog.
 */
#include "frmMultiEdit.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

#include "KelvoMsgBox.h"
#include "QtControls.h"
#include "ZoMLang.h"
#include "ZoRichTextBox.h"
#include "frmKelvoLogin.h"

using kelvo::qt::FromQ;

namespace {

// Turns CRLF and lone CR into LF: "a\r\nb\rc" becomes "a\nb\nc", so texts with any line ends
// compare alike.
std::string Lf(std::string s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r') {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

frmMultiEdit::frmMultiEdit(QWidget* parent) : QDialog(parent) {
    setObjectName("frmMultiEdit");
    // Defaults for the two hooks, which tests may replace after construction; MLText tries the
    // dialog dictionary, then returns the given default.
    MsgBox = [this](const std::string& p, int b, const std::string& t) { return KelvoMsgBox(this, p, b, t); };
    MLText = [](const std::string& key, const std::string& def, const std::string& set) {
        if (MultiLangApp* ml = KelvoDialogDictionary())
            if (auto t = ml->FindText(set, key)) return *t;
        return def;
    };
    rtbText_ = new QTextEdit(this);
    rtbText_->setObjectName("rtbText");
    rtbText_->setAcceptRichText(false);
    rtbText_->setToolTip(QString::fromUtf8("Esc 关闭且不保存, Ctrl+W 关闭并保存"));
    wrapper_ = new ZoRichTextBox(rtbText_, this);
    rtbText_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rtbText_);
    // Runs after every child has its object name, so the dictionary can reach them.
    KelvoRetextDialog(this);
    SetIsEdit(false);
}

frmMultiEdit::~frmMultiEdit() = default;

void frmMultiEdit::SetIsEdit(bool on) {
    isEdit_ = on;
    wrapper_->SetLocked(!on);
}

void frmMultiEdit::SetOldText(const std::string& text) {
    oldText_ = text;
    wrapper_->LoadText(text);
}

std::string frmMultiEdit::Text() const { return wrapper_->Text(); }

bool frmMultiEdit::IsChanged() const { return Text() != Lf(oldText_); }

void frmMultiEdit::showEvent(QShowEvent* e) {
    // The outcome is reset on each show, so the same window can be shown again.
    kept_ = false;
    finished_ = false;
    wrapper_->SetLocked(!isEdit_);
    // The key tip is for edit mode only.
    if (!isEdit_) {
        if (!rtbText_->toolTip().isEmpty()) editTip_ = rtbText_->toolTip();
        rtbText_->setToolTip(QString());
    } else if (rtbText_->toolTip().isEmpty()) {
        rtbText_->setToolTip(editTip_);
    }
    // Half of the screen's available area, centred: a 1920×1040 area at (0,0) gives 960×520 at
    // (480,260).
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        resize(r.width() / 2, r.height() / 2);
        move(r.x() + r.width() / 4, r.y() + r.height() / 4);
    }
    QDialog::showEvent(e);
    rtbText_->setFocus(Qt::OtherFocusReason);
}

void frmMultiEdit::Finish(bool keep) {
    // Only the first close request after a show decides the result; later ones do nothing.
    if (finished_) return;
    finished_ = true;
    // View mode never keeps, whichever path closed the window.
    kept_ = keep && isEdit_;
    QDialog::done(kept_ ? QDialog::Accepted : QDialog::Rejected);
}

void frmMultiEdit::EscapeClose() {
    if (isEdit_ && IsChanged()) {
        const int a =
            MsgBox(MLText("_ContentChgIsSave", "内容已经改变,是否保存?", "Main"), 4 + 32, FromQ(windowTitle()));
        // 6 is Yes, which keeps the changed text; any other answer discards it.
        Finish(a == 6);
        return;
    }
    Finish(false);
}

void frmMultiEdit::KeepClose() { Finish(true); }

// The window's close button (and every close other than the two keys).
void frmMultiEdit::reject() { Finish(true); }

void frmMultiEdit::keyPressEvent(QKeyEvent* e) {
    // Escape is caught before QDialog's own handling, which would call reject() and so keep the
    // text.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        EscapeClose();
        return;
    }
    if (e->key() == Qt::Key_W && e->modifiers() == Qt::ControlModifier) {
        KeepClose();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool frmMultiEdit::eventFilter(QObject* watched, QEvent* event) {
    // Keys typed in the box reach this filter first, so both shortcuts work while the box has
    // focus; returning true stops the box from handling them too.
    if (watched == rtbText_ && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier) {
            EscapeClose();
            return true;
        }
        if (k->key() == Qt::Key_W && k->modifiers() == Qt::ControlModifier) {
            KeepClose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
